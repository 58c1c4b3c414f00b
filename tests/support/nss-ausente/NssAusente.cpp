// Stands in for libnss3.so where a test needs NSS to be missing: a library
// of that name that holds none of NSS's functions.
extern "C" int RenovexSemNss() {
    return 0;
}
