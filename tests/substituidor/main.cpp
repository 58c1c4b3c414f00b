// Puts new programs in place of installed ones as the installation phase does,
// one pair after the other, each kept once it is in place:
//   renovex-substitui-teste NOVO DESTINO [NOVO DESTINO]...
// The tests kill it at random moments and then look at what it left.
#include "platform/OrvExcecoes.h"
#include "platform/SubstituiArquivo.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("uso: renovex-substitui-teste NOVO DESTINO [NOVO DESTINO]...\n", stderr);
        return 1;
    }
    try {
        for (int i = 1; i + 1 < argc; i += 2) {
            // Kept as soon as it goes out of scope.
            const auto substituicao = plataforma::SubstituicaoArquivo::Substitui(
                QFile::decodeName(argv[i]), QFile::decodeName(argv[i + 1]));
        }
    } catch (const EOrvErro& erro) {
        std::fprintf(stderr, "%s\n", erro.what());
        return 1;
    }
    return 0;
}
