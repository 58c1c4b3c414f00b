// Arbitrary bytes through the PE resource reader, as the installer meets a
// downloaded package: the ZIPDATA look-up, its bytes and the file version.
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"

#include <cstddef>
#include <cstdint>

namespace {

template <typename Funcao> void Tenta(Funcao funcao) {
    try {
        funcao();
    } catch (const EOrvErro&) {
        // A damaged module is refused with a message: what the reader must do.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    using namespace plataforma;
    Tenta([&] {
        const PeImage pe =
            PeImage::DeBytes(QByteArray(reinterpret_cast<const char*>(dados), qsizetype(tamanho)));
        const QString zipData = QStringLiteral("ZIPDATA");
        Tenta([&] { pe.LocalizaRecurso(RT_RCDATA, zipData); });
        Tenta([&] { pe.Recurso(RT_RCDATA, zipData); });
        Tenta([&] { pe.VersaoArquivo(); });
    });
    return 0;
}
