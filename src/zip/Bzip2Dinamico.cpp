// libbz2 is loaded when the first bzip2 entry is read, not at every start of
// the wizard: the packages deflate their entries.
#include "platform/BibliotecaDinamica.h"

#include <bzlib.h>

namespace {

constexpr const char* Biblioteca = "libbz2.so.1.0";

struct FuncoesBzip2 {
    decltype(&::BZ2_bzDecompressInit) inicia = nullptr;
    decltype(&::BZ2_bzDecompress) descomprime = nullptr;
    decltype(&::BZ2_bzDecompressEnd) termina = nullptr;
    bool carregadas = false;
};

FuncoesBzip2 Carrega() {
    using plataforma::Resolve;
    FuncoesBzip2 f;
    void* biblioteca = plataforma::AbreBiblioteca(Biblioteca);
    f.carregadas = Resolve(biblioteca, "BZ2_bzDecompressInit", f.inicia) &&
                   Resolve(biblioteca, "BZ2_bzDecompress", f.descomprime) &&
                   Resolve(biblioteca, "BZ2_bzDecompressEnd", f.termina);
    return f;
}

const FuncoesBzip2& Bzip2() {
    static const FuncoesBzip2 funcoes = Carrega();
    return funcoes;
}

} // namespace

// Every stream starts here; without the library none does, and the entry
// fails naming it.
extern "C" {

int BZ2_bzDecompressInit(bz_stream* strm, int verbosity, int small) {
    if (!Bzip2().carregadas)
        plataforma::FaltaBiblioteca(Biblioteca);
    return Bzip2().inicia(strm, verbosity, small);
}

int BZ2_bzDecompress(bz_stream* strm) {
    return Bzip2().descomprime(strm);
}

int BZ2_bzDecompressEnd(bz_stream* strm) {
    return Bzip2().termina(strm);
}

} // extern "C"
