#include "ui/MetricasFonte.h"

#include <QFile>
#include <QRawFont>
#include <QtEndian>
#include <gtest/gtest.h>
#include <vector>

namespace {

template <typename T> void Grava(QByteArray& Fonte, qsizetype Posicao, T Valor) {
    qToBigEndian<T>(Valor, Fonte.data() + Posicao);
}

// A TrueType file of the three tables that are read, laid out as Wine's
// Tahoma has them: 2048 units per em, winAscent 2049, winDescent 423,
// USE_TYPO_METRICS set and every strike's line metrics 9 and -2.
constexpr qsizetype Head = 12 + 3 * 16;
constexpr qsizetype Os2 = Head + 54;
constexpr qsizetype Eblc = Os2 + 96;

QByteArray FonteComEstampas(const std::vector<int>& Pixels) {
    QByteArray fonte(Eblc + 8 + 48 * qsizetype(Pixels.size()), '\0');
    Grava<quint32>(fonte, 0, 0x00010000);
    Grava<quint16>(fonte, 4, 3);
    const struct {
        const char* etiqueta;
        qsizetype inicio;
        qsizetype tamanho;
    } tabelas[] = {{"head", Head, 54}, {"OS/2", Os2, 96}, {"EBLC", Eblc, fonte.size() - Eblc}};
    for (qsizetype i = 0; i < 3; ++i) {
        fonte.replace(12 + 16 * i, 4, tabelas[i].etiqueta, 4);
        Grava<quint32>(fonte, 12 + 16 * i + 8, quint32(tabelas[i].inicio));
        Grava<quint32>(fonte, 12 + 16 * i + 12, quint32(tabelas[i].tamanho));
    }
    Grava<quint16>(fonte, Head + 18, 2048);
    Grava<quint16>(fonte, Os2 + 62, 0xc0);
    Grava<quint16>(fonte, Os2 + 74, 2049);
    Grava<quint16>(fonte, Os2 + 76, 423);
    Grava<quint32>(fonte, Eblc, 0x00020000);
    Grava<quint32>(fonte, Eblc + 4, quint32(Pixels.size()));
    for (qsizetype i = 0; i < qsizetype(Pixels.size()); ++i) {
        fonte[Eblc + 8 + 48 * i + 16] = 9;
        fonte[Eblc + 8 + 48 * i + 17] = -2;
        fonte[Eblc + 8 + 48 * i + 45] = char(Pixels[std::size_t(i)]);
    }
    return fonte;
}

} // namespace

TEST(MetricasDoWindows, StrikesTakeWindowsAscentAndDescentAndTypoMetricsAreOff) {
    const QByteArray original = FonteComEstampas({8, 11, 16});
    const QByteArray fonte = MetricasDoWindows(original);
    ASSERT_EQ(fonte.size(), original.size());
    EXPECT_EQ(qFromBigEndian<quint16>(fonte.constData() + Os2 + 62), 0x40);
    // 2049 and 423 units of 2048 at 8, 11 and 16 pixels, rounded as Windows rounds.
    const int esperados[][2] = {{8, -2}, {11, -2}, {16, -3}};
    QByteArray resto = fonte;
    for (int i = 0; i < 3; ++i) {
        const qsizetype estampa = Eblc + 8 + 48 * i;
        EXPECT_EQ(fonte[estampa + 16], esperados[i][0]) << "strike " << i;
        EXPECT_EQ(fonte[estampa + 17], esperados[i][1]) << "strike " << i;
        resto[estampa + 16] = original[estampa + 16];
        resto[estampa + 17] = original[estampa + 17];
    }
    resto[Os2 + 63] = original[Os2 + 63];
    EXPECT_EQ(resto, original) << "nothing else changes";
}

TEST(MetricasDoWindows, WhatIsNoWholeFontComesBackAsItCame) {
    const QByteArray inteira = FonteComEstampas({11});
    QByteArray os2ForaDoArquivo = inteira;
    Grava<quint32>(os2ForaDoArquivo, 12 + 16 + 8, quint32(inteira.size() - 40));
    QByteArray os2Curta = inteira;
    Grava<quint32>(os2Curta, 12 + 16 + 12, 70);
    QByteArray semUnidades = inteira;
    Grava<quint16>(semUnidades, Head + 18, 0);
    QByteArray diretorioMaior = inteira.left(12 + 16);
    const QByteArray casos[] = {
        {}, inteira.left(11), diretorioMaior, os2ForaDoArquivo, os2Curta, semUnidades,
    };
    for (const QByteArray& caso : casos) {
        EXPECT_EQ(MetricasDoWindows(caso), caso) << caso.size() << " bytes";
    }
}

TEST(MetricasDoWindows, StrikesBeyondTheTableAreLeftAlone) {
    // The table claims five strikes and holds two.
    QByteArray fonte = FonteComEstampas({11, 12});
    Grava<quint32>(fonte, Eblc + 4, 5);
    const QByteArray resultado = MetricasDoWindows(fonte);
    ASSERT_EQ(resultado.size(), fonte.size());
    EXPECT_EQ(resultado[Eblc + 8 + 16], 11);
    EXPECT_EQ(resultado[Eblc + 8 + 48 + 16], 12);
}

TEST(MetricasDoWindows, WinesTahomaDrawsElevenPixelsWithWindowsLineHeight) {
    QFile arquivo(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    if (!arquivo.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-wine is not installed";
    const QByteArray dados = arquivo.readAll();
    const QRawFont antes(dados, 11);
    const QRawFont depois(MetricasDoWindows(dados), 11);
    ASSERT_TRUE(depois.isValid());
    EXPECT_EQ(antes.ascent(), 9) << "the strike this test is about";
    EXPECT_EQ(depois.ascent(), 11);
    EXPECT_EQ(depois.descent(), 2);
    EXPECT_EQ(depois.averageCharWidth(), antes.averageCharWidth());
}
