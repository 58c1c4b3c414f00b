#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// One cookie as a server set it. Domain always starts with "." (a cookie
// without a Domain attribute belongs to ".host"), so a domain only ever
// matches at a label boundary; Path starts with "/".
struct TCookie {
    QString Name;
    QString Value;
    QDateTime Expires; // invalid: lasts as long as the client
    QString Domain;
    QString Path;
    bool Secure = false;
    bool HttpOnly = false;

    // Reads a "Set-Cookie" value received for URL. Nothing when the text is
    // no cookie, is larger than a cookie may be, holds a control character,
    // or names a domain that the server of URL may not set cookies for (another
    // site, or a public suffix such as "com.br").
    static std::optional<TCookie> Create(const QString& Text, const QUrl& URL);
    // "name=value", as sent in a "Cookie" header.
    QString ToString() const;
    bool Expirado(const QDateTime& Agora) const;
};
using TCookies = QList<TCookie>;

// Bounds that keep a server from filling the client's memory with cookies.
inline constexpr qsizetype MaxBytesCookie = 4096;
inline constexpr qsizetype MaxCookies = 300;

// True when "." followed by the URL host ends with the cookie's domain and
// the URL path is the cookie's path or lies below it, up to a "/" (both with
// case); an empty domain or path always matches.
bool CookieAppliesTo(const TCookie& Cookie, const QUrl& URL);

// The same cookie rebuilt for its own domain: a path longer than "/" that
// ends with "/" loses that last "/".
TCookie CookieReconstruido(const TCookie& Cookie);

// The client's cookie store.
class TCookieManager {
public:
    // Stores the cookies of a response received for URL, replacing a cookie
    // of the same name, domain and path; an expired one deletes it.
    void AddServerCookie(const QString& Text, const QUrl& URL);
    // Stores a cookie as a cookie of URL, under the same rules.
    void AddServerCookie(const TCookie& Cookie, const QUrl& URL);
    // The "Cookie" header value for URL; empty when no cookie applies.
    QString CookieHeaders(const QUrl& URL) const;
    const TCookies& Cookies() const noexcept { return FCookies; }
    // Takes every cookie out of the store.
    TCookies Retira();

private:
    TCookies FCookies;
};

// Before each attempt: the store keeps only the cookies that apply to URL;
// the others wait in the side list, which gives back the ones that apply
// now. A name in the store drops its older entry from the side list.
void EscopaCookies(TCookieManager& Store, TCookies& SideList, const QUrl& URL);

// After an answer: the cookies it set that do not apply to the URL of the
// request go to the side list, one entry per name, the newest last.
void GuardaCookiesAlheios(const QStringList& SetCookies, const QUrl& URL, TCookies& SideList);
