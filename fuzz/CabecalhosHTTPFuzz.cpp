// Response heads as a server sends them: line by line into the bounded
// block, then split into headers and cookies.
#include "net/CabecalhosHTTP.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray entrada(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    TBlocoCabecalhos bloco;
    qsizetype inicio = 0;
    while (inicio < entrada.size()) {
        qsizetype fim = entrada.indexOf('\n', inicio);
        fim = fim < 0 ? entrada.size() : fim + 1;
        bloco.Acrescenta(entrada.mid(inicio, fim - inicio));
        inicio = fim;
    }
    // The block never holds more than its bound.
    if (bloco.Texto().size() > TBlocoCabecalhos::MaxBytes)
        __builtin_trap();
    TNetHeaders cabecalhos;
    QStringList cookies;
    ParseRawHeaders(bloco.Texto(), cabecalhos, &cookies);
    ParseRawHeaders(entrada, cabecalhos, nullptr);
    bloco.StatusText();
    for (const TNetHeader& cabecalho : cabecalhos) {
        if (cabecalho.Name.isEmpty())
            __builtin_trap();
    }
    return 0;
}
