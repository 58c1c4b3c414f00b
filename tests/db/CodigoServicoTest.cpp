/*
 * Tests CodigoServico, which turns a month and a key into a six-digit code, and ChaveServico,
 * which reads that key from the current user's registry.
 */
#include "db/CodigoServico.h"

#include "platform/RegistryStore.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

TEST(CodigoServico, SeisAlgarismosDeZeroAOitoPorMesEChave) {
    struct Caso {
        QDate dia;
        QByteArray chave;
        QString codigo;
    };
    // Values a support tool computes independently: HMAC-SHA256 of "AAAAMM",
    // bytes from 252 on skipped, each other byte modulo 9.
    const Caso casos[] = {
        {QDate(2026, 12, 1), "chave-suporte", QStringLiteral("057251")},
        {QDate(2026, 12, 31), "chave-suporte", QStringLiteral("057251")},
        {QDate(2027, 1, 1), "chave-suporte", QStringLiteral("773488")},
        {QDate(2026, 12, 13), "outra", QStringLiteral("373411")},
        {QDate(2026, 12, 13), QByteArray(), QString()},
        {QDate(), "chave-suporte", QString()},
    };
    // Every day of December 2026 shares one code under the same key, and January 2027 gets
    // another. An empty key or an invalid date yields an empty code.
    for (const Caso& caso : casos) {
        EXPECT_EQ(CodigoServico(caso.dia, caso.chave), caso.codigo) << caso.dia.toString().toStdString();
    }
    const QRegularExpression forma(QStringLiteral("^[0-8]{6}$"));
    // Ten years of months, from February 2020 on, must each give exactly six digits from 0 to 8.
    for (int mes = 1; mes <= 120; ++mes) {
        const QString codigo = CodigoServico(QDate(2020, 1, 1).addMonths(mes), "k");
        EXPECT_TRUE(forma.match(codigo).hasMatch()) << codigo.toStdString();
    }
}

TEST(ChaveServico, LidaDoRegistroOuVazia) {
    // Before anything is written under Software\Orvanta\Config, the key reads as empty.
    EXPECT_TRUE(ChaveServico().isEmpty());
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Config"), QStringLiteral("ChaveServico"),
                    plataforma::ValorRegistro::Texto(QStringLiteral("chave-suporte")));
    EXPECT_EQ(ChaveServico(), QByteArray("chave-suporte"));
}

} // namespace
