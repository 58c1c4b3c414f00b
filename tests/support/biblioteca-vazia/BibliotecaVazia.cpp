// Stands in, under the name of a library the programs load on first use,
// where a test needs that library to be missing: it holds none of the
// library's functions.
extern "C" int RenovexBibliotecaVazia() {
    return 0;
}
