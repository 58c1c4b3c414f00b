/*
 * Checks that TCertConfig takes its settings from the registry key in Chave, both when it is
 * constructed and through CarregaConfig, and falls back to automatic choices while that key is
 * absent. It also checks that SalvaConfig writes the choices back so that a new instance reads
 * them again, and which TCryptoLib values TCertFuncs accepts.
 */
#include "certs/OrvCertConfig.h"
#include "util/OrvRegistry.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

const QString Chave = QStringLiteral("\\Software\\Orvanta\\Certificados");

} // namespace

// With no key every choice is automatic, logging is off, and the certificate store folder is
// .pki/nssdb under the home directory.
TEST(TCertConfig, WithoutItsKeyEverythingIsAutomatic) {
    TCertConfig config;
    EXPECT_EQ(config.Crypto(), cryAuto);
    EXPECT_EQ(config.Canon(), cnAuto);
    EXPECT_FALSE(config.Log());
    EXPECT_TRUE(config.ExpCert().isEmpty());
    EXPECT_EQ(config.PastaRepositorio(), QDir::homePath() + QStringLiteral("/.pki/nssdb"));

    // A missing key leaves the fields as they are.
    config.SetCrypto(cryCAPI);
    config.CarregaConfig();
    EXPECT_EQ(config.Crypto(), cryCAPI);
}

TEST(TCertConfig, ReadsItsKey) {
    TOrvRegistry registro;
    registro.OpenKey(Chave, true);
    // Stored numbers map onto the enums: CryptoLib 2 reads back as cryCAPI and CanonLib 2 as
    // cnLibXML2.
    registro.WriteInteger(QStringLiteral("CryptoLib"), 2);
    registro.WriteInteger(QStringLiteral("CanonLib"), 2);
    registro.WriteBool(QStringLiteral("Log"), true);
    registro.WriteString(QStringLiteral("PastaNSS"), QStringLiteral("/srv/certificados"));

    const TCertConfig config;
    EXPECT_EQ(config.Crypto(), cryCAPI);
    EXPECT_EQ(config.Canon(), cnLibXML2);
    EXPECT_TRUE(config.Log());
    EXPECT_EQ(config.PastaRepositorio(), QStringLiteral("/srv/certificados"));
}

TEST(TCertConfig, SavedValuesAreReadBack) {
    TCertConfig config;
    config.SetCrypto(cryCNG);
    config.SetCanon(cnOrvanta);
    config.SetLog(true);
    // Here cryCNG and cnOrvanta are each stored as 1.
    config.SalvaConfig();

    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKeyReadOnly(Chave));
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("CryptoLib"), -1), 1);
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("CanonLib"), -1), 1);
    EXPECT_TRUE(registro.ReadBool(QStringLiteral("Log"), false));
    // The user's own database is the default and needs no entry.
    EXPECT_FALSE(registro.ValueExists(QStringLiteral("PastaNSS")));

    const TCertConfig lida;
    EXPECT_EQ(lida.Crypto(), cryCNG);
    EXPECT_EQ(lida.Canon(), cnOrvanta);
    EXPECT_TRUE(lida.Log());
}

TEST(TCertFuncs, CryptoLibraries) {
    // Linux is of the current generation: the newer interface is the default.
    EXPECT_EQ(TCertFuncs::DefCrypto(), cryCNG);
    // Only the three named values are compatible; 3 and -1, cast past the enum, are refused.
    const std::pair<TCryptoLib, bool> casos[] = {
        {cryAuto, true},
        {cryCNG, true},
        {cryCAPI, true},
        {static_cast<TCryptoLib>(3), false},
        {static_cast<TCryptoLib>(-1), false},
    };
    for (const auto& [lib, compativel] : casos)
        EXPECT_EQ(TCertFuncs::IsCryptoCompat(lib), compativel) << lib;
}
