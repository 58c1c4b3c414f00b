// libbz2 is loaded when the first bzip2 entry is read, not at every start of
// the wizard: the packages deflate their entries.
#include "platform/BibliotecaDinamica.h"

#include <bzlib.h>

namespace {

constexpr const char* Biblioteca = "libbz2.so.1.0";

#define FUNCOES_BZIP2(X)                                                                                     \
    X(BZ2_bzDecompressInit)                                                                                  \
    X(BZ2_bzDecompress)                                                                                      \
    X(BZ2_bzDecompressEnd)

PLATAFORMA_TABELA_FUNCOES(FuncoesBzip2, Bzip2, Biblioteca, FUNCOES_BZIP2)

} // namespace

// Every stream starts here; without the library none does, and the entry
// fails naming it.
extern "C" {

int BZ2_bzDecompressInit(bz_stream* strm, int verbosity, int small) {
    if (!Bzip2().carregadas)
        plataforma::FaltaBiblioteca(Biblioteca);
    return Bzip2().BZ2_bzDecompressInit(strm, verbosity, small);
}

int BZ2_bzDecompress(bz_stream* strm) {
    return Bzip2().BZ2_bzDecompress(strm);
}

int BZ2_bzDecompressEnd(bz_stream* strm) {
    return Bzip2().BZ2_bzDecompressEnd(strm);
}

} // extern "C"
