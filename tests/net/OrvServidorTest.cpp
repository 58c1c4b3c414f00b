/*
 * Tests for the update-server address builders and the daily access token, driven through the
 * settings registry key. The tests share that key and nothing resets it between tests, so file
 * order matters. The loop at 28 ends by writing a blank server, so later tests see the default
 * base. The test at 63 needs no access key to have been stored before it runs.
 */
#include "net/OrvServidor.h"

#include "util/ConfiguracaoRenovex.h"
#include "util/OrvRegistry.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

// A failing ASSERT_TRUE here returns only from this helper, so the calling test goes on without
// the value written.
void GravaConfiguracao(const QString& nome, const QString& valor) {
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true));
    registro.WriteString(nome, valor);
}

} // namespace

TEST(OrvServidor, AddressesStartWithTheMakersServerByDefault) {
    // File downloads go under arquivos/win32, while libraries go under win32/dlls.
    EXPECT_EQ(OrvServidor::URLVersoes(), QStringLiteral("https://atualizacao.orvanta.com.br/versoes.asp"));
    EXPECT_EQ(OrvServidor::URLArquivo(QStringLiteral("AT-KTR.EXE")),
              QStringLiteral("https://atualizacao.orvanta.com.br/arquivos/win32/AT-KTR.EXE"));
    EXPECT_EQ(OrvServidor::URLBiblioteca(QStringLiteral("libxml2.zip")),
              QStringLiteral("https://atualizacao.orvanta.com.br/win32/dlls/libxml2.zip"));
}

TEST(OrvServidor, ConfiguredServerReplacesTheBaseOfEveryAddress) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080")},
        {QStringLiteral("  http://127.0.0.1:8080//  "), QStringLiteral("http://127.0.0.1:8080")},
        {QStringLiteral("   "), QStringLiteral("https://atualizacao.orvanta.com.br")},
    };
    for (const auto& [configurado, base] : casos) {
        GravaConfiguracao(QStringLiteral("Servidor"), configurado);
        EXPECT_EQ(OrvServidor::URLVersoes(), base + QStringLiteral("/versoes.asp"))
            << configurado.toStdString();
        // No access key is stored yet, so the app parameter stays empty.
        EXPECT_EQ(OrvServidor::URLDownload(QStringLiteral("KTR"), 1, QDate(2024, 5, 17)),
                  base + QStringLiteral("/download.asp?tipo=windows&sistema=KTR&app="));
    }
}

// The expected tokens were computed with `openssl dgst -sha256 -hmac segredo`
// over "20240517:1", "20240518:1" and "20240517:12".
TEST(OrvServidor, AccessTokenIsTheHmacOfDayAndCompany) {
    const QByteArray chave("segredo");
    const struct {
        QDate dia;
        int empresa;
        const char* token;
    } casos[] = {
        {QDate(2024, 5, 17), 1, "33b487adfd79eca983a57a91bbbd2517e8f95155564ffdeae20d0573cf86d318"},
        {QDate(2024, 5, 18), 1, "67268191fba5ae76d673d581c539e60b96eaa92f96df2a695b6903b6b2a7cacb"},
        {QDate(2024, 5, 17), 12, "0f0610eb46a2b7f631771a6dd33a2a151133218c456f94f053c2df6f153b91b7"},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(TokenAcesso(caso.dia, caso.empresa, chave), QString::fromLatin1(caso.token));
    }
    // An empty key or a null date yields an empty token rather than a hash.
    EXPECT_EQ(TokenAcesso(QDate(2024, 5, 17), 1, QByteArray()), QString());
    EXPECT_EQ(TokenAcesso(QDate(), 1, chave), QString());
}

TEST(OrvServidor, DownloadAddressCarriesTheTokenOfTheKeyInTheSettings) {
    EXPECT_EQ(ConfiguracaoRenovex::ChaveAcesso(), QByteArray());
    GravaConfiguracao(QStringLiteral("ChaveAcesso"), QStringLiteral("segredo"));
    EXPECT_EQ(ConfiguracaoRenovex::ChaveAcesso(), QByteArray("segredo"));
    // With key "segredo", 2024-05-17 and company 1, the app value is the first token in the table
    // above.
    EXPECT_EQ(OrvServidor::URLDownload(QStringLiteral("KTR"), 1, QDate(2024, 5, 17)),
              QStringLiteral("https://atualizacao.orvanta.com.br/download.asp?tipo=windows&sistema=KTR&app="
                             "33b487adfd79eca983a57a91bbbd2517e8f95155564ffdeae20d0573cf86d318"));
    // Whatever a caller passes as acronym stays inside its query value.
    EXPECT_TRUE(OrvServidor::URLDownload(QStringLiteral("A&app=x y"), 1, QDate(2024, 5, 17))
                    .contains(QStringLiteral("sistema=A%26app%3Dx%20y&app=33b487")));
}

TEST(OrvServidor, PackageAddressFollowsTheConfiguredServer) {
    // The system enum picks the file name, and the server base is prefixed as usual.
    EXPECT_EQ(URLArquivoSistema(TOrvSistema::Zmtq),
              QStringLiteral("https://atualizacao.orvanta.com.br/arquivos/win32/ORVZMTQ.EXE"));
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true));
    // A single trailing slash is dropped before the path is appended.
    registro.WriteString(QStringLiteral("Servidor"), QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(URLArquivoSistema(TOrvSistema::KTR),
              QStringLiteral("http://127.0.0.1:8080/arquivos/win32/AT-KTR.EXE"));
}
