/*
 * Turns a request's Range and If-Range headers into one decision about a published file.
 * DecideFaixa checks If-Range and the "bytes=" form, then LeFaixa reads the single range and
 * clamps it to the file, with Numero parsing each bound. Anything unreadable falls back to the
 * whole file rather than an error.
 */
#include "FaixaPedido.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace {

// Digits only, within qint64; nothing for anything else (signs, blanks, overflow).
std::optional<qint64> Numero(const QByteArray& texto) {
    // At most 18 digits, so numero * 10 + digit can never exceed qint64's maximum of about 9.2e18.
    if (texto.isEmpty() || texto.size() > 18) {
        return std::nullopt;
    }
    qint64 numero = 0;
    for (const char c : texto) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        numero = numero * 10 + (c - '0');
    }
    return numero;
}

FaixaPedido Parcial(qint64 inicio, qint64 fim) {
    return {FaixaPedido::Parcial, inicio, fim};
}

// One "first-last", "first-" or "-suffix" against a file of `tamanho` bytes;
// nothing when it cannot be read.
std::optional<FaixaPedido> LeFaixa(const QByteArray& faixa, qint64 tamanho) {
    const qsizetype traco = faixa.indexOf('-');
    if (traco < 0) {
        return std::nullopt;
    }
    const QByteArray primeiro = faixa.left(traco).trimmed();
    const QByteArray ultimo = faixa.mid(traco + 1).trimmed();
    const FaixaPedido insatisfazivel{FaixaPedido::Insatisfazivel};
    if (primeiro.isEmpty()) {
        const std::optional<qint64> sufixo = Numero(ultimo);
        if (!sufixo) {
            return std::nullopt;
        }
        if (*sufixo == 0 || tamanho == 0) {
            return insatisfazivel;
        }
        // Suffix range: with tamanho 1000, "-200" gives bytes 800-999 and "-5000" gives 0-999.
        return Parcial(std::max<qint64>(tamanho - *sufixo, 0), tamanho - 1);
    }
    const std::optional<qint64> inicio = Numero(primeiro);
    // An open end runs to the last byte. "500-2000" on 1000 bytes is clamped to 500-999, while a
    // reversed "900-800" is unreadable.
    const std::optional<qint64> fim = ultimo.isEmpty() ? std::optional<qint64>(tamanho - 1) : Numero(ultimo);
    if (!inicio || !fim || (!ultimo.isEmpty() && *fim < *inicio)) {
        return std::nullopt;
    }
    // This also catches an empty file, where every start lies past the end.
    if (*inicio >= tamanho) {
        return insatisfazivel;
    }
    return Parcial(*inicio, std::min(*fim, tamanho - 1));
}

} // namespace

FaixaPedido DecideFaixa(const std::string& range, const std::string& seRange, qint64 tamanhoArquivo,
                        const ValidadoresArquivo& validadores) {
    const FaixaPedido inteiro;
    if (range.empty()) {
        return inteiro;
    }
    // If-Range must equal the ETag or Last-Modified exactly; anything else means the whole file is
    // sent.
    if (!seRange.empty() && seRange != validadores.etag && seRange != validadores.ultimaModificacao) {
        return inteiro;
    }
    const QByteArray valor = QByteArray::fromStdString(range).trimmed();
    if (!valor.startsWith("bytes=")) {
        return inteiro;
    }
    const QList<QByteArray> faixas = valor.mid(6).split(',');
    if (faixas.size() != 1) {
        return inteiro;
    }
    return LeFaixa(faixas.front(), tamanhoArquivo).value_or(inteiro);
}
