#pragma once

// The system's libxml2, bound at run time: the XML canonicaliser that uses it
// is one of two, and a machine that never chooses it needs no libxml2.
#include <QString>
#include <functional>
#include <libxml/c14n.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <libxml/xpath.h>

// The functions taken from the library by name.
struct TLibXML2 {
    decltype(&::xmlXPathNewContext) xmlXPathNewContext = nullptr;
    decltype(&::xmlXPathEvalExpression) xmlXPathEvalExpression = nullptr;
    decltype(&::xmlXPathFreeContext) xmlXPathFreeContext = nullptr;
    decltype(&::xmlReadMemory) xmlReadMemory = nullptr;
    decltype(&::xmlGetCharEncodingName) xmlGetCharEncodingName = nullptr;
    decltype(&::xmlC14NDocDumpMemory) xmlC14NDocDumpMemory = nullptr;
    decltype(&::xmlXPathFreeNodeSet) xmlXPathFreeNodeSet = nullptr;
    decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;
    // What frees the results the library allocates: the canonical text and
    // the XPath result around its node set.
    decltype(&::xmlXPathFreeObject) xmlXPathFreeObject = nullptr;
    decltype(&::xmlMemGet) xmlMemGet = nullptr;
    // Called once at loading: the library's lazy set-up is not safe when
    // several threads parse at once for the first time.
    decltype(&::xmlInitParser) xmlInitParser = nullptr;
};

// True when the library and all its functions are loaded; it then stays
// loaded until the process ends. A library without one of the functions
// raises EOrvErro "Erro ao carregar função \"NAME\" da biblioteca LibXML2.".
// When the library is missing, PerguntaNovamente (when given) is asked with
// the reason whether to look again, e.g. after the person installed the
// package; without it, or when it answers false, the result is false.
bool CarregaLibXML2(const std::function<bool(const QString& Motivo)>& PerguntaNovamente = {});

// Native code is never fetched: the library comes from the system's package
// manager. True when the system's library can be loaded now; otherwise false,
// with the reason, naming the package, in Motivo.
bool InstalaLibXML2(QString& Motivo);

// The loaded functions; only after CarregaLibXML2 answered true.
const TLibXML2& LibXML2();

// The file CarregaLibXML2 loads, "libxml2.so.2" unless a test names another
// (a library without libxml2's functions, or one that does not exist).
void DefineArquivoLibXML2(const QString& Arquivo);
