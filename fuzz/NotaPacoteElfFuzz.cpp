// Arbitrary bytes as an installed program whose version is read from its ELF
// package note. The reader takes a path, so each input is written to one
// temporary file first.
#include "platform/PeImage.h"

#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static QTemporaryFile arquivo;
    static const bool aberto = arquivo.open();
    if (!aberto || !arquivo.resize(0) || !arquivo.seek(0))
        return 0;
    arquivo.write(reinterpret_cast<const char*>(dados), qint64(tamanho));
    arquivo.flush();
    plataforma::VersaoNotaPacoteElf(arquivo.fileName());
    return 0;
}
