#pragma once

// A reader of our own for the plain XML that fiscal documents are written
// in, put before expat because expat's generality was most of what reading
// a note cost. It takes a document only when it is sure expat would read it
// the same way, and answers "not mine" for everything else, leaving expat to
// read it, refuse it or find it broken: it never judges a document itself.
//
// What it takes, in UTF-8: an optional declaration <?xml version="1.0" ...?>
// with encoding and standalone; white space only around the document
// element; elements with ASCII names (one colon at most, inside the name),
// quoted attribute values, each name once on its element; text and values
// of valid UTF-8 without C0 controls, whose only references are the five
// predefined ones. Text may hold tabs and line feeds, values neither.
// Comments, processing instructions, CDATA, DOCTYPE, character references,
// carriage returns and "]]>" in text are left to expat.
#include <QByteArrayView>
#include <vector>

// An attribute as a reader hands it over: UTF-8, references resolved; it
// lives until the handler returns.
struct TAtributoLido {
    QByteArrayView Nome;
    QByteArrayView Valor;
};
using TAtributosLidos = std::vector<TAtributoLido>;

// The bytes of the document an event stands for, as expat counts them: a
// tag whole, a run of text or a reference; the end of an empty element is
// an empty stretch right after its tag.
struct TTrechoXML {
    qsizetype Inicio = 0;
    qsizetype Tamanho = 0;
};

// What a reader hears of a document, in document order.
class TOuvinteXML {
public:
    // False stops the reading: the document is then not the plain reader's.
    virtual bool Abre(QByteArrayView Nome, const TAtributosLidos& Atributos, TTrechoXML Trecho) = 0;
    virtual void Fecha(QByteArrayView Nome, TTrechoXML Trecho) = 0;
    // Text in the order written, references resolved; a long text may come
    // in several pieces.
    virtual void Texto(QByteArrayView Texto, TTrechoXML Trecho) = 0;

protected:
    ~TOuvinteXML() = default;
};

// Reads XML to the end and returns true when the document is in the plain
// form; false as soon as something is not, the events heard so far then
// meaning nothing.
bool LeXMLSimples(QByteArrayView XML, TOuvinteXML& Ouvinte);
