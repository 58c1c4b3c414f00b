// The certificate library on a machine where NSS cannot be loaded: this unit
// runs with a libnss3.so that holds none of NSS's functions found first.
// Programs that link the library still start; whatever needs NSS fails with
// the reason, and what OpenSSL does alone still works.
#include "certs/MensagemDoErro.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"

#include <gtest/gtest.h>

using certs_teste::MensagemDoErro;

namespace {

const QString SemNss = QStringLiteral("libnss3.so could not be loaded");

} // namespace

TEST(SemNss, TheStoreFailsNamingTheMissingLibraryEveryTime) {
    // Asked twice: a failed load is not retried into a crash.
    for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(
            MensagemDoErro([] { TCertificados lista; }),
            QStringLiteral("Erro ao abrir repositório de certificados digitais do Windows.\r\n\r\nErro: ") +
                SemNss);
}

TEST(SemNss, DigestsOfNssFailAndThoseOfOpenSslStillWork) {
    EXPECT_EQ(MensagemDoErro([] {
                  TCertFuncs::CalcHashCNG(nullptr, "abc", sha256, false, QString());
              }).toStdString(),
              (QStringLiteral("PK11_HashBuf: ") + SemNss).toStdString());
    EXPECT_EQ(TCertFuncs::CalcHashCAPI(nullptr, "abc", sha256, false, QString()),
              QByteArray("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
}
