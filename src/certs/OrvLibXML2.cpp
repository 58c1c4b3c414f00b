/*
 * Loads the system libxml2 at run time with dlopen and keeps its function pointers in one
 * process-wide record that is filled once and never cleared. CarregaLibXML2 opens the file Arquivo
 * names, takes every function by name, sets up the parser and only then marks the record complete;
 * while the library is missing it goes through InstalaLibXML2 and the caller's question. The
 * recursive mutex guards the loading and the file name, while LibXML2 reads the record without it.
 */
#include "certs/OrvLibXML2.h"

#include "platform/OrvExcecoes.h"

#include <QFile>
#include <dlfcn.h>
#include <mutex>

namespace {

// The library as the dynamic loader holds it. Never unloaded: the functions
// taken from it may be in use on any thread until the process ends.
struct TCarregada {
    void* Handle = nullptr;
    TLibXML2 Funcoes;
    // Set only together with Handle and Funcoes, once every function was found and the parser set
    // up; CarregaLibXML2 loops until it is true.
    bool Completa = false;
};

// Function-local statics are built on first call, so the lock, the record and the file name exist
// before any caller uses them, whatever the order of static initialisation.
std::recursive_mutex& Trava() {
    static std::recursive_mutex trava;
    return trava;
}

TCarregada& Carregada() {
    static TCarregada carregada;
    return carregada;
}

QString& Arquivo() {
    static QString arquivo = QStringLiteral("libxml2.so.2");
    return arquivo;
}

// The pointer type comes from the destination field, so each cast matches its libxml2 declaration;
// a null from dlsym means the symbol is absent and is raised with its name.
template <typename Funcao> void Toma(void* Handle, const char* Nome, Funcao& Destino) {
    Destino = reinterpret_cast<Funcao>(dlsym(Handle, Nome));
    if (!Destino)
        throw EOrvErro(QStringLiteral("Erro ao carregar função \"%1\" da biblioteca LibXML2.")
                           .arg(QString::fromLatin1(Nome)));
}

// Looked up in this order; the first missing function raises and the rest are not tried.
void TomaFuncoes(void* Handle, TLibXML2& Funcoes) {
    Toma(Handle, "xmlXPathNewContext", Funcoes.xmlXPathNewContext);
    Toma(Handle, "xmlXPathEvalExpression", Funcoes.xmlXPathEvalExpression);
    Toma(Handle, "xmlXPathFreeContext", Funcoes.xmlXPathFreeContext);
    Toma(Handle, "xmlReadMemory", Funcoes.xmlReadMemory);
    Toma(Handle, "xmlGetCharEncodingName", Funcoes.xmlGetCharEncodingName);
    Toma(Handle, "xmlC14NDocDumpMemory", Funcoes.xmlC14NDocDumpMemory);
    Toma(Handle, "xmlXPathFreeNodeSet", Funcoes.xmlXPathFreeNodeSet);
    Toma(Handle, "xmlFreeDoc", Funcoes.xmlFreeDoc);
    Toma(Handle, "xmlXPathFreeObject", Funcoes.xmlXPathFreeObject);
    Toma(Handle, "xmlMemGet", Funcoes.xmlMemGet);
    Toma(Handle, "xmlInitParser", Funcoes.xmlInitParser);
}

// RTLD_NOW resolves every symbol at load, so a library with unresolved dependencies fails here
// rather than at a later call.
void* Abre() {
    return dlopen(QFile::encodeName(Arquivo()).constData(), RTLD_NOW | RTLD_LOCAL);
}

} // namespace

// The handle is opened only to test and closed at once; when CarregaLibXML2 already holds the
// library, the loader's reference count keeps it loaded.
bool InstalaLibXML2(QString& Motivo) {
    if (void* handle = Abre()) {
        dlclose(handle);
        return true;
    }
    // dlerror reports the failed dlopen in Abre; without a message the parenthesis in the reason
    // is left empty.
    const char* erro = dlerror();
    Motivo = QStringLiteral("A biblioteca %1 não está instalada (%2). Instale o pacote Debian \"libxml2\" "
                            "(apt-get install libxml2).")
                 .arg(Arquivo(), erro ? QString::fromLocal8Bit(erro) : QString());
    return false;
}

bool CarregaLibXML2(const std::function<bool(const QString& Motivo)>& PerguntaNovamente) {
    const std::lock_guard<std::recursive_mutex> trava(Trava());
    TCarregada& carregada = Carregada();
    while (!carregada.Completa) {
        if (void* handle = Abre()) {
            TLibXML2 funcoes;
            try {
                TomaFuncoes(handle, funcoes);
            } catch (...) {
                // Without all its functions the library does not count as loaded.
                dlclose(handle);
                // The record stays incomplete, so a later call tries the whole load again.
                throw;
            }
            funcoes.xmlInitParser();
            carregada = {handle, funcoes, true};
            break;
        }
        QString motivo;
        // When the library has appeared between the two opens, InstalaLibXML2 answers true and the
        // loop tries again without asking.
        if (!InstalaLibXML2(motivo) && (!PerguntaNovamente || !PerguntaNovamente(motivo)))
            return false;
    }
    return true;
}

const TLibXML2& LibXML2() {
    return Carregada().Funcoes;
}

// After a successful load this has no effect on the loaded library: Completa stays true and the
// loop never runs again.
void DefineArquivoLibXML2(const QString& Arquivo_) {
    const std::lock_guard<std::recursive_mutex> trava(Trava());
    Arquivo() = Arquivo_;
}
