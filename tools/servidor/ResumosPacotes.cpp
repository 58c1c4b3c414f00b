/*
 * Caches each file's digest by absolute path and reuses it while the file's size and modification
 * time match the stored ones.
 */
#include "ResumosPacotes.h"

#include "sistemas/ResumoPacote.h"

std::optional<QString> ResumosPacotes::Resumo(const QFileInfo& arquivo) {
    const QString caminho = arquivo.absoluteFilePath();
    const qint64 tamanho = arquivo.size();
    // Size and time are read before hashing and stored with the digest.
    const QDateTime modificado = arquivo.lastModified();
    {
        const std::lock_guard<std::mutex> guarda(FTrava);
        const auto conhecido = FResumos.constFind(caminho);
        if (conhecido != FResumos.cend() && conhecido->tamanho == tamanho &&
            conhecido->modificado == modificado) {
            return conhecido->resumo;
        }
    }
    // Hashed outside the lock: other requests need not wait for a large package.
    const std::optional<QString> resumo = ResumoPacote(caminho);
    // A failed read is not stored, so the next call tries the file again.
    if (resumo) {
        const std::lock_guard<std::mutex> guarda(FTrava);
        FResumos.insert(caminho, {tamanho, modificado, *resumo});
    }
    return resumo;
}
