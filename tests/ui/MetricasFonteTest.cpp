/*
 * Builds a small TrueType file in memory and checks that MetricasDoWindows clears the OS/2 request
 * for typographic metrics and renames both bitmap table tags, changing no other byte, and that
 * anything it cannot read as a whole font comes back as it came.
 */
#include "ui/MetricasFonte.h"

#include <QFile>
#include <QRawFont>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

template <typename T> void Grava(QByteArray& Fonte, qsizetype Posicao, T Valor) {
    qToBigEndian<T>(Valor, Fonte.data() + Posicao);
}

// A TrueType file laid out as Wine's Tahoma: an OS/2 table asking for the
// typographic metrics, then the bitmap tables, whose contents do not matter.
constexpr qsizetype Os2 = 12 + 3 * 16;
// The header takes 12 bytes and each of the three table records 16, so the OS/2 table starts at 60
// and the bitmap tables at 156.
constexpr qsizetype Bitmaps = Os2 + 96;

QByteArray FonteDoWine() {
    // 172 bytes of a filler byte; only the header, the records and one OS/2 field are written over
    // it.
    QByteArray fonte(Bitmaps + 2 * 8, '\x5a');
    Grava<quint32>(fonte, 0, 0x00010000);
    Grava<quint16>(fonte, 4, 3);
    const struct {
        const char* etiqueta;
        qsizetype inicio;
        qsizetype tamanho;
    } tabelas[] = {{"EBDT", Bitmaps, 8}, {"EBLC", Bitmaps + 8, 8}, {"OS/2", Os2, 96}};
    for (qsizetype i = 0; i < 3; ++i) {
        fonte.replace(12 + 16 * i, 4, tabelas[i].etiqueta, 4);
        // Record fields: tag at 0, checksum left as filler, offset at 8, length at 12.
        Grava<quint32>(fonte, 12 + 16 * i + 8, quint32(tabelas[i].inicio));
        Grava<quint32>(fonte, 12 + 16 * i + 12, quint32(tabelas[i].tamanho));
    }
    Grava<quint16>(fonte, Os2 + 62, 0xc0);
    return fonte;
}

} // namespace

TEST(MetricasDoWindows, TypoMetricsOffAndBitmapsOutOfSight) {
    const QByteArray original = FonteDoWine();
    const QByteArray fonte = MetricasDoWindows(original);
    ASSERT_EQ(fonte.size(), original.size());
    EXPECT_EQ(qFromBigEndian<quint16>(fonte.constData() + Os2 + 62), 0x40);
    EXPECT_EQ(fonte.mid(12, 4), "EBDt");
    EXPECT_EQ(fonte.mid(12 + 16, 4), "EBLc");
    QByteArray resto = fonte;
    resto.replace(12, 4, "EBDT").replace(12 + 16, 4, "EBLC");
    // The OS/2 value is big-endian, so only its low byte changes from 0xc0 to 0x40; restoring that
    // byte must give the original back.
    resto[Os2 + 63] = original[Os2 + 63];
    EXPECT_EQ(resto, original) << "nothing else changes";
}

TEST(MetricasDoWindows, WhatIsNoWholeFontComesBackAsItCame) {
    const QByteArray inteira = FonteDoWine();
    QByteArray os2ForaDoArquivo = inteira;
    Grava<quint32>(os2ForaDoArquivo, 12 + 2 * 16 + 8, quint32(inteira.size() - 40));
    QByteArray os2Curta = inteira;
    Grava<quint32>(os2Curta, 12 + 2 * 16 + 12, 70);
    QByteArray muitasTabelas = inteira;
    Grava<quint16>(muitasTabelas, 4, 0xffff);
    muitasTabelas.replace(12 + 2 * 16, 4, "os/2");
    // Nothing, less than a header, a cut inside the OS/2 record, an OS/2 table past the end, one
    // of 70 bytes, and 65535 records with the OS/2 tag in lower case.
    const QByteArray casos[] = {
        {}, inteira.left(11), inteira.left(12 + 2 * 16 + 8), os2ForaDoArquivo, os2Curta, muitasTabelas,
    };
    for (const QByteArray& caso : casos) {
        EXPECT_EQ(MetricasDoWindows(caso), caso) << caso.size() << " bytes";
    }
}

TEST(MetricasDoWindows, WinesTahomaDrawsElevenPixelsWithWindowsLineHeight) {
    QFile arquivo(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    if (!arquivo.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-wine is not installed";
    const QByteArray dados = arquivo.readAll();
    const QRawFont antes(dados, 11);
    const QRawFont depois(MetricasDoWindows(dados), 11);
    ASSERT_TRUE(depois.isValid());
    EXPECT_EQ(qRound(antes.ascent()), 9) << "the bitmap strike this is about";
    // Tahoma 8 on Windows: 11 pixels above the baseline, 2 below, 13 a line.
    EXPECT_EQ(qRound(depois.ascent()), 11);
    EXPECT_EQ(qRound(depois.descent()), 2);
    EXPECT_EQ(qRound(depois.leading()), 0);
    EXPECT_EQ(depois.averageCharWidth(), antes.averageCharWidth());
}
