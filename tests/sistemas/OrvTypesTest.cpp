#include "sistemas/OrvTypes.h"

#include <gtest/gtest.h>

TEST(OrvTypes, NameTableOfTheFifteenSystems) {
    const struct {
        TOrvSistema sistema;
        const char16_t* sigla;
        const char16_t* descricao;
        const char16_t* chave;
        const char16_t* executavel;
        const char16_t* pacote;
        bool ignorado;
    } linhas[] = {
        {TOrvSistema::KTR, u"KTR", u"Sistema KTR", u"KTR", u"KTR.EXE", u"AT-KTR.EXE", false},
        {TOrvSistema::BQ, u"BQ", u"Sistema BQ", u"BQ", u"BQ.EXE", u"AT-BQ.EXE", false},
        {TOrvSistema::DW, u"DW", u"Sistema DW", u"DW", u"DW.EXE", u"AT-DW.EXE", false},
        {TOrvSistema::GX, u"GX", u"Sistema GX", u"GX", u"GX.EXE", u"AT-GX.EXE", false},
        {TOrvSistema::HZ, u"HZ", u"Sistema HZ", u"HZ", u"HZ.EXE", u"AT-HZ.EXE", false},
        {TOrvSistema::JVM, u"JVM", u"Sistema JVM", u"JVM", u"JVM.EXE", u"AT-JVM.EXE", false},
        {TOrvSistema::NQT, u"NQT", u"Sistema NQT", u"NQT", u"NQT.EXE", u"AT-NQT.EXE", false},
        {TOrvSistema::PWRK, u"PWRK", u"Sistema PWRK", u"PWRK", u"PWRK.EXE", u"AT-PWRK.EXE", true},
        {TOrvSistema::RY, u"RY", u"Sistema RY", u"RY", u"RY.EXE", u"AT-RY.EXE", true},
        {TOrvSistema::TKLM, u"TKLM", u"Sistema TKLM", u"TKLM", u"TKLM.EXE", u"AT-TKLM.EXE", false},
        {TOrvSistema::UVB, u"UVB", u"Sistema UVB", u"UVB", u"UVB.EXE", u"AT-UVB.EXE", true},
        {TOrvSistema::WDG, u"WDG", u"Sistema WDG", u"WDG", u"WDG.EXE", u"AT-WDG.EXE", false},
        {TOrvSistema::Zmtq, u"Zmtq", u"Emissor Zmtq Orvanta", u"OrvZmtq", u"OrvZmtq.EXE", u"ORVZMTQ.EXE",
         true},
        {TOrvSistema::Yndora, u"Yndo", u"Sistema Yndo Orvanta", u"Yndo", u"Yndo.EXE", u"AT-Yndo.EXE", true},
        {TOrvSistema::LNC, u"LNC", u"Sistema LNC", u"LNC", u"LNC.EXE", u"AT-LNC.EXE", false},
    };
    ASSERT_EQ(std::size(linhas), TodosSistemas.size());
    for (std::size_t i = 0; i < std::size(linhas); ++i) {
        const auto& linha = linhas[i];
        const QString sigla = QString::fromUtf16(linha.sigla);
        EXPECT_EQ(TodosSistemas[i], linha.sistema);
        EXPECT_EQ(Sigla(linha.sistema), sigla);
        EXPECT_EQ(Descricao(linha.sistema), QString::fromUtf16(linha.descricao));
        EXPECT_EQ(ChaveSistema(linha.sistema), QString::fromUtf16(linha.chave)) << sigla.toStdString();
        EXPECT_EQ(ExecutavelSistema(linha.sistema), QString::fromUtf16(linha.executavel))
            << sigla.toStdString();
        EXPECT_EQ(PacoteSistema(linha.sistema), QString::fromUtf16(linha.pacote)) << sigla.toStdString();
        EXPECT_EQ(SistemaIgnorado(linha.sistema), linha.ignorado) << sigla.toStdString();
        EXPECT_EQ(SistemaDaSigla(sigla), linha.sistema);
        EXPECT_EQ(NumeroSistema(sigla), static_cast<int>(i) + 1);
    }
}

// Acronyms compare exactly: any other text gives Yndora and no number.
TEST(OrvTypes, TextThatIsNoAcronym) {
    for (const QString& texto : {QStringLiteral("XYZ"), QStringLiteral("zmtq"), QStringLiteral("ktr"),
                                 QStringLiteral(" KTR"), QStringLiteral("Yndora"), QString()}) {
        EXPECT_EQ(SistemaDaSigla(texto), TOrvSistema::Yndora) << texto.toStdString();
        EXPECT_EQ(NumeroSistema(texto), -1) << texto.toStdString();
    }
}
