#include "net/CookiesHTTP.h"

#include "net/EnderecoIp.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <libpsl.h>
#include <memory>

namespace {

// Longest life a Max-Age may give; larger values are read as this one so
// that adding them to the clock cannot overflow.
constexpr qint64 VidaMaximaSegundos = 400LL * 24 * 3600;

QDateTime LeData(const QString& Texto) {
    QDateTime data = QDateTime::fromString(Texto, Qt::RFC2822Date);
    if (!data.isValid()) {
        // The usual form with "GMT" for a zone, and the older forms servers
        // still send: "Sunday, 06-Nov-94 08:49:37 GMT" and
        // "Sun, 06-Nov-1994 08:49:37 GMT".
        const QLocale c = QLocale::c();
        for (const QString& formato : {QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"),
                                       QStringLiteral("dddd, dd-MMM-yy hh:mm:ss 'GMT'"),
                                       QStringLiteral("ddd, dd-MMM-yyyy hh:mm:ss 'GMT'")}) {
            data = c.toDateTime(Texto, formato);
            if (data.isValid())
                break;
        }
        if (data.isValid() && data.date().year() < 1970)
            data = data.addYears(100);
    }
    if (data.isValid())
        data.setTimeSpec(Qt::UTC);
    return data;
}

// The directory of the URL path, the path a cookie without one belongs to.
QString CaminhoPadrao(const QUrl& URL) {
    const QString caminho = URL.path();
    if (!caminho.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    const qsizetype ultima = caminho.lastIndexOf(QLatin1Char('/'));
    return ultima <= 0 ? QStringLiteral("/") : caminho.left(ultima);
}

// The public-suffix list of the system (package publicsuffix), or the one
// built into libpsl when the system has none; read once per process.
const psl_ctx_t* ListaDeSufixos() {
    static const std::unique_ptr<psl_ctx_t, decltype(&psl_free)> lista(psl_latest(nullptr), &psl_free);
    return lista ? lista.get() : psl_builtin();
}

// "com", "com.br", "blogspot.com": names under which anyone may register a
// site, so a cookie set for one of them would reach every site below it.
bool SufixoPublico(const QString& Dominio) {
    // Without a list nothing tells a suffix from a site: none is trusted.
    const psl_ctx_t* lista = ListaDeSufixos();
    return !lista || psl_is_public_suffix2(lista, Dominio.toUtf8().constData(),
                                           PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

// A server may set cookies for its own host and, when its host is a name,
// for the domains above it short of a public suffix; never for another site.
bool DominioPermitido(const QString& Dominio, const QString& Host) {
    if (Dominio == Host)
        return true;
    if (EnderecoIp(Host))
        return false;
    return Host.endsWith(QLatin1Char('.') + Dominio) && !SufixoPublico(Dominio);
}

// Control characters (a tab aside) have no place in a cookie: sent back in a
// "Cookie" header, a CR or LF would start a header of the server's choosing.
bool TemCaractereDeControle(const QString& Texto) {
    return std::any_of(Texto.begin(), Texto.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f;
    });
}

// The path of a cookie covers its own path and what lies below it, never a
// longer name beside it: "/adm" covers "/adm" and "/adm/x", not "/administrador".
bool CaminhoCobre(const QString& Cookie, const QString& Caminho) {
    if (!Caminho.startsWith(Cookie, Qt::CaseSensitive))
        return false;
    return Caminho.size() == Cookie.size() || Cookie.endsWith(QLatin1Char('/')) ||
           Caminho.at(Cookie.size()) == QLatin1Char('/');
}

void LimitaLista(TCookies& Lista) {
    while (Lista.size() > MaxCookies)
        Lista.removeFirst();
}

} // namespace

std::optional<TCookie> TCookie::Create(const QString& Text, const QUrl& URL) {
    if (Text.size() > 2 * MaxBytesCookie || TemCaractereDeControle(Text))
        return std::nullopt;
    const QStringList partes = Text.split(QLatin1Char(';'));
    const QString par = partes.first();
    const qsizetype igual = par.indexOf(QLatin1Char('='));
    if (igual < 0)
        return std::nullopt;
    TCookie cookie;
    cookie.Name = par.left(igual).trimmed();
    cookie.Value = par.mid(igual + 1).trimmed();
    if (cookie.Name.isEmpty() || cookie.Name.size() + cookie.Value.size() > MaxBytesCookie)
        return std::nullopt;

    const QString host = URL.host().toLower();
    QString dominio;
    std::optional<qint64> maxAge;
    for (qsizetype i = 1; i < partes.size(); ++i) {
        const QString atributo = partes.at(i);
        const qsizetype sinal = atributo.indexOf(QLatin1Char('='));
        const QString chave = (sinal < 0 ? atributo : atributo.left(sinal)).trimmed().toLower();
        const QString valor = sinal < 0 ? QString() : atributo.mid(sinal + 1).trimmed();
        if (chave == QLatin1String("expires")) {
            cookie.Expires = LeData(valor);
        } else if (chave == QLatin1String("max-age")) {
            bool ok = false;
            const qint64 segundos = valor.toLongLong(&ok);
            if (ok)
                maxAge = std::clamp<qint64>(segundos, 0, VidaMaximaSegundos);
        } else if (chave == QLatin1String("domain")) {
            QString d = valor.toLower();
            while (d.startsWith(QLatin1Char('.')))
                d.remove(0, 1);
            if (!d.isEmpty())
                dominio = d;
        } else if (chave == QLatin1String("path")) {
            if (valor.startsWith(QLatin1Char('/')))
                cookie.Path = valor;
        } else if (chave == QLatin1String("secure")) {
            cookie.Secure = true;
        } else if (chave == QLatin1String("httponly")) {
            cookie.HttpOnly = true;
        }
    }
    if (maxAge)
        cookie.Expires = QDateTime::currentDateTimeUtc().addSecs(*maxAge);
    if (dominio.isEmpty())
        dominio = host;
    else if (!DominioPermitido(dominio, host))
        return std::nullopt;
    if (dominio.isEmpty())
        return std::nullopt;
    cookie.Domain = QLatin1Char('.') + dominio;
    if (cookie.Path.isEmpty())
        cookie.Path = CaminhoPadrao(URL);
    return cookie;
}

QString TCookie::ToString() const {
    return Name + QLatin1Char('=') + Value;
}

bool TCookie::Expirado(const QDateTime& Agora) const {
    return Expires.isValid() && Expires <= Agora;
}

bool CookieAppliesTo(const TCookie& Cookie, const QUrl& URL) {
    const bool dominio =
        Cookie.Domain.isEmpty() || (QLatin1Char('.') + URL.host()).endsWith(Cookie.Domain, Qt::CaseSensitive);
    const bool caminho = Cookie.Path.isEmpty() || CaminhoCobre(Cookie.Path, URL.path());
    return dominio && caminho;
}

TCookie CookieReconstruido(const TCookie& Cookie) {
    TCookie copia = Cookie;
    if (copia.Path.size() > 1 && copia.Path.endsWith(QLatin1Char('/')))
        copia.Path.chop(1);
    return copia;
}

void TCookieManager::AddServerCookie(const QString& Text, const QUrl& URL) {
    if (const std::optional<TCookie> cookie = TCookie::Create(Text, URL))
        AddServerCookie(*cookie, URL);
}

void TCookieManager::AddServerCookie(const TCookie& Cookie, const QUrl& URL) {
    if (!Cookie.Domain.startsWith(QLatin1Char('.')) ||
        !DominioPermitido(Cookie.Domain.mid(1), URL.host().toLower()) ||
        TemCaractereDeControle(Cookie.Name + Cookie.Value))
        return;
    FCookies.removeIf([&Cookie](const TCookie& c) {
        return c.Name == Cookie.Name && c.Domain == Cookie.Domain && c.Path == Cookie.Path;
    });
    if (Cookie.Expirado(QDateTime::currentDateTimeUtc()))
        return;
    FCookies.append(Cookie);
    LimitaLista(FCookies);
}

QString TCookieManager::CookieHeaders(const QUrl& URL) const {
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const bool seguro = URL.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    QStringList textos;
    for (const TCookie& cookie : FCookies) {
        if (CookieAppliesTo(cookie, URL) && !cookie.Expirado(agora) && (seguro || !cookie.Secure))
            textos.append(cookie.ToString());
    }
    return textos.join(QStringLiteral("; "));
}

TCookies TCookieManager::Retira() {
    return std::exchange(FCookies, {});
}

void EscopaCookies(TCookieManager& Store, TCookies& SideList, const QUrl& URL) {
    for (const TCookie& cookie : Store.Retira()) {
        if (CookieAppliesTo(cookie, URL))
            Store.AddServerCookie(cookie, URL);
        else
            SideList.append(CookieReconstruido(cookie));
    }
    SideList.removeIf([&Store](const TCookie& lateral) {
        return std::any_of(Store.Cookies().cbegin(), Store.Cookies().cend(),
                           [&lateral](const TCookie& c) { return c.Name == lateral.Name; });
    });
    TCookies restantes;
    for (const TCookie& cookie : std::as_const(SideList)) {
        if (CookieAppliesTo(cookie, URL))
            Store.AddServerCookie(cookie, URL);
        else
            restantes.append(cookie);
    }
    SideList = restantes;
    LimitaLista(SideList);
}

void GuardaCookiesAlheios(const QStringList& SetCookies, const QUrl& URL, TCookies& SideList) {
    for (const QString& texto : SetCookies) {
        const std::optional<TCookie> cookie = TCookie::Create(texto, URL);
        if (!cookie || CookieAppliesTo(*cookie, URL))
            continue;
        const auto mesmo = std::find_if(SideList.begin(), SideList.end(),
                                        [&cookie](const TCookie& c) { return c.Name == cookie->Name; });
        if (mesmo != SideList.end())
            SideList.erase(mesmo);
        SideList.append(CookieReconstruido(*cookie));
    }
    LimitaLista(SideList);
}
