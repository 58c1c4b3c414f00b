// libdivsufsort is loaded when the first delta is made, not at every start
// of the wizard, which makes none before its last page.
#include "platform/BibliotecaDinamica.h"

#include <divsufsort.h>

namespace {

constexpr const char* Biblioteca = "libdivsufsort.so.3";

#define FUNCOES_DIVSUFSORT(X) X(divsufsort)

PLATAFORMA_TABELA_FUNCOES(FuncoesDivsufsort, Divsufsort, Biblioteca, FUNCOES_DIVSUFSORT)

} // namespace

extern "C" saint_t divsufsort(const sauchar_t* T, saidx_t* SA, saidx_t n) {
    if (!Divsufsort().carregadas)
        plataforma::FaltaBiblioteca(Biblioteca);
    return Divsufsort().divsufsort(T, SA, n);
}
