// A document to sign, as it comes from disk: its declared encoding, then the
// one pass of the system's own reader that canonicalises the signed element
// and finds what is in scope where the signature goes. Wherever the plain
// reader takes a document, its reading must be expat's to the byte.
#include "certs/OrvCodificacaoXML.h"
#include "certs/OrvLeituraXML.h"
#include "platform/OrvExcecoes.h"

#include <cstddef>
#include <cstdint>

namespace {

void LeComOsDois(const QByteArray& XML, const TPedidoLeitura& Pedido) {
    const std::optional<TLeituraXML> rapida = LeXMLRapido(XML, Pedido);
    TLeituraXML leitura;
    try {
        leitura = LeXMLExpat(XML, Pedido);
    } catch (const EOrvErro&) {
        // A document refused is reported, never signed; the plain reader
        // leaves every refusal to expat.
        if (rapida)
            __builtin_trap();
        return;
    }
    if (rapida && !(*rapida == leitura))
        __builtin_trap();
    // Something is written only for an element found in a readable text.
    if (!leitura.Canonico.isEmpty() && (!leitura.Legivel || leitura.Achado.isEmpty()))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    // The bytes as they came, whatever they hold, and as decoded.
    for (const QString& id : {QString(), QStringLiteral("NFe1")})
        LeComOsDois(
            bytes, TPedidoLeitura{.Elemento = QStringLiteral("infNFe"), .Id = id, .Lugar = bytes.size() / 3});
    try {
        const TDocumentoXML documento = DecodificaXML(bytes);
        // Whatever was read is written back as it came.
        if (CodificaXML(documento.Utf8, documento.Codificacao) !=
            (bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes))
            __builtin_trap();
        const qsizetype lugar = documento.Utf8.size() / 2;
        for (const QString& id : {QString(), QStringLiteral("NFe1")})
            LeComOsDois(documento.Utf8,
                        TPedidoLeitura{.Elemento = QStringLiteral("infNFe"), .Id = id, .Lugar = lugar});
    } catch (const EOrvErro&) {
        // An encoding that cannot be read is reported, never signed.
    }
    return 0;
}
