// renovex-assina: enveloped XML signatures with a certificate of the user's
// store, for the maker's systems and scripts that sign fiscal documents.
#include "AssinaDocumentos.h"
#include "CertificadosAssina.h"
#include "OpcoesAssina.h"
#include "PedePin.h"
#include "certs/OrvCertConfig.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/OrvInterfaceCertificados.h"
#include "platform/OrvExcecoes.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// The warnings the windows would show go to the terminal.
void MensagensNoTerminal() {
    DefineInterfaceCertificados({
        .Aviso = [](const QString& Texto,
                    int) { QTextStream(stderr) << QStringLiteral("AVISO: ") << Texto << '\n'; },
        .Erro =
            [](const QString& Texto) { QTextStream(stderr) << QStringLiteral("ERRO: ") << Texto << '\n'; },
    });
}

// The key signs once before any document: a token gets one try of the PIN
// (a wrong PIN then costs one attempt, not one per document: tokens lock
// after a few), and an A1 key is read out of the store while the other
// cores read the documents, not while they wait for it to sign.
QString ChaveConferida(const TCertificado& Cert) {
    const QString pin = Cert.Tipo() == ctA3 ? PedePin(Cert.Descricao()) : QString();
    TCertFuncs::CalcHashCNG(&Cert, QByteArrayLiteral("renovex-assina"), sha256, true, pin);
    return pin;
}

int Assina(const OpcoesAssina& Opcoes) {
    QTextStream erros(stderr);
    const int falhas = AssinaDocumentos(
        [&] {
            TCertificadoAberto aberto{.Cert = EscolheCertificado(Opcoes.certificado), .Pin = {}};
            aberto.Pin = ChaveConferida(*aberto.Cert);
            return aberto;
        },
        Opcoes, erros);
    if (falhas == 0)
        return 0;
    erros << QStringLiteral("ERRO: %1 de %2 documento(s) não assinado(s).")
                 .arg(falhas)
                 .arg(Opcoes.entradas.size())
          << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    try {
        const OpcoesAssina opcoes = InterpretaOpcoes(aplicacao.arguments().mid(1));
        if (opcoes.ajuda) {
            QTextStream(stdout) << TextoAjuda();
            return 0;
        }
        CertConfig = std::make_unique<TCertConfig>();
        // Left automatic, many documents go through OpenSSL: the same
        // signatures, and its digests use the processor's SHA instructions.
        // Only this run's choice; the settings stay as they are.
        if (CertConfig->Crypto() == cryAuto)
            CertConfig->SetCrypto(cryCAPI);
        MensagensNoTerminal();
        if (opcoes.lista) {
            QTextStream saida(stdout);
            ImprimeLista(saida);
            return 0;
        }
        return Assina(opcoes);
    } catch (const EOrvErro& erro) {
        QTextStream(stderr) << QStringLiteral("ERRO: ") << erro.Mensagem() << '\n';
        return 1;
    }
}
