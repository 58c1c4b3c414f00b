// Arbitrary bytes as an archive, extracted whole into a scratch folder: the
// directory, the local headers, every cipher and method of our reader and
// libzip's, the checks of names, sizes and bounds, and the files written.
#include "platform/OrvExcecoes.h"
#include "zip/ArquivoZip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

namespace {

// Small bounds, so that one input cannot take the fuzzer's memory or disk.
const compactacao::LimitesExtracao Limites{
    .entradas = 64, .tamanhoTotal = 16 << 20, .razao = 1100, .tamanhoSemRazao = 1 << 20};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    static const QTemporaryDir rascunho;
    const QString arquivo = rascunho.filePath(QStringLiteral("entrada.zip"));
    const QString destino = rascunho.filePath(QStringLiteral("destino"));
    QDir(destino).removeRecursively();
    QDir().mkpath(destino);
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        saida.write(reinterpret_cast<const char*>(dados), qint64(tamanho)) != qint64(tamanho)) {
        return 0;
    }
    saida.close();
    const std::atomic<bool> parar{false};
    try {
        compactacao::ArquivoZip zip = compactacao::ArquivoZip::Abre(arquivo, Limites);
        zip.DefineSenha(QStringLiteral("lakrun"));
        zip.ExtraiTudo(destino, true, {}, parar);
    } catch (const EOrvErro&) {
        // A damaged or hostile archive is refused with a message: what the engine must do.
    }
    return 0;
}
