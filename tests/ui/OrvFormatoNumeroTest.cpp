/*
 * Checks the number-formatting helpers against a Brazilian locale: fixed, grouped, currency,
 * general and exponential output, Delphi-style format figures, currency parsing into integer
 * units, lenient real parsing, and integer text in other bases. Each test walks a table of inputs
 * and expected strings or values. The tables pin down the rounding, the overflow limits and the
 * empty or malformed inputs. The helpers take the locale as an explicit argument, so no global
 * setup is needed.
 */
#include "ui/OrvFormatoNumero.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// One pt-BR format shared by every test: comma decimals, dot thousands, the "R$" symbol.
const TFormatoLocal Br = TFormatoLocal::De(QLocale(QLocale::Portuguese, QLocale::Brazil));

// Converts to std::string so gtest prints readable text when a comparison fails.
std::string S(const QString& t) {
    return t.toStdString();
}

// Negative results that round to zero lose their sign. Digits past 18 decimals are not written.
// General format switches to exponent form below 1E-5 and for large magnitudes. Exponential
// precision counts significant digits, with a signed three-digit exponent.
TEST(FormatoNumero, FormasDoValor) {
    struct {
        QString Obtido;
        const char* Esperado;
    } const Casos[] = {
        {FormataFixo(2.675L, 2, Br), "2,68"}, // a decimal tie of the written digits goes up
        {FormataFixo(-0.004L, 2, Br), "0,00"},
        {FormataFixo(0.005L, 2, Br), "0,01"},
        {FormataFixo(999.999L, 2, Br), "1000,00"},
        {FormataFixo(1.5L, 40, Br), "1,500000000000000000"},
        {FormataNumero(1234567.5L, 1, Br), "1.234.567,5"},
        {FormataNumero(-123.0L, 0, Br), "-123"},
        {FormataMoeda(1234.5L, 2, Br), "R$ 1.234,50"},
        {FormataMoeda(-0.5L, 2, Br), "R$ -0,50"},
        {FormataGeral(1234.5L, 15, Br), "1234,5"},
        {FormataGeral(0.00001L, 15, Br), "0,00001"},
        {FormataGeral(0.000001L, 15, Br), "1E-6"},
        {FormataGeral(1e20L, 15, Br), "1E20"},
        {FormataGeral(-1.25e20L, 15, Br), "-1,25E20"},
        {FormataGeral(0.1L + 0.2L, 15, Br), "0,3"},
        {FormataExponencial(1234.5L, 4, Br), "1,235E+003"},
        {FormataExponencial(-0.00015L, 2, Br), "-1,5E-004"},
        {FormataExponencial(0, 3, Br), "0,00E+000"},
    };
    for (const auto& c : Casos)
        EXPECT_EQ(S(c.Obtido), c.Esperado);
}

// Sections split by ';' are used for positive, negative and zero values, and quoted text is copied
// literally. An empty figure falls back to general output, so 2.5 gives "2,5".
TEST(FormatoNumero, Figuras) {
    struct {
        const char* Figura;
        long double Valor;
        const char* Esperado;
    } const Casos[] = {
        {"#,##0.00", 1234.5L, "1.234,50"},
        {"#,##0.00", -0.001L, "0,00"},
        {"#,##0.00", -7, "-7,00"},
        {"0.##", 2.5L, "2,5"},
        {"#.##", 0.5L, ",5"},
        {"000", 7, "007"},
        {"0.00;(0.00)", -3, "(3,00)"},
        {"0;-0;'zero'", 0, "zero"},
        {"'R$' #,##0", 12345, "R$ 12.345"},
        {"", 2.5L, "2,5"},
    };
    for (const auto& c : Casos)
        EXPECT_EQ(S(FormatFloat(QString::fromUtf8(c.Figura), c.Valor, Br)), c.Esperado) << c.Figura;
}

TEST(FormatoNumero, LeituraDeMoeda) {
    struct {
        const char* Texto;
        // nullopt means the text was refused, either unreadable or beyond the qint64 range.
        std::optional<qint64> Unidades;
    } const Casos[] = {
        {"R$ 1.234,56", 12345600},
        {"R$ -1.234,56", -12345600},
        {"-R$ 1,5", -15000},
        {"(R$ 2,00)", -20000},
        {"1,23455", 12346},
        {"1,23445", 12344},
        {"1,234451", 12345},
        {"7", 70000},
        {"", std::nullopt},
        {",", std::nullopt},
        {"1,2,3", std::nullopt},
        {"abc", std::nullopt},
        {"--1", std::nullopt},
        {"922337203685477,5807", std::numeric_limits<qint64>::max()},
        {"922337203685478", std::nullopt},
    };
    for (const auto& c : Casos)
        EXPECT_EQ(TextoParaMoeda(QString::fromUtf8(c.Texto), Br), c.Unidades) << c.Texto;
    // The output has no currency symbol or grouping, and trailing zero decimals are dropped.
    EXPECT_EQ(S(CurrToStr(-12345600, Br)), "-1234,56");
    // The most negative qint64, whose magnitude has no positive counterpart, must still print.
    EXPECT_EQ(S(CurrToStr(std::numeric_limits<qint64>::min(), Br)), "-922337203685477,5808");
}

// Anything unreadable, a misplaced sign or an out-of-range exponent yields 0 rather than an error.
// A trailing comma is accepted.
TEST(FormatoNumero, LeituraLeniente) {
    struct {
        const char* Texto;
        long double Valor;
    } const Casos[] = {
        {"1.234,5", 1234.5L}, {"R$ -2,5", -2.5L}, {"2.5", 2.5L}, {"7-", 0},      {"-", 0}, {"3,", 3},
        {"1e3", 1000},        {"1E", 0},          {"abc", 0},    {"1e99999", 0},
    };
    for (const auto& c : Casos)
        EXPECT_EQ(LeRealLeniente(QString::fromUtf8(c.Texto), Br), c.Valor) << c.Texto;
}

TEST(FormatoNumero, InteirosEmBase) {
    EXPECT_EQ(TextToIntBase(QStringLiteral("ff"), 16), 255);
    EXPECT_EQ(TextToIntBase(QStringLiteral("101"), 2), 5);
    // Empty text reads as 0.
    EXPECT_EQ(TextToIntBase(QString(), 8), 0);
    EXPECT_EQ(S(IntToTextBase(255, 16)), "FF");
    // Negative values print as their 32-bit two's-complement pattern.
    EXPECT_EQ(S(IntToTextBase(-1, 16)), "FFFFFFFF");
    EXPECT_EQ(S(IntToTextBase(0, 2)), "0");
    EXPECT_EQ(TextoParaInt64(QStringLiteral("+42")), 42);
    // One past the qint64 maximum is refused.
    EXPECT_EQ(TextoParaInt64(QStringLiteral("9223372036854775808")), std::nullopt);
    EXPECT_EQ(TextoParaInt64(QStringLiteral("4,2")), std::nullopt);
}

} // namespace
