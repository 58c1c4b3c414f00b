// The extraction that Descompacta's worker runs, in a process of its own that
// loads only what that work needs (Qt Core, libzip, zlib, OpenSSL, nettle):
//   bench_extracao_motor ZIP PASTA      the password is read from standard input
// bench/extracao.py times it against `7z x -p`, which is also a process that
// loads nothing but its engine. Descompacta adds a bar and a label, which the
// wizard has shown long before; a program of its own would add the start of
// Qt's widget libraries, which no extraction in the wizard pays.
#include "zip/ArquivoZip.h"
#include "zip/FalhaExtracao.h"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("uso: bench_extracao_motor ZIP PASTA (a senha na entrada padrão)\n", stderr);
        return 2;
    }
    std::string senha;
    std::getline(std::cin, senha);
    try {
        compactacao::ArquivoZip arquivo = compactacao::ArquivoZip::Abre(QString::fromLocal8Bit(argv[1]));
        arquivo.DefineSenha(QString::fromStdString(senha));
        // The same share of the work as the worker's: the percentage kept
        // where the interface thread would read it.
        std::atomic<int> percentual = 0;
        const std::atomic<bool> parar = false;
        arquivo.ExtraiTudo(
            QString::fromLocal8Bit(argv[2]), false,
            [&percentual](quint64 Feito, quint64 Total) {
                if (Total > 0) {
                    percentual.store(int(double(Feito) * 100.0 / double(Total)), std::memory_order_relaxed);
                }
            },
            parar);
    } catch (const compactacao::EFalhaExtracao& erro) {
        std::fprintf(stderr, "%s\n", qPrintable(erro.Mensagem()));
        return 1;
    } catch (const std::exception& erro) {
        std::fprintf(stderr, "%s\n", erro.what());
        return 1;
    }
    return 0;
}
