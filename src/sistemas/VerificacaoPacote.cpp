/*
 * Implements the updater's acceptance checks for a signed package. It parses pinned Ed25519 public
 * keys from base64 and checks the catalogue's signature against any of them. It refuses a
 * statement dated before the installed one and matches the package file's size and digest against
 * the statement. Each check returns an empty text to accept, or a Portuguese reason to refuse.
 */
#include "sistemas/VerificacaoPacote.h"

#include "sistemas/ChaveEd25519.h"
#include "sistemas/ResumoPacote.h"

#include <algorithm>

QString TextoChavePublica(const QByteArray& Publica) {
    return QString::fromLatin1(Publica.toBase64());
}

std::optional<QByteArray> ChavePublicaDoTexto(const QString& Texto) {
    // Strict decoding: a stray character fails the parse instead of being skipped, and the size
    // check then rejects anything that is not exactly TamanhoChavePublica bytes.
    const QByteArray::FromBase64Result chave =
        QByteArray::fromBase64Encoding(Texto.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!chave || chave.decoded.size() != TamanhoChavePublica) {
        return std::nullopt;
    }
    return chave.decoded;
}

ChavesPublicas InterpretaChavesPublicas(const QStringList& Entradas) {
    ChavesPublicas chaves;
    for (const QString& entrada : Entradas) {
        if (entrada.trimmed().isEmpty()) {
            continue; // a MULTI_SZ may carry empty texts: they pin nothing
        }
        if (const std::optional<QByteArray> chave = ChavePublicaDoTexto(entrada)) {
            chaves.Validas.push_back(*chave);
        } else {
            // Kept as written, untrimmed, so that the report shows the entry as it was stored.
            chaves.Invalidas << entrada;
        }
    }
    return chaves;
}

QString VerificaAssinatura(const DeclaracaoPacote& Declaracao, const QString& Assinatura,
                           const ChavesPublicas& Chaves) {
    if (Assinatura.isEmpty()) {
        return QStringLiteral("o catálogo não traz a assinatura do pacote");
    }
    // Only lower-case hex of exactly twice TamanhoAssinatura characters passes; upper-case digits
    // are refused here, although fromHex would accept them.
    const bool hexadecimal = Assinatura.size() == 2 * TamanhoAssinatura &&
                             std::all_of(Assinatura.begin(), Assinatura.end(), [](QChar c) {
                                 return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                                        (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
                             });
    if (!hexadecimal) {
        return QStringLiteral("a assinatura do catálogo não é uma assinatura Ed25519 "
                              "(128 dígitos hexadecimais minúsculos)");
    }
    // ProblemaDeclaracao runs before any key is tried, so a malformed catalogue gets that reason
    // rather than a signature mismatch.
    if (const QString problema = ProblemaDeclaracao(Declaracao); !problema.isEmpty()) {
        return QStringLiteral("o catálogo descreve o pacote de forma que não pode ter sido assinada (%1)")
            .arg(problema);
    }
    const QByteArray assinatura = QByteArray::fromHex(Assinatura.toLatin1());
    const QByteArray mensagem = TextoDeclaracao(Declaracao);
    // One matching key is enough. With no valid keys, any_of is false and the signature is
    // refused.
    const bool aceita =
        std::any_of(Chaves.Validas.begin(), Chaves.Validas.end(),
                    [&](const QByteArray& Chave) { return VerificaEd25519(Chave, mensagem, assinatura); });
    return aceita ? QString()
                  : QStringLiteral("a assinatura não confere com nenhuma chave pública confiável deste "
                                   "computador (pacote, versão, revisão ou data alterados, ou assinado por "
                                   "outra chave)");
}

QString VerificaRetrocesso(const QString& Data, const QString& DataInstalada) {
    // Both in the layout "AAAA-MM-DD hh:mm:ss": text order is time order.
    if (!DataDeclarada(DataInstalada) || Data >= DataInstalada) {
        return QString();
    }
    return QStringLiteral("o pacote assinado (Data %1) é mais antigo que o instalado (Data %2)")
        .arg(Data, DataInstalada);
}

QString ConfereBytes(const DeclaracaoPacote& Declaracao, qint64 Tamanho, const QString& Sha256) {
    // Size is compared first, so a truncated download reports both byte counts rather than a
    // digest mismatch.
    if (Tamanho != Declaracao.Tamanho) {
        return QStringLiteral("o arquivo do pacote tem %1 bytes, e o pacote assinado tem %2")
            .arg(Tamanho)
            .arg(Declaracao.Tamanho);
    }
    // Case-insensitive, so a digest published in upper case still matches the lower-case one that
    // MedePacote computes.
    if (Sha256.compare(Declaracao.Sha256, Qt::CaseInsensitive) != 0) {
        return QStringLiteral("o resumo SHA-256 do arquivo do pacote (%1) não é o do pacote assinado (%2)")
            .arg(Sha256, Declaracao.Sha256.toLower());
    }
    return QString();
}

QString ConfereArquivo(const DeclaracaoPacote& Declaracao, const QString& Arquivo) {
    // Size and digest come from a single read, so they describe the same contents of the file.
    const std::optional<MedidaPacote> medida = MedePacote(Arquivo);
    if (!medida) {
        return QStringLiteral("não foi possível ler o arquivo do pacote %1").arg(Arquivo);
    }
    return ConfereBytes(Declaracao, medida->Tamanho, medida->Sha256);
}
