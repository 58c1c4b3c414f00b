// "Set-Cookie" values from a server: reading, storing, scoping and the
// side list. The first line of the input is the request URL, every further
// line one cookie text.
#include "net/CookiesHTTP.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QString entrada =
        QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    QStringList linhas = entrada.split(QLatin1Char('\n'));
    const QUrl url(linhas.takeFirst());
    const QUrl outra(QStringLiteral("http://outro.exemplo/caminho/"));
    TCookieManager loja;
    TCookies lateral;
    for (const QString& linha : std::as_const(linhas)) {
        if (const std::optional<TCookie> cookie = TCookie::Create(linha, url)) {
            // A stored cookie always belongs to a domain at a label boundary,
            // and what goes back in a "Cookie" header holds no line break.
            if (!cookie->Domain.startsWith(QLatin1Char('.')) || !cookie->Path.startsWith(QLatin1Char('/')) ||
                cookie->ToString().contains(QLatin1Char('\r')) ||
                cookie->ToString().contains(QLatin1Char('\n')))
                __builtin_trap();
            CookieAppliesTo(*cookie, url);
        }
        loja.AddServerCookie(linha, url);
    }
    GuardaCookiesAlheios(linhas, url, lateral);
    EscopaCookies(loja, lateral, outra);
    EscopaCookies(loja, lateral, url);
    loja.CookieHeaders(url);
    if (loja.Cookies().size() > MaxCookies || lateral.size() > MaxCookies)
        __builtin_trap();
    return 0;
}
