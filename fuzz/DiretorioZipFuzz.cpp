// Arbitrary bytes through our reader of the ZIP directory and local headers,
// which the fast path of the extraction trusts for where each entry's data lie.
#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"
#include "zip/DiretorioZip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const auto fonte = plataforma::FonteBinaria::DeMemoria(
        QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)), QStringLiteral("fuzz.zip"));
    try {
        const compactacao::DiretorioCentral central = compactacao::LeDiretorioCentral(fonte, 1 << 16);
        std::vector<compactacao::TrechoEntrada> trechos;
        for (const compactacao::EntradaCentral& entrada : central.entradas) {
            try {
                const compactacao::CabecalhoLocal local = compactacao::LeCabecalhoLocal(fonte, entrada);
                trechos.push_back({entrada.deslocamentoLocal, local.inicioDados + entrada.tamanhoCompactado});
            } catch (const EOrvErro&) {
                // A header out of place is refused with a message.
            }
        }
        compactacao::RecusaSobreposicao(trechos, central.inicio);
    } catch (const EOrvErro&) {
        // A damaged directory is refused with a message: what the reader must do.
    }
    return 0;
}
