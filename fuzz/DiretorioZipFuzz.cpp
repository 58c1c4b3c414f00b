// Arbitrary bytes through our reader of the ZIP directory and local headers,
// which the fast path of the extraction trusts for where each entry's data lie.
#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"
#include "zip/DiretorioZip.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const auto fonte = plataforma::FonteBinaria::DeMemoria(
        QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)), QStringLiteral("fuzz.zip"));
    try {
        for (const quint64 deslocamento : compactacao::DeslocamentosLocais(fonte)) {
            try {
                compactacao::LeCabecalhoLocal(fonte, deslocamento, 16);
            } catch (const EOrvErro&) {
                // A header out of place is refused with a message.
            }
        }
    } catch (const EOrvErro&) {
        // A damaged directory is refused with a message: what the reader must do.
    }
    return 0;
}
