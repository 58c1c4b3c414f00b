// libpsl (with libidn2 and libunistring) is loaded when the first cookie
// names a domain, not at every start of the wizard. These are the functions
// the cookie reader calls, under their own names.
#include "platform/BibliotecaDinamica.h"

#include <libpsl.h>

namespace {

struct FuncoesPsl {
    decltype(&psl_latest) latest = nullptr;
    decltype(&psl_builtin) builtin = nullptr;
    decltype(&psl_free) free = nullptr;
    decltype(&psl_is_public_suffix2) is_public_suffix2 = nullptr;
    bool carregadas = false;
};

FuncoesPsl Carrega() {
    using plataforma::Resolve;
    FuncoesPsl f;
    void* biblioteca = plataforma::AbreBiblioteca("libpsl.so.5");
    f.carregadas = Resolve(biblioteca, "psl_latest", f.latest) &&
                   Resolve(biblioteca, "psl_builtin", f.builtin) && Resolve(biblioteca, "psl_free", f.free) &&
                   Resolve(biblioteca, "psl_is_public_suffix2", f.is_public_suffix2);
    return f;
}

const FuncoesPsl& Psl() {
    static const FuncoesPsl funcoes = Carrega();
    return funcoes;
}

} // namespace

// Without the library there is no list: the reader then treats every domain
// as a public suffix.
extern "C" {

psl_ctx_t* psl_latest(const char* arquivo) {
    return Psl().carregadas ? Psl().latest(arquivo) : nullptr;
}

const psl_ctx_t* psl_builtin() {
    return Psl().carregadas ? Psl().builtin() : nullptr;
}

void psl_free(psl_ctx_t* lista) {
    if (Psl().carregadas) {
        Psl().free(lista);
    }
}

int psl_is_public_suffix2(const psl_ctx_t* lista, const char* dominio, int tipo) {
    return Psl().is_public_suffix2(lista, dominio, tipo);
}

} // extern "C"
