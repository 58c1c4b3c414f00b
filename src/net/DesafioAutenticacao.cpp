/*
 * Reads a server's authentication challenge with case-insensitive regular expressions: one
 * function picks the libcurl scheme to answer with, in a fixed order of preference, and the other
 * pulls out one named parameter's value.
 */
#include "net/DesafioAutenticacao.h"

#include <QRegularExpression>
#include <curl/curl.h>

unsigned long EsquemaEscolhido(const QString& Desafio) {
    // First match wins, in the order the system has always preferred.
    const curl_version_info_data* versao = curl_version_info(CURLVERSION_NOW);
    // A scheme counts only at the start of the challenge or after a comma, and only when a blank,
    // a comma or the end follows it, so "Basicx" never counts as "Basic".
    const auto oferece = [&Desafio](const char* Nome) {
        return QRegularExpression(QStringLiteral("(^|,)\\s*%1(\\s|,|$)").arg(QLatin1String(Nome)),
                                  QRegularExpression::CaseInsensitiveOption)
            .match(Desafio)
            .hasMatch();
    };
    if ((versao->features & CURL_VERSION_SPNEGO) && oferece("Negotiate"))
        return CURLAUTH_NEGOTIATE;
    if ((versao->features & CURL_VERSION_NTLM) && oferece("NTLM"))
        return CURLAUTH_NTLM;
    if (oferece("Digest"))
        return CURLAUTH_DIGEST;
    if (oferece("Basic"))
        return CURLAUTH_BASIC;
    return 0;
}

QString ParametroDoDesafio(const QString& Desafio, const QString& Nome) {
    const QRegularExpression expressao(QStringLiteral("\\b%1\\s*=\\s*(\"([^\"]*)\"|[^\\s,]*)").arg(Nome),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch achado = expressao.match(Desafio);
    if (!achado.hasMatch())
        return QString();
    // Group 2 matches only a quoted value and gives its text without the quotes: realm="a b"
    // yields a b, while charset=UTF-8 leaves group 2 null and yields group 1.
    return achado.captured(2).isNull() ? achado.captured(1) : achado.captured(2);
}
