/*
 * Hands the certificate routines' notices to the program's dialogs and asks whether to retry
 * loading LibXML2; only OK answers true, while Cancel or closing answers false.
 */
#include "certs/janelas/DialogosCertificados.h"

#include "certs/OrvInterfaceCertificados.h"
#include "ui/OrvDialogs.h"

void UsaDialogosCertificados() {
    DefineInterfaceCertificados({
        .Aviso = [](const QString& Texto, int TimeOut) { MsgAviso(Texto, {mbOK}, TimeOut); },
        .Erro = [](const QString& Texto) { ShowErro(Texto); },
    });
}

bool PerguntaNovamenteLibXML2(const QString& Motivo) {
    return MsgErro(
               QStringLiteral("Erro ao instalar biblioteca LibXML2 para canonicalização de XMLs.\r\n\r\n") +
                   Motivo + QStringLiteral("\r\n\r\nDeseja tentar novamente?"),
               {mbOK, mbCancel}) == mrOk;
}
