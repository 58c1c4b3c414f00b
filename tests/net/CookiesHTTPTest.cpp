// Reading of "Set-Cookie" values, the scope of a cookie and the side list
// that holds cookies back while they do not apply.
#include "net/CookiesHTTP.h"

#include <gtest/gtest.h>

namespace {

const QUrl Pagina(QStringLiteral("https://www.orvanta.com.br/area/pagina.asp"));

TCookie Cookie(const QString& Nome, const QString& Dominio, const QString& Caminho) {
    TCookie c;
    c.Name = Nome;
    c.Value = QStringLiteral("v");
    c.Domain = Dominio;
    c.Path = Caminho;
    return c;
}

QStringList Nomes(const TCookies& Lista) {
    QStringList nomes;
    for (const TCookie& c : Lista)
        nomes.append(c.Name + QLatin1Char('@') + c.Path);
    return nomes;
}

} // namespace

TEST(CookiesHTTP, LeituraDoSetCookie) {
    struct Caso {
        QString Texto;
        bool Aceito;
        QString Dominio;
        QString Caminho;
    };
    const QString longo = QStringLiteral("x=") + QString(MaxBytesCookie, QLatin1Char('a'));
    const std::vector<Caso> casos = {
        {QStringLiteral("sessao=abc"), true, QStringLiteral(".www.orvanta.com.br"), QStringLiteral("/area")},
        {QStringLiteral("sessao=abc; Domain=orvanta.com.br; Path=/"), true, QStringLiteral(".orvanta.com.br"),
         QStringLiteral("/")},
        {QStringLiteral("sessao=abc; Domain=.ORVANTA.com.br"), true, QStringLiteral(".orvanta.com.br"),
         QStringLiteral("/area")},
        // A path that does not start with "/" is no path: the default holds.
        {QStringLiteral("s=1; Path=relativo"), true, QStringLiteral(".www.orvanta.com.br"),
         QStringLiteral("/area")},
        // Another site, a neighbour whose name only ends the same, a public
        // suffix of a different site: refused.
        {QStringLiteral("s=1; Domain=exemplo.com.br"), false, {}, {}},
        {QStringLiteral("s=1; Domain=anta.com.br"), false, {}, {}},
        {QStringLiteral("s=1; Domain=sub.www.orvanta.com.br"), false, {}, {}},
        // Public suffixes: a cookie for them would reach every site below.
        {QStringLiteral("s=1; Domain=com.br"), false, {}, {}},
        {QStringLiteral("s=1; Domain=.br"), false, {}, {}},
        // Control characters would be sent back raw in a "Cookie" header.
        {QStringLiteral("s=a\rX-Injetado: 1"), false, {}, {}},
        {QStringLiteral("s=a\nb"), false, {}, {}},
        {QStringLiteral("s=a") + QChar(0x01), false, {}, {}},
        {QStringLiteral("s=a") + QChar(0x7f), false, {}, {}},
        {QStringLiteral("s\r=1"), false, {}, {}},
        {QStringLiteral("s=1; Path=/a\rb"), false, {}, {}},
        {QStringLiteral("s=a\tb"), true, QStringLiteral(".www.orvanta.com.br"), QStringLiteral("/area")},
        {QStringLiteral("sem-igual"), false, {}, {}},
        {QStringLiteral("=sem-nome"), false, {}, {}},
        {longo, false, {}, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Texto.left(60).toStdString());
        const std::optional<TCookie> cookie = TCookie::Create(caso.Texto, Pagina);
        ASSERT_EQ(cookie.has_value(), caso.Aceito);
        if (cookie) {
            EXPECT_EQ(cookie->Domain, caso.Dominio);
            EXPECT_EQ(cookie->Path, caso.Caminho);
        }
    }
}

// A server reached by its address has no domains above it: the trailing
// labels of an address name nobody's site.
TEST(CookiesHTTP, ServidorPorEnderecoSoDefineParaSiMesmo) {
    const struct {
        QString Url;
        QString Texto;
        bool Aceito;
    } casos[] = {
        {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("s=1"), true},
        {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("s=1; Domain=127.0.0.1"), true},
        {QStringLiteral("http://127.0.0.1/a"), QStringLiteral("s=1; Domain=0.0.1"), false},
        {QStringLiteral("http://192.168.10.20/a"), QStringLiteral("s=1; Domain=10.20"), false},
        {QStringLiteral("http://[fe80::1:2]/a"), QStringLiteral("s=1; Domain=1:2"), false},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TCookie::Create(caso.Texto, QUrl(caso.Url)).has_value(), caso.Aceito)
            << caso.Url.toStdString() << " " << caso.Texto.toStdString();
    }
}

TEST(CookiesHTTP, ValidadePorExpiresEMaxAge) {
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(TCookie::Create(QStringLiteral("a=1; Max-Age=0"), Pagina)->Expirado(agora.addSecs(1)));
    EXPECT_FALSE(TCookie::Create(QStringLiteral("a=1; Max-Age=3600"), Pagina)->Expirado(agora));
    // A huge Max-Age is no overflow into the past.
    EXPECT_FALSE(TCookie::Create(QStringLiteral("a=1; Max-Age=99999999999999999"), Pagina)->Expirado(agora));
    EXPECT_TRUE(TCookie::Create(QStringLiteral("a=1; Expires=Wed, 21 Oct 2015 07:28:00 GMT"), Pagina)
                    ->Expirado(agora));
    EXPECT_TRUE(TCookie::Create(QStringLiteral("a=1; Expires=Sunday, 06-Nov-94 08:49:37 GMT"), Pagina)
                    ->Expirado(agora));
    EXPECT_FALSE(TCookie::Create(QStringLiteral("a=1; Expires=quando der"), Pagina)->Expirado(agora));

    TCookieManager loja;
    loja.AddServerCookie(QStringLiteral("a=1"), Pagina);
    loja.AddServerCookie(QStringLiteral("b=2"), Pagina);
    loja.AddServerCookie(QStringLiteral("a=1; Max-Age=0"), Pagina);
    EXPECT_EQ(loja.CookieHeaders(Pagina), QStringLiteral("b=2"));
}

TEST(CookiesHTTP, CookieAppliesToComparaDominioECaminho) {
    struct Caso {
        TCookie Cookie;
        QString Url;
        bool Aplica;
    };
    const std::vector<Caso> casos = {
        {Cookie("a", ".orvanta.com.br", "/"), QStringLiteral("http://www.orvanta.com.br/x"), true},
        {Cookie("a", ".orvanta.com.br", "/"), QStringLiteral("http://orvanta.com.br/x"), true},
        {Cookie("a", ".orvanta.com.br", "/"), QStringLiteral("http://naoorvanta.com.br/x"), false},
        {Cookie("a", ".orvanta.com.br", "/area"), QStringLiteral("http://orvanta.com.br/area/x"), true},
        {Cookie("a", ".orvanta.com.br", "/area"), QStringLiteral("http://orvanta.com.br/Area/x"), false},
        {Cookie("a", ".orvanta.com.br", "/area"), QStringLiteral("http://orvanta.com.br/"), false},
        // A path covers itself and what lies below it, never a longer name.
        {Cookie("a", ".orvanta.com.br", "/adm"), QStringLiteral("http://orvanta.com.br/administrador"),
         false},
        {Cookie("a", ".orvanta.com.br", "/adm"), QStringLiteral("http://orvanta.com.br/adm"), true},
        {Cookie("a", ".orvanta.com.br", "/adm"), QStringLiteral("http://orvanta.com.br/adm/painel"), true},
        {Cookie("a", ".orvanta.com.br", "/adm/"), QStringLiteral("http://orvanta.com.br/adm/painel"), true},
        {Cookie("a", ".orvanta.com.br", "/adm/"), QStringLiteral("http://orvanta.com.br/adm"), false},
        {Cookie("a", "", ""), QStringLiteral("http://qualquer/"), true},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Url.toStdString() + " " + caso.Cookie.Path.toStdString());
        EXPECT_EQ(CookieAppliesTo(caso.Cookie, QUrl(caso.Url)), caso.Aplica);
    }
}

TEST(CookiesHTTP, ListaLateralGuardaEDevolveOsCookiesConformeOEndereco) {
    const QUrl raiz(QStringLiteral("http://orvanta.com.br/"));
    const QUrl area(QStringLiteral("http://orvanta.com.br/area/x"));
    TCookieManager loja;
    TCookies lateral;
    // An answer from the root sets a cookie for "/area/": held back (its
    // last "/" dropped), while the root's own cookie stays.
    GuardaCookiesAlheios({QStringLiteral("a=1; Path=/area/"), QStringLiteral("r=2")}, raiz, lateral);
    EXPECT_EQ(Nomes(lateral), QStringList{QStringLiteral("a@/area")});
    loja.AddServerCookie(QStringLiteral("r=2"), raiz);

    EscopaCookies(loja, lateral, area);
    EXPECT_EQ(Nomes(loja.Cookies()), (QStringList{QStringLiteral("r@/"), QStringLiteral("a@/area")}));
    EXPECT_TRUE(lateral.isEmpty());

    EscopaCookies(loja, lateral, raiz);
    EXPECT_EQ(Nomes(loja.Cookies()), QStringList{QStringLiteral("r@/")});
    EXPECT_EQ(Nomes(lateral), QStringList{QStringLiteral("a@/area")});

    // A newer cookie of the same name replaces the held one.
    GuardaCookiesAlheios({QStringLiteral("a=3; Path=/outra")}, raiz, lateral);
    EXPECT_EQ(Nomes(lateral), QStringList{QStringLiteral("a@/outra")});
    // A name now in the store drops its held entry.
    loja.AddServerCookie(QStringLiteral("a=4"), raiz);
    EscopaCookies(loja, lateral, raiz);
    EXPECT_TRUE(lateral.isEmpty());
}

TEST(CookiesHTTP, ServidorNaoEncheAMemoriaComCookies) {
    TCookieManager loja;
    TCookies lateral;
    QStringList muitos;
    for (int i = 0; i < 5000; ++i) {
        loja.AddServerCookie(QStringLiteral("c%1=1").arg(i), Pagina);
        muitos.append(QStringLiteral("l%1=1; Path=/longe").arg(i));
    }
    GuardaCookiesAlheios(muitos, Pagina, lateral);
    EXPECT_EQ(loja.Cookies().size(), MaxCookies);
    EXPECT_EQ(lateral.size(), MaxCookies);
    // The newest are kept.
    EXPECT_EQ(loja.Cookies().back().Name, QStringLiteral("c4999"));
}
