// Any bytes given as an INI file: the reader accepts them (or refuses an
// oversized file with EFormatoInvalido), every look-up answers, and the text
// written back reads as the same file. A crash, another exception or a
// different file on the second reading is a fault.
#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    using plataforma::ArquivoIni;
    const QByteArray conteudo(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    std::optional<ArquivoIni> ini;
    try {
        ini = ArquivoIni::Interpreta(conteudo);
    } catch (const EFormatoInvalido&) {
        return 0;
    }
    for (const QString& secao : ini->Secoes()) {
        for (const QString& chave : ini->Chaves(secao)) {
            if (!ini->Valor(secao, chave))
                std::abort();
        }
    }
    const QByteArray escrito = ini->Serializa();
    if (escrito.size() <= ArquivoIni::TamanhoMaximo && !(ArquivoIni::Interpreta(escrito) == *ini))
        std::abort();
    return 0;
}
