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

// The table of the functions a program reaches a library through, filled
// from the library when first asked for. LISTA(X) names each function once,
// as X(nome); the table, of type Tipo, has a member of each name typed as
// that function, and `carregadas`, true when the library Nome opened and had
// every one of them (a library without one of them is not used). Acesso() is
// the table; the library stays loaded until the process ends.
#define PLATAFORMA_MEMBRO_TABELA(nome) decltype(&::nome) nome = nullptr;
#define PLATAFORMA_RESOLVE_TABELA(nome) &&plataforma::Resolve(biblioteca, #nome, tabela.nome)
#define PLATAFORMA_TABELA_FUNCOES(Tipo, Acesso, Nome, LISTA)                                                 \
    struct Tipo {                                                                                            \
        LISTA(PLATAFORMA_MEMBRO_TABELA)                                                                      \
        bool carregadas = false;                                                                             \
    };                                                                                                       \
    const Tipo& Acesso() {                                                                                   \
        static const Tipo funcoes = [] {                                                                     \
            Tipo tabela;                                                                                     \
            void* biblioteca = plataforma::AbreBiblioteca(Nome);                                             \
            tabela.carregadas = biblioteca != nullptr LISTA(PLATAFORMA_RESOLVE_TABELA);                      \
            return tabela;                                                                                   \
        }();                                                                                                 \
        return funcoes;                                                                                      \
    }

// Raises EOrvErro saying that the library Nome could not be loaded, for a
// function that has no failure value of its own to answer with.
[[noreturn]] void FaltaBiblioteca(const char* Nome);

} // namespace plataforma
