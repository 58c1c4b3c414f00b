#pragma once

namespace plataforma {

// A system library opened when it is first needed rather than at the
// program's start, where every library mapped costs each start of the wizard
// whether the library is used or not. It stays loaded until the process
// ends; nullptr when it is not installed.
void* AbreBiblioteca(const char* Nome);

// The library's function of that name, typed as F; false when it has none.
bool ResolveFuncao(void* Biblioteca, const char* Nome, void*& Funcao);
template <typename F> bool Resolve(void* Biblioteca, const char* Nome, F& Funcao) {
    void* endereco = nullptr;
    const bool achou = ResolveFuncao(Biblioteca, Nome, endereco);
    Funcao = reinterpret_cast<F>(endereco);
    return achou;
}

// Raises EOrvErro saying that the library Nome could not be loaded, for a
// function that has no failure value of its own to answer with.
[[noreturn]] void FaltaBiblioteca(const char* Nome);

} // namespace plataforma
