// Renovex: the update wizard of the Orvanta systems.
#include "app/EstiloVisual.h"
#include "app/LogDebug.h"
#include "app/UnitAtualizaMain.h"
#include "certs/OrvCertConfig.h"
#include "certs/janelas/DialogosCertificados.h"
#include "net/OrvInternetProxy.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "platform/Programa.h"
#include "ui/DecimalRounding.h"
#include "ui/OrvDialogs.h"

#include <QApplication>

int main(int argc, char** argv) {
    // The dialog texts are installed as a translator and the message font is
    // chosen among the installed ones: both need the application object.
    QApplication app(argc, argv);
    LocalizaDialogos();
    // From here on every rounding to a number of decimals is decimal and
    // half to even (the numeric fields, money amounts).
    InstalaDecimalRound();
    // The certificate settings are read once, before the network units that
    // rely on them start.
    CertConfig = std::make_unique<TCertConfig>();
    UsaDialogosCertificados();
    // The proxy settings every transfer applies.
    OrvProxy = std::make_unique<TOrvProxy>();
    plataforma::AplicaLocaleBr();
    ArquivoLog = ArquivoLogDe(plataforma::CaminhoPrograma());

    // The wizard's window is the program's entry in the task bar.
    QGuiApplication::setDesktopFileName(QStringLiteral("renovex"));
    try {
        AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    } catch (const EOrvErro& erro) {
        ShowErro(erro.Mensagem());
    }

    TFormRenovexMain janela;
    // A request to end the program (SIGTERM, Ctrl+C) ends the run as the
    // Escape key does, so the work folder is still deleted.
    plataforma::PedidoTermino termino;
    QObject::connect(&termino, &plataforma::PedidoTermino::Pedido, &janela,
                     &TFormRenovexMain::CancelaAtualizacao);
    janela.show();
    return app.exec();
}
