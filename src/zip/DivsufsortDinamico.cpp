// libdivsufsort is loaded when the first delta is made, not at every start
// of the wizard, which makes none before its last page.
#include "platform/BibliotecaDinamica.h"

#include <divsufsort.h>

namespace {

constexpr const char* Biblioteca = "libdivsufsort.so.3";

decltype(&::divsufsort) Carrega() {
    decltype(&::divsufsort) funcao = nullptr;
    plataforma::Resolve(plataforma::AbreBiblioteca(Biblioteca), "divsufsort", funcao);
    return funcao;
}

} // namespace

extern "C" saint_t divsufsort(const sauchar_t* T, saidx_t* SA, saidx_t n) {
    static const auto funcao = Carrega();
    if (!funcao)
        plataforma::FaltaBiblioteca(Biblioteca);
    return funcao(T, SA, n);
}
