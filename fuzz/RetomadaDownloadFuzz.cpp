// What a continued transfer reads from outside: a partial answer's
// "Content-Range" and the note left beside a partial file.
#include "net/RetomadaDownload.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray entrada(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QString url = QStringLiteral("http://127.0.0.1/pacote");
    if (const std::optional<TFaixaConteudo> faixa = LeContentRange(QString::fromUtf8(entrada))) {
        // A range that is read is always a consistent one.
        if (faixa->Inicio < 0 || faixa->Inicio > faixa->Fim || faixa->Fim >= faixa->Total)
            __builtin_trap();
        PercentualDe(faixa->Fim, faixa->Total);
    }
    if (const std::optional<TValidador> validador = LeNota(entrada, url)) {
        // A note that is read writes back to the same text.
        if (TextoDaNota(url, *validador) != entrada)
            __builtin_trap();
    }
    return 0;
}
