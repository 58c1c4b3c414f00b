// Canonical XML 1.0 without comments, as libxml2 computes it.
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvLeituraXML.h"
#include "certs/OrvLibXML2.h"
#include "platform/OrvExcecoes.h"

#include <memory>

namespace {

struct LiberaDocumento {
    void operator()(xmlDoc* Documento) const { LibXML2().xmlFreeDoc(Documento); }
};
struct LiberaNos {
    void operator()(xmlNodeSet* Nos) const { LibXML2().xmlXPathFreeNodeSet(Nos); }
};
struct LiberaContexto {
    void operator()(xmlXPathContext* Contexto) const { LibXML2().xmlXPathFreeContext(Contexto); }
};
struct LiberaResultado {
    void operator()(xmlXPathObject* Resultado) const { LibXML2().xmlXPathFreeObject(Resultado); }
};
struct LiberaTexto {
    void operator()(xmlChar* Texto) const {
        xmlFreeFunc libera = nullptr;
        LibXML2().xmlMemGet(&libera, nullptr, nullptr, nullptr);
        if (libera)
            libera(Texto);
    }
};

using TDocumento = std::unique_ptr<xmlDoc, LiberaDocumento>;
using TNos = std::unique_ptr<xmlNodeSet, LiberaNos>;

// Errors of the parse are the caller's to report: nothing goes to the
// terminal, and no entity or DTD is fetched from outside.
constexpr int OpcoesLeitura = XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NONET;

TDocumento Le(QByteArrayView Bytes, xmlCharEncoding Codificacao) {
    const TLibXML2& lib = LibXML2();
    return TDocumento(lib.xmlReadMemory(Bytes.constData(), static_cast<int>(Bytes.size()), nullptr,
                                        lib.xmlGetCharEncodingName(Codificacao), OpcoesLeitura));
}

[[noreturn]] void FalhaCarga() {
    throw EOrvErro(QStringLiteral("Erro ao carregar XML para canonicalização C14N!"));
}

// UTF-8 first; a text that fails so is tried as ISO-8859-1.
TDocumento CarregaDocumento(QByteArrayView XML) {
    TDocumento documento = Le(XML, XML_CHAR_ENCODING_UTF8);
    if (!documento)
        documento = Le(QString::fromUtf8(XML).toLatin1(), XML_CHAR_ENCODING_8859_1);
    if (!documento)
        FalhaCarga();
    // Canonicalisation expands the entities the subset declares, without
    // bound; the parse itself keeps them as references.
    if (documento->intSubset && documento->intSubset->children)
        RecusaDtdInterna();
    return documento;
}

// Every node, attribute and namespace node of the subtrees of all elements
// that Condicao (an XPath predicate with one literal) selects.
TNos SelecionaNosXPath(xmlDoc* Documento, const char* Condicao, const QString& Literal) {
    const TLibXML2& lib = LibXML2();
    const std::unique_ptr<xmlXPathContext, LiberaContexto> contexto(lib.xmlXPathNewContext(Documento));
    if (!contexto)
        throw EOrvErro(QStringLiteral("Erro ao obter o contexto do XPath"));
    // The value goes into the expression as a literal; one with a quote
    // cannot be an element's name or an Id a reference names, and would
    // change the expression.
    if (Literal.contains(QLatin1Char('\'')))
        throw EOrvErro(QStringLiteral("Nenhum elemento encontrado."));
    const QByteArray expressao = "(//.|//@*|//namespace::*)[ancestor-or-self::*[" + QByteArray(Condicao) +
                                 "='" + Literal.toUtf8() + "']]";
    const std::unique_ptr<xmlXPathObject, LiberaResultado> resultado(
        lib.xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expressao.constData()), contexto.get()));
    if (!resultado)
        throw EOrvErro(QStringLiteral("Erro ao selecionar os elementos do XML."));
    TNos nos(resultado->nodesetval);
    resultado->nodesetval = nullptr;
    if (!nos || nos->nodeNr == 0)
        throw EOrvErro(QStringLiteral("Nenhum elemento encontrado."));
    return nos;
}

QByteArray Canoniza(QByteArrayView XML, const char* Condicao, const QString& Literal) {
    if (!CarregaLibXML2()) {
        QString motivo;
        InstalaLibXML2(motivo);
        throw EOrvErro(
            QStringLiteral("Não foi carregar biblioteca LibXML2 para canonicalização de XMLs.\r\n\r\n") +
            motivo);
    }
    const TDocumento documento = CarregaDocumento(XML);
    const TNos nos = SelecionaNosXPath(documento.get(), Condicao, Literal);
    xmlChar* saida = nullptr;
    const int tamanho =
        LibXML2().xmlC14NDocDumpMemory(documento.get(), nos.get(), XML_C14N_1_0, nullptr, 0, &saida);
    const std::unique_ptr<xmlChar, LiberaTexto> texto(saida);
    if (tamanho < 0)
        throw EOrvErro(QStringLiteral("Erro ao aplicar canonicalização C14N!"));
    if (tamanho == 0 || !texto)
        throw EOrvErro(QStringLiteral("Retorno da canonicalização C14N incorreto/vazio!"));
    return QByteArray(reinterpret_cast<const char*>(texto.get()), tamanho);
}

} // namespace

QByteArray TCertFuncs::CanonLibXML2(const QString& XML, const QString& Elementos) {
    return Canoniza(XML.toUtf8(), "local-name()", Elementos);
}

TLeituraXML CanonizaLibXML2(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    TLeituraXML leitura;
    if (Pedido.Lugar >= 0 || !Pedido.Id.isEmpty()) {
        TPedidoLeitura semEscrita = Pedido;
        semEscrita.Escreve = false;
        leitura = LeXML(XML, semEscrita);
        if (!leitura.Legivel)
            FalhaCarga();
    }
    // The reader has made sure that one element at most carries the Id.
    leitura.Canonico = Pedido.Id.isEmpty() ? Canoniza(XML, "local-name()", Pedido.Elemento)
                                           : Canoniza(XML, "@Id", Pedido.Id);
    return leitura;
}
