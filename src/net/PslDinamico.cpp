// libpsl (with libidn2 and libunistring) is loaded when the first cookie
// names a domain, not at every start of the wizard. These are the functions
// the cookie reader calls, under their own names.
#include "platform/BibliotecaDinamica.h"

#include <libpsl.h>

namespace {

#define FUNCOES_PSL(X)                                                                                       \
    X(psl_latest)                                                                                            \
    X(psl_builtin)                                                                                           \
    X(psl_free)                                                                                              \
    X(psl_is_public_suffix2)

PLATAFORMA_TABELA_FUNCOES(FuncoesPsl, Psl, "libpsl.so.5", FUNCOES_PSL)

} // namespace

// Without the library there is no list: the reader then treats every domain
// as a public suffix.
extern "C" {

psl_ctx_t* psl_latest(const char* arquivo) {
    return Psl().carregadas ? Psl().psl_latest(arquivo) : nullptr;
}

const psl_ctx_t* psl_builtin() {
    return Psl().carregadas ? Psl().psl_builtin() : nullptr;
}

void psl_free(psl_ctx_t* lista) {
    if (Psl().carregadas) {
        Psl().psl_free(lista);
    }
}

int psl_is_public_suffix2(const psl_ctx_t* lista, const char* dominio, int tipo) {
    return Psl().psl_is_public_suffix2(lista, dominio, tipo);
}

} // extern "C"
