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
#include "ui/OrvJanelas.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

// Answered before any window exists, so it needs no display (help2man, a
// terminal over ssh).
bool PedeAjuda(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0)
            return true;
    return false;
}

const char* const TextoAjuda =
    "Uso: renovex [/DEBUG]\n"
    "Assistente de atualização dos sistemas Orvanta: atualiza as cópias instaladas dos sistemas e\n"
    "faz cada sistema atualizado converter o banco de dados da empresa, em três páginas\n"
    "(\"Verificação Inicial\", \"Downloads/Versão\" e \"Atualização\").\n"
    "\n"
    "  /DEBUG    registra cada passo em renovex.INF, ao lado do programa (ou em\n"
    "            $XDG_STATE_HOME/orvanta/log quando a pasta do programa não pode ser gravada);\n"
    "            maiúsculas ou minúsculas, também /DEBUG=1\n"
    "  --help    mostra esta ajuda e sai\n"
    "\n"
    "As configurações ficam em HKCU\\Software\\Orvanta\\Renovex (Auto, BD, Base, Servidor,\n"
    "ChaveAcesso, SenhaPacote); renovex-reg as lê e grava.\n";

} // namespace

int main(int argc, char** argv) {
    if (PedeAjuda(argc, argv)) {
        std::fputs(TextoAjuda, stdout);
        return 0;
    }
    // The dialog texts are installed as a translator and the message font is
    // chosen among the installed ones: both need the application object.
    QApplication app(argc, argv);
    UsaFonteTahoma();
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
    ArquivoLog = ArquivoLogDoPrograma(plataforma::CaminhoPrograma());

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
