// renovex-reg: the registry store on the command line, in reg.exe's terms,
// for the person who looks after an installation, for support and for tests.
#include "ExecutaReg.h"
#include "platform/OrvExcecoes.h"

#include <QStringList>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList argumentos;
    for (int i = 1; i < argc; ++i) {
        argumentos << QString::fromLocal8Bit(argv[i]);
    }
    QTextStream saida(stdout);
    QTextStream entrada(stdin);
    try {
        ExecutaComando(InterpretaComando(argumentos), saida, entrada);
        return 0;
    } catch (const EOrvErro& erro) {
        saida.flush();
        QTextStream(stderr) << QStringLiteral("ERRO: ") << erro.Mensagem() << '\n';
        return 1;
    }
}
