// A delta as the workstation reads it from the maker's web server, applied
// over an installed program: the first byte tells how many of the following
// bytes (times 16) are the installed program, the rest is the delta.
#include "zip/DeltaExecutavel.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    if (tamanho == 0) {
        return 0;
    }
    const QByteArray entrada(reinterpret_cast<const char*>(dados) + 1, static_cast<qsizetype>(tamanho - 1));
    const QByteArray base = entrada.left(qsizetype(dados[0]) * 16);
    QBuffer delta;
    delta.setData(entrada.mid(base.size()));
    delta.open(QIODevice::ReadOnly);
    qint64 programa = 0;
    qint64 relatorios = 0;
    try {
        const compactacao::ConteudoDelta conteudo = compactacao::LeDelta(
            base, delta, [&](const char*, qsizetype n) { programa += n; },
            [&](const char*, qsizetype n) { relatorios += n; });
        // What is answered is what was handed out, within the bounds.
        if (conteudo.TamanhoPrograma != programa || conteudo.TamanhoRelatorios != relatorios ||
            programa > compactacao::MaiorExecutavelDelta || relatorios > compactacao::MaiorRelatoriosDelta)
            __builtin_trap();
    } catch (const compactacao::EFalhaDelta&) {
    }
    return 0;
}
