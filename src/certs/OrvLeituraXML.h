#pragma once

// One pass of the system's own XML reader over a document about to be
// signed: the element to sign in the system's canonical form, and what is in
// scope where the signature goes. The same pass refuses what no fiscal
// document carries and what would make the work unbounded: an internal DTD
// subset and a nesting deeper than ProfundidadeMaximaXML.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

// A name and its value as a start tag carries them (the value unescaped).
struct TAtributoXML {
    QString Nome;
    QString Valor;
    bool operator==(const TAtributoXML&) const = default;
};
using TAtributosXML = std::vector<TAtributoXML>;

// What an element inherits from the elements around it as Canonical XML 1.0
// counts it: the namespace declarations and the xml:* attributes, the
// nearest element's winning, each name once, in the order first declared.
struct TContextoXML {
    TAtributosXML Declaracoes;
    TAtributosXML AtributosXml;
    bool operator==(const TContextoXML&) const = default;
};

// Fiscal documents nest a dozen levels; nothing legitimate comes near this.
inline constexpr int ProfundidadeMaximaXML = 256;

// What one pass looks for.
struct TPedidoLeitura {
    // The element to find: the first of that name (prefix included) in
    // document order.
    QString Elemento{};
    // When given, the element is instead the one whose Id attribute has this
    // value, whatever its name; a second element with that Id is an error.
    QString Id{};
    // The byte offset (in the UTF-8 text) whose context is wanted;
    // negative: none.
    qsizetype Lugar = -1;
    // Whether the element found is written in canonical form.
    bool Escreve = true;
};

struct TLeituraXML {
    // False when the text is not well-formed XML; nothing below is set then.
    bool Legivel = false;
    // The name of the element asked for, as written; empty when it is not
    // there.
    QString Achado;
    // The name of the document element.
    QString Raiz;
    // The element in the system's own canonical form (UTF-8), when asked.
    QByteArray Canonico;
    // In scope at the offset asked for. None when the offset lies outside
    // the document element, or inside markup, a comment or a CDATA section:
    // no element can be put there.
    std::optional<TContextoXML> Contexto;
    bool operator==(const TLeituraXML&) const = default;
};

// The system's own canonical form: the element with every namespace
// declaration and xml:* attribute in scope on it, declarations first, then
// the other attributes, each list sorted by name without regard to case;
// values with tabs and line breaks as blanks; comments left out. Raises
// EOrvErro for an internal DTD subset, a nesting past ProfundidadeMaximaXML,
// or a second element with the Id asked for. The text is UTF-8, whatever its
// declaration says: the caller decoded it.
TLeituraXML LeXML(QByteArrayView XML, const TPedidoLeitura& Pedido);

// The two readings LeXML chooses between: the plain reader's, none for a
// document it leaves to expat (certs/OrvLeituraXMLSimples.h), and expat's.
// Wherever the first answers, both answer the same.
std::optional<TLeituraXML> LeXMLRapido(QByteArrayView XML, const TPedidoLeitura& Pedido);
TLeituraXML LeXMLExpat(QByteArrayView XML, const TPedidoLeitura& Pedido);

// Raises the EOrvErro of a document with an internal DTD subset, whichever
// parser found it.
[[noreturn]] void RecusaDtdInterna();

// An attribute value between double quotes: "&", "<" and '"' escaped.
QString EscapaAtributoXML(QString Valor);
// The same with tabs and line breaks as character references, so that a
// reader gives back Valor exactly.
QString EscapaValorXML(QString Valor);
