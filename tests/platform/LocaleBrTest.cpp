#include "platform/LocaleBr.h"

#include <QDate>
#include <QLocale>
#include <cerrno>
#include <gtest/gtest.h>

using namespace plataforma;

TEST(LocaleBr, NumerosEDatasNoFormatoBrasileiro) {
    AplicaLocaleBr();
    const QLocale locale;
    EXPECT_EQ(locale.toString(1234567.5, 'f', 2), QStringLiteral("1.234.567,50"));
    EXPECT_EQ(locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat), QStringLiteral("05/03/2024"));
}

// The install script generates pt_BR.UTF-8, so the C library's Portuguese
// texts are what the user reads.
TEST(LocaleBr, MensagensDoSistemaEmPortugues) {
    EXPECT_EQ(MensagemDoErro(ENOENT), QStringLiteral("Arquivo ou diretório inexistente"));
    EXPECT_EQ(MensagemDoErro(EACCES), QStringLiteral("Permissão negada"));
}
