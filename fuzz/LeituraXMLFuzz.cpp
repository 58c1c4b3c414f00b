// A document to sign, as it comes from disk: its declared encoding, then the
// one pass of the system's own reader that canonicalises the signed element
// and finds what is in scope where the signature goes.
#include "certs/OrvCodificacaoXML.h"
#include "certs/OrvLeituraXML.h"
#include "platform/OrvExcecoes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    try {
        const TDocumentoXML documento = DecodificaXML(bytes);
        // Whatever was read is written back as it came.
        if (CodificaXML(documento.Utf8, documento.Codificacao) !=
            (bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes))
            __builtin_trap();
        const qsizetype lugar = documento.Utf8.size() / 2;
        for (const QString& id : {QString(), QStringLiteral("NFe1")}) {
            const TLeituraXML leitura =
                LeXML(documento.Utf8,
                      TPedidoLeitura{.Elemento = QStringLiteral("infNFe"), .Id = id, .Lugar = lugar});
            // Something is written only for an element found in a readable text.
            if (!leitura.Canonico.isEmpty() && (!leitura.Legivel || leitura.Achado.isEmpty()))
                __builtin_trap();
        }
    } catch (const EOrvErro&) {
        // A document refused is reported, never signed.
    }
    return 0;
}
