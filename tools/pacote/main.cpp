// renovex-pacote: builds an update package of one of the maker's systems.
#include "AssinaturaPacote.h"
#include "GeraPacote.h"
#include "OpcoesPacote.h"
#include "platform/OrvExcecoes.h"

#include <QCoreApplication>
#include <QTextStream>
#include <filesystem>

// The program's name is dropped before parsing. Help is checked first, then the key-pair folder,
// then the package to sign, and only when none of them is set is a package built, so each run does
// exactly one job.
int main(int argc, char** argv) {
    QCoreApplication aplicacao(argc, argv);
    try {
        const OpcoesPacote opcoes = InterpretaOpcoes(aplicacao.arguments().mid(1));
        if (opcoes.ajuda) {
            QTextStream(stdout) << TextoAjuda();
            return 0;
        }
        if (!opcoes.geraChave.isEmpty()) {
            QTextStream(stdout) << GeraChave(opcoes.geraChave).join(QLatin1Char('\n')) << Qt::endl;
        } else if (!opcoes.assina.isEmpty()) {
            QTextStream(stdout) << AssinaPacoteExistente(opcoes.assina, opcoes.chavePrivada) << Qt::endl;
        } else {
            QTextStream(stdout) << GeraPacote(opcoes) << Qt::endl;
        }
        return 0;
    } catch (const EOrvErro& erro) {
        QTextStream(stderr) << QStringLiteral("ERRO: ") << erro.Mensagem() << '\n';
    } catch (const std::filesystem::filesystem_error& erro) {
        QTextStream(stderr) << QStringLiteral("ERRO: ") << QString::fromLocal8Bit(erro.what()) << '\n';
    }
    return 1;
}
