/*
 * Opens libraries with every symbol bound at once and kept private, looks functions up in them,
 * and raises the error for a missing library.
 */
#include "platform/BibliotecaDinamica.h"

#include "platform/OrvExcecoes.h"

#include <dlfcn.h>

namespace plataforma {

void* AbreBiblioteca(const char* Nome) {
    return dlopen(Nome, RTLD_NOW | RTLD_LOCAL);
}

bool ResolveFuncao(void* Biblioteca, const char* Nome, void*& Funcao) {
    Funcao = Biblioteca ? dlsym(Biblioteca, Nome) : nullptr;
    return Funcao != nullptr;
}

void FaltaBiblioteca(const char* Nome) {
    throw EOrvErro(QStringLiteral("Não foi possível carregar a biblioteca %1.").arg(QString::fromUtf8(Nome)));
}

} // namespace plataforma
