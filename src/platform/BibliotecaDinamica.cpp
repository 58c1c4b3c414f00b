#include "platform/BibliotecaDinamica.h"

#include <dlfcn.h>

namespace plataforma {

void* AbreBiblioteca(const char* Nome) {
    return dlopen(Nome, RTLD_NOW | RTLD_LOCAL);
}

bool ResolveFuncao(void* Biblioteca, const char* Nome, void*& Funcao) {
    Funcao = Biblioteca ? dlsym(Biblioteca, Nome) : nullptr;
    return Funcao != nullptr;
}

} // namespace plataforma
