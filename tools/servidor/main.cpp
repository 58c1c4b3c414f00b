// renovex-servidor: the maker's web server, for the demo, the tests and a
// maker that wants a reference server.
#include "OpcoesServidor.h"
#include "ServidorRenovex.h"
#include "platform/OrvExcecoes.h"
#include "platform/Programa.h"

#include <QCoreApplication>
#include <QTextStream>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    try {
        const OpcoesServidor opcoes = InterpretaOpcoes(aplicacao.arguments().mid(1));
        if (opcoes.ajuda) {
            QTextStream(stdout) << TextoAjuda();
            return 0;
        }
        for (const QString& aviso : opcoes.avisos) {
            QTextStream(stderr) << aviso << '\n';
        }
        ServidorRenovex servidor(opcoes);
        // Whoever started the server reads the address from this first line,
        // the port above all when the system chose it.
        QTextStream(stdout) << QStringLiteral("Servindo em ") << servidor.Endereco() << Qt::endl;

        plataforma::PedidoTermino termino;
        QObject::connect(&termino, &plataforma::PedidoTermino::Pedido, [&servidor] { servidor.Para(); });
        bool parouAPedido = false;
        std::thread escuta([&] {
            parouAPedido = servidor.Escuta();
            QMetaObject::invokeMethod(&aplicacao, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QCoreApplication::exec();
        escuta.join();
        if (!parouAPedido) {
            throw EOrvErro(QStringLiteral("O servidor parou de aceitar conexões."));
        }
        return 0;
    } catch (const EOrvErro& erro) {
        QTextStream(stderr) << QStringLiteral("ERRO: ") << erro.Mensagem() << '\n';
        return 1;
    }
}
