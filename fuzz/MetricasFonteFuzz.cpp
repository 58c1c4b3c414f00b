// Arbitrary bytes as the font file whose line metrics are set to Windows'.
#include "ui/MetricasFonte.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    MetricasDoWindows(QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
    return 0;
}
