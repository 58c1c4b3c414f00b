// Any text as an encoded password decodes without failing, and any password of
// the characters the encoding holds (codes 1 to 255) comes back from its
// encoded form unchanged. A crash or a different password is a fault.
#include "db/SenhaConexao.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    DecodificaSenha(QString::fromUtf8(bytes));

    QByteArray semZeros = bytes;
    semZeros.replace('\0', "");
    const QString senha = QString::fromLatin1(semZeros);
    if (DecodificaSenha(CodificaSenha(senha)) != senha) {
        std::abort();
    }
    return 0;
}
