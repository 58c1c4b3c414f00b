// Arbitrary bytes through our Deflate64 decoder, cut into blocks at the
// points the first bytes choose, as the extraction feeds it.
#include "platform/OrvExcecoes.h"
#include "zip/Deflate64.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho < 1) {
        return 0;
    }
    const size_t corte = dados[0] * 16 + 1;
    ++dados;
    --tamanho;
    compactacao::Inflador64 inflador;
    size_t escritos = 0;
    try {
        for (size_t pos = 0; pos < tamanho || pos == 0;) {
            const size_t parte = std::min(corte, tamanho - pos);
            const bool fim = pos + parte == tamanho;
            if (inflador.Processa(dados + pos, parte, fim,
                                  [&](const char*, size_t n) {
                                      escritos += n;
                                      // A stream that only repeats itself could go on for long.
                                      if (escritos > (64u << 20)) {
                                          throw EFormatoInvalido(QStringLiteral("saída grande demais"));
                                      }
                                  }) ||
                fim) {
                break;
            }
            pos += parte;
        }
    } catch (const EOrvErro&) {
        // Invalid streams are refused with a message.
    }
    return 0;
}
