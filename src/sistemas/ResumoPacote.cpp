/*
 * Computes a package's SHA-256 by streaming the file once, in 1 MiB blocks, through an OpenSSL
 * digest context, and returns the lower-case hex digest together with the byte count it covers.
 * ResumoPacote keeps only the digest of that measure. FormaDeResumo checks only the shape of a
 * digest text.
 */
#include "sistemas/ResumoPacote.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace {

// Large blocks: a package is read once, straight through.
constexpr qint64 TamanhoBloco = 1024 * 1024;

// Deleter for the unique_ptr below, so that the context is freed on every return path, the early
// failures included.
struct LiberaContexto {
    void operator()(EVP_MD_CTX* Contexto) const { EVP_MD_CTX_free(Contexto); }
};

} // namespace

std::optional<QString> ResumoPacote(const QString& Arquivo) {
    const std::optional<MedidaPacote> medida = MedePacote(Arquivo);
    return medida ? std::optional<QString>(medida->Sha256) : std::nullopt;
}

std::optional<MedidaPacote> MedePacote(const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return std::nullopt;
    }
    // OpenSSL's digest uses the processor's SHA instructions: a 20 MiB
    // package takes milliseconds.
    const std::unique_ptr<EVP_MD_CTX, LiberaContexto> contexto(EVP_MD_CTX_new());
    if (!contexto || EVP_DigestInit_ex(contexto.get(), EVP_sha256(), nullptr) != 1) {
        return std::nullopt;
    }
    std::vector<char> bloco(TamanhoBloco);
    qint64 total = 0;
    for (;;) {
        const qint64 lidos = arquivo.read(bloco.data(), TamanhoBloco);
        // A read error discards the partial digest: nothing is returned, rather than a digest of
        // part of the file.
        if (lidos < 0) {
            return std::nullopt;
        }
        if (lidos == 0) {
            break;
        }
        EVP_DigestUpdate(contexto.get(), bloco.data(), static_cast<size_t>(lidos));
        total += lidos;
    }
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_DigestFinal_ex(contexto.get(), resumo, &tamanho) != 1) {
        return std::nullopt;
    }
    // toHex writes lower-case digits, so the 32 bytes of a SHA-256 become 64 characters.
    return MedidaPacote{
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(resumo), tamanho).toHex()), total};
}

bool FormaDeResumo(const QString& Texto) {
    // Accepts digits of either case, so an upper-case published digest also has the form;
    // ConfereBytes compares digests case-insensitively.
    return Texto.size() == 64 && std::all_of(Texto.begin(), Texto.end(), [](QChar c) {
               return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                      (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                      (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
           });
}
