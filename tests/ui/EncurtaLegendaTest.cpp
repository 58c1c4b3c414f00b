/*
 * Checks EncurtaLegenda, which sets a label's text to a string shortened to the label's width: a
 * text that fits is kept whole, a long path keeps its head and tail around "..." and fits the
 * width, and a label too narrow for anything gets only some tail of the text.
 */
#include "ui/EncurtaLegenda.h"

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

TEST(EncurtaLegenda, TextoQueCabeFicaInteiro) {
    QLabel legenda;
    legenda.resize(300, 20);
    EncurtaLegenda(&legenda, QStringLiteral("KTR.EXE"));
    EXPECT_EQ(legenda.text(), QStringLiteral("KTR.EXE"));
}

TEST(EncurtaLegenda, CaminhoLongoPerdeOMeio) {
    const QString caminho =
        QStringLiteral("/home/usuario/Orvanta/Sistemas/KTR/Relatórios/Fechamento mensal/arquivo-final.rpt");
    QLabel legenda;
    legenda.resize(200, 20);
    EncurtaLegenda(&legenda, caminho);
    const QString texto = legenda.text();
    const qsizetype meio = texto.indexOf(QStringLiteral("..."));
    ASSERT_GT(meio, 0) << texto.toStdString();
    EXPECT_TRUE(caminho.startsWith(texto.left(meio))) << texto.toStdString();
    EXPECT_TRUE(caminho.endsWith(texto.mid(meio + 3))) << texto.toStdString();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("/home"))) << texto.toStdString();
    EXPECT_TRUE(texto.endsWith(QStringLiteral(".rpt"))) << texto.toStdString();
    EXPECT_LE(QFontMetrics(legenda.font()).horizontalAdvance(texto), legenda.width());
}

TEST(EncurtaLegenda, LegendaEstreitaDemaisTerminaComOFim) {
    QLabel legenda;
    legenda.resize(1, 20);
    EncurtaLegenda(&legenda, QStringLiteral("arquivo.rpt"));
    // endsWith also holds for an empty text, so an empty label passes.
    EXPECT_TRUE(QStringLiteral("arquivo.rpt").endsWith(legenda.text())) << legenda.text().toStdString();
}
