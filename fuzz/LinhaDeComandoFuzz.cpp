// Splitting of Windows-style command lines: the parameters of the programs we
// start carry names read from outside (connection names, folders).
#include "platform/Processo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QString linha =
        QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QStringList argumentos = plataforma::DivideLinhaDeComando(linha);
    // Splitting never makes text up: every argument is at most as long as the line.
    for (const QString& argumento : argumentos) {
        if (argumento.size() > linha.size())
            __builtin_trap();
    }
    return 0;
}
