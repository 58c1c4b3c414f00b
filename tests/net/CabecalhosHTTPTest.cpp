// Splitting of raw header blocks and the bound on what a server may send.
#include "net/CabecalhosHTTP.h"

#include <gtest/gtest.h>

// Of the eleven lines, the request line, the one without a colon and the three whose name is empty
// or blank once trimmed are dropped. The two "Set-Cookie" lines go to the cookie list, whatever
// their case. "X-Lista" and "x-lista" merge into one entry, so three headers are left:
// Content-Type, X-Lista and Location.
TEST(CabecalhosHTTP, ParseRawHeaders) {
    TNetHeaders cabecalhos;
    QStringList cookies;
    ParseRawHeaders("GET /a:b HTTP/1.1\r\n"
                    "Content-Type:  text/plain \r\n"
                    "sem dois pontos\r\n"
                    ":vazio\r\n"
                    " : nome em branco\r\n"
                    "\t\r:\r\n"
                    "Set-Cookie: a=1\r\n"
                    "X-Lista: um\r\n"
                    "set-cookie: b=2; Path=/\r\n"
                    "x-lista: dois\r\n"
                    "Location: http://h:8080/x\r\n",
                    cabecalhos, &cookies);
    ASSERT_EQ(cabecalhos.size(), 3);
    EXPECT_EQ(cabecalhos[0].Name, QStringLiteral("Content-Type"));
    // Blanks around the value are trimmed: "  text/plain " becomes "text/plain".
    EXPECT_EQ(cabecalhos[0].Value, QStringLiteral("text/plain"));
    // Lookup ignores case, and values of repeated names are joined in arrival order with ", ".
    EXPECT_EQ(ValorCabecalho(cabecalhos, QStringLiteral("X-LISTA")), QStringLiteral("um, dois"));
    EXPECT_EQ(ValorCabecalho(cabecalhos, QStringLiteral("location")), QStringLiteral("http://h:8080/x"));
    // Cookie values are kept whole, attributes included, in the order the lines came.
    EXPECT_EQ(cookies, (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2; Path=/")}));

    // Without a cookie list (a request's headers) "Set-Cookie" is a header.
    TNetHeaders pedido;
    ParseRawHeaders("Set-Cookie: a=1\r\n", pedido, nullptr);
    EXPECT_EQ(ValorCabecalho(pedido, QStringLiteral("Set-Cookie")), QStringLiteral("a=1"));
}

// The blank line after "100 Continue" ends that interim answer. The next status line starts the
// block again, so only the 404's reason and its one header are left.
TEST(CabecalhosHTTP, BlocoRecomecaACadaRespostaEFicaLimitado) {
    TBlocoCabecalhos bloco;
    for (const char* linha :
         {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 404 Not Found\r\n", "A: 1\n", "\r\n"})
        ASSERT_TRUE(bloco.Acrescenta(linha));
    EXPECT_TRUE(bloco.Completo());
    EXPECT_EQ(bloco.StatusText(), QStringLiteral("Not Found"));
    // A bare LF is read as CR LF.
    EXPECT_EQ(bloco.Texto(), QByteArray("A: 1\r\n"));

    TBlocoCabecalhos enorme;
    ASSERT_TRUE(enorme.Acrescenta("HTTP/1.1 200 OK\r\n"));
    // Each line is 3 + 1000 + 2 = 1005 bytes, so fewer than 70 accepted lines puts the bound below
    // about 70 KB.
    const QByteArray linha = "X: " + QByteArray(1000, 'a') + "\r\n";
    int aceitas = 0;
    while (enorme.Acrescenta(linha))
        ++aceitas;
    EXPECT_LT(aceitas, 70);
    // Once over the bound, what was gathered is dropped rather than kept partly.
    EXPECT_TRUE(enorme.Excedido());
    EXPECT_TRUE(enorme.Texto().isEmpty());
    // Refused for good: a new status line does not start it again.
    EXPECT_FALSE(enorme.Acrescenta("HTTP/1.1 200 OK\r\n"));
}

// A second definition with another case replaces the value but keeps the first spelling of the
// name. Removal reports whether anything matched, so the second removal finds nothing.
TEST(CabecalhosHTTP, DefinirERemoverPeloNomeSemDiferencaDeCaixa) {
    TNetHeaders lista;
    DefineCabecalho(lista, QStringLiteral("User-Agent"), QStringLiteral("a"));
    DefineCabecalho(lista, QStringLiteral("user-agent"), QStringLiteral("b"));
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].Name, QStringLiteral("User-Agent"));
    EXPECT_EQ(lista[0].Value, QStringLiteral("b"));
    EXPECT_TRUE(RemoveCabecalho(lista, QStringLiteral("USER-AGENT")));
    EXPECT_FALSE(RemoveCabecalho(lista, QStringLiteral("User-Agent")));
}
