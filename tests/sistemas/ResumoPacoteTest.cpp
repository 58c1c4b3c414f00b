#include "sistemas/ResumoPacote.h"

#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

TEST(ResumoPacote, Sha256OfTheWholeFileInLowerCase) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("pacotes"));
    suporte::GravaArquivo(pasta + QStringLiteral("/abc"), "abc");
    EXPECT_EQ(ResumoPacote(pasta + QStringLiteral("/abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // Larger than one read block.
    QByteArray grande(3 * 1024 * 1024 + 5, 'x');
    suporte::GravaArquivo(pasta + QStringLiteral("/grande"), grande);
    EXPECT_EQ(ResumoPacote(pasta + QStringLiteral("/grande")),
              QString::fromLatin1(QCryptographicHash::hash(grande, QCryptographicHash::Sha256).toHex()));
    EXPECT_EQ(ResumoPacote(pasta + QStringLiteral("/nenhum")), std::nullopt);
    EXPECT_EQ(ResumoPacote(pasta), std::nullopt); // a folder is no package
}

TEST(FormaDeResumo, SixtyFourHexadecimalDigits) {
    EXPECT_TRUE(FormaDeResumo(QString(64, QLatin1Char('0'))));
    EXPECT_TRUE(
        FormaDeResumo(QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015ad")));
    EXPECT_FALSE(FormaDeResumo(QString(63, QLatin1Char('0'))));
    EXPECT_FALSE(FormaDeResumo(QString(65, QLatin1Char('0'))));
    EXPECT_FALSE(FormaDeResumo(QString(63, QLatin1Char('0')) + QLatin1Char('g')));
    EXPECT_FALSE(FormaDeResumo(QString()));
}
