/*
 * Tests the model behind the numeric edit without any widget. Text is the displayed string, with
 * grouping, affixes and trimmed decimals; EditText is the raw string being edited; Value is the
 * number read from it. The tests cover display formats and conversion between them, and min/max
 * limits with their on/off switches. They also cover critical-point colouring and validity,
 * per-format keystroke acceptance, currency sign patterns and unreadable input, which must show
 * zero rather than fail. Every model reads the locale installed once for the suite.
 */
#include "ui/OrvNewNumEditModel.h"

#include "platform/LocaleBr.h"
#include "ui/DecimalRounding.h"

#include <gtest/gtest.h>

namespace {

// The program's start-up as far as numbers go: Brazilian locale, decimal
// rounding. Fields are created afterwards, as the windows are.
class NumEdit : public testing::Test {
protected:
    // Runs once before the first test of any suite derived from NumEdit, so the parameterised
    // suites share the same locale and rounding.
    static void SetUpTestSuite() {
        plataforma::AplicaLocaleBr();
        InstalaDecimalRound();
    }
};

std::string S(const QString& t) {
    return t.toStdString();
}

// A fresh model has an empty edit text, yet its Value is 0.
TEST_F(NumEdit, NovoCampoInteiroVazioAlinhadoADireita) {
    TOrvNewNumEditModel m;
    EXPECT_EQ(m.DisplayFormat(), dfInteger);
    EXPECT_EQ(S(m.CheckChars()), "01234567890");
    EXPECT_EQ(S(m.EditText()), "");
    EXPECT_TRUE(m.Alignment().testFlag(Qt::AlignRight));
    EXPECT_EQ(m.Value(), 0);
}

// The limit is stored but ignored until switched on. Once on, it also clamps text already entered
// and every later input, both in Text and in AsInteger.
TEST_F(NumEdit, MaximoLimitaSoQuandoEstaAtivo) {
    TOrvNewNumEditModel m;
    m.SetMaxValue(65535);
    m.SetEditText(QStringLiteral("70000"));
    EXPECT_EQ(S(m.Text()), "70000");
    m.SetHasMaxValue(true); // turning the limit on applies it at once
    EXPECT_EQ(S(m.EditText()), "65535");
    m.SetEditText(QStringLiteral("70000"));
    EXPECT_EQ(S(m.Text()), "65535");
    EXPECT_EQ(m.AsInteger(), 65535);
}

// Setting a minimum above the maximum raises the maximum to match. A maximum below the minimum
// lowers the minimum.
TEST_F(NumEdit, MinimoEMaximoSeAcompanham) {
    TOrvNewNumEditModel m;
    m.SetMaxValue(10);
    m.SetMinValue(50);
    EXPECT_EQ(m.MaxValue(), 50);
    m.SetMaxValue(-5);
    EXPECT_EQ(m.MinValue(), -5);
}

// With the minimum active, 3 is raised to 10.
TEST_F(NumEdit, MinimoLimitaValoresAbaixo) {
    TOrvNewNumEditModel m;
    m.SetMinValue(10);
    m.SetHasMinValue(true);
    m.SetAsInteger(3);
    EXPECT_EQ(S(m.Text()), "10");
}

// One display case: Mostrado is what Text shows, and EditText is the raw edit string for the same
// value.
struct TCasoExibicao {
    TJvValidateEditDisplayFormat Formato;
    quint32 Casas;
    bool TrimDecimals;
    long double Valor;
    const char* Mostrado;
    const char* EditText;
};

// Gives gtest a readable name for a failing case instead of a byte dump.
void PrintTo(const TCasoExibicao& c, std::ostream* os) {
    *os << "formato " << c.Formato << " " << static_cast<double>(c.Valor) << " -> " << c.Mostrado;
}

class Exibicao : public NumEdit, public testing::WithParamInterface<TCasoExibicao> {};

TEST_P(Exibicao, MostraOValorNoFormato) {
    const TCasoExibicao& c = GetParam();
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(c.Formato);
    m.SetDecimalPlaces(c.Casas);
    m.SetTrimDecimals(c.TrimDecimals);
    m.SetValue(c.Valor);
    EXPECT_EQ(S(m.Text()), c.Mostrado);
    EXPECT_EQ(S(m.EditText()), c.EditText);
}

// TrimDecimals and thousands grouping affect only Text. dfFloatGeneral's places are significant
// digits (1234.5 to 4 gives 1235). dfScientific shows Casas significant digits but keeps 15 in the
// edit text. dfInteger truncates toward zero (-41.9 gives -41). Hex shows -1 as 32 set bits.
INSTANTIATE_TEST_SUITE_P(
    Formatos, Exibicao,
    testing::Values(TCasoExibicao{dfFloat, 2, false, 1.5L, "1,50", "1,50"},
                    TCasoExibicao{dfFloat, 2, true, 1.5L, "1,5", "1,50"},
                    TCasoExibicao{dfFloat, 2, true, 2.0L, "2", "2,00"},
                    TCasoExibicao{dfFloat, 2, false, -1234567.891L, "-1.234.567,89", "-1234567,89"},
                    TCasoExibicao{dfFloatFixed, 3, false, 1234.5L, "1234,500", "1234,500"},
                    TCasoExibicao{dfFloatGeneral, 4, false, 1234.5L, "1235", "1235"},
                    TCasoExibicao{dfFloatGeneral, 4, false, 0.25L, "0,25", "0,25"},
                    TCasoExibicao{dfPercent, 1, false, 12.25L, "12,3%", "12,3"},
                    TCasoExibicao{dfDecimal, 0, false, 0.1L, "0,1", "0,1"},
                    TCasoExibicao{dfScientific, 3, false, 1234.5L, "1,23E+003", "1,23450000000000E+003"},
                    TCasoExibicao{dfScientific, 5, true, -0.015L, "-1,5E-002", "-1,50000000000000E-002"},
                    TCasoExibicao{dfCurrency, 2, false, 1234.5L, "R$ 1.234,50", "1234,50"},
                    TCasoExibicao{dfCurrency, 2, false, -1234.5L, "R$ -1.234,50", "-1234,50"},
                    TCasoExibicao{dfInteger, 0, false, 41.9L, "41", "41"},
                    TCasoExibicao{dfInteger, 0, false, -41.9L, "-41", "-41"},
                    TCasoExibicao{dfHex, 0, false, 255, "FF", "FF"},
                    TCasoExibicao{dfHex, 0, false, -1, "FFFFFFFF", "FFFFFFFF"},
                    TCasoExibicao{dfBinary, 0, false, 5, "101", "101"},
                    TCasoExibicao{dfOctal, 0, false, 64, "100", "100"},
                    TCasoExibicao{dfAlphaNumeric, 0, false, 2.5L, "25", "25"}));

TEST_F(NumEdit, ArredondamentoDecimalMetadeParaPar) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfFloat);
    m.SetDecimalPlaces(2);
    m.SetEditText(QStringLiteral("2,665"));
    EXPECT_EQ(static_cast<double>(m.Value()), 2.66);
    m.SetEditText(QStringLiteral("2,675"));
    EXPECT_EQ(static_cast<double>(m.Value()), 2.68);
    EXPECT_EQ(S(m.Text()), "2,68");
}

// ZeroEmpty hides only a zero in Text; EditText keeps "0" and other values show normally.
TEST_F(NumEdit, ZeroEmptyMostraVazioMasGuardaZero) {
    TOrvNewNumEditModel m;
    m.SetZeroEmpty(true);
    m.SetAsInteger(0);
    EXPECT_EQ(S(m.Text()), "");
    EXPECT_EQ(S(m.EditText()), "0");
    m.SetAsInteger(7);
    EXPECT_EQ(S(m.Text()), "7");
}

// Empty text shows as "0" until AllowEmpty is set.
TEST_F(NumEdit, AllowEmptyMostraVazioParaTextoVazio) {
    TOrvNewNumEditModel m;
    m.SetEditText(QString());
    EXPECT_EQ(S(m.Text()), "0");
    m.SetAllowEmpty(true);
    m.SetEditText(QString());
    EXPECT_EQ(S(m.Text()), "");
}

// SetText strips the prefix and suffix into EditText. Text adds them back and reformats "99,9" to
// two decimals.
TEST_F(NumEdit, PrefixoESufixoEnvolvemONumeroENaoEntramNoValor) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfFloat);
    m.SetDecimalPlaces(2);
    m.SetDisplayPrefix(QStringLiteral("R$ "));
    m.SetDisplaySuffix(QStringLiteral(" un."));
    m.SetValue(1234.5L);
    EXPECT_EQ(S(m.Text()), "R$ 1.234,50 un.");
    EXPECT_EQ(static_cast<double>(m.Value()), 1234.5);
    m.SetText(QStringLiteral("R$ 99,9 un."));
    EXPECT_EQ(S(m.EditText()), "99,9");
    EXPECT_EQ(S(m.Text()), "R$ 99,90 un.");
    // Leaving the field commits what it shows without the affixes.
    m.FocoPerdido();
    EXPECT_EQ(static_cast<double>(m.Value()), 99.9);
}

// A year case: Digitado is the raw input and Ano is the text expected after expansion.
struct TCasoAno {
    const char* Digitado;
    const char* Ano;
};

class AnoDeDoisDigitos : public NumEdit, public testing::WithParamInterface<TCasoAno> {};

// Two digits expand around 50: below 50 gives 20xx and 50 or above gives 19xx, so "0" becomes
// 2000. Four digits and empty text are left as they are.
TEST_P(AnoDeDoisDigitos, ExpandeNaJanelaDe50) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfYear);
    EXPECT_EQ(m.FormatoLocal().TwoDigitYearCenturyWindow, 50);
    m.SetEditText(QString::fromLatin1(GetParam().Digitado));
    EXPECT_EQ(S(m.Text()), GetParam().Ano);
}

INSTANTIATE_TEST_SUITE_P(Anos, AnoDeDoisDigitos,
                         testing::Values(TCasoAno{"30", "2030"}, TCasoAno{"70", "1970"},
                                         TCasoAno{"50", "1950"}, TCasoAno{"49", "2049"},
                                         TCasoAno{"0", "2000"}, TCasoAno{"1999", "1999"}, TCasoAno{"", ""}));

// With an active maximum of 2050, "30" is expected to stay unexpanded. The year format caps input
// at 4 characters, and integer format removes the cap (0).
TEST_F(NumEdit, AnoSemExpansaoComMaximoDentroDaJanela) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfYear);
    EXPECT_EQ(m.MaxLength(), 4);
    m.SetMaxValue(2050);
    m.SetHasMaxValue(true);
    m.SetEditText(QStringLiteral("30"));
    EXPECT_EQ(S(m.Text()), "30");
    m.SetDisplayFormat(dfInteger);
    EXPECT_EQ(m.MaxLength(), 0);
}

struct TCasoTroca {
    TJvValidateEditDisplayFormat De;
    const char* Texto;
    TJvValidateEditDisplayFormat Para;
    const char* Mostrado;
};

class TrocaDeFormato : public NumEdit, public testing::WithParamInterface<TCasoTroca> {};

// The existing text is reread as a value and shown in the new format. Float "12,75" becomes 12 in
// hex ("C"), and hex "1F" becomes 31, shown as currency.
TEST_P(TrocaDeFormato, ConverteOTexto) {
    const TCasoTroca& c = GetParam();
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(c.De);
    m.SetEditText(QString::fromLatin1(c.Texto));
    m.SetDisplayFormat(c.Para);
    EXPECT_EQ(S(m.Text()), c.Mostrado);
}

INSTANTIATE_TEST_SUITE_P(
    Conversoes, TrocaDeFormato,
    testing::Values(TCasoTroca{dfInteger, "255", dfHex, "FF"}, TCasoTroca{dfHex, "FF", dfInteger, "255"},
                    TCasoTroca{dfBinary, "101", dfOctal, "5"}, TCasoTroca{dfOctal, "17", dfBinary, "1111"},
                    TCasoTroca{dfFloat, "12,75", dfHex, "C"}, TCasoTroca{dfHex, "1F", dfCurrency, "R$ 31,00"},
                    TCasoTroca{dfInteger, "12", dfFloat, "12"},
                    TCasoTroca{dfYear, "1999", dfBinary, "11111001111"}));

// The round trip keeps the value 255, and hex stays right-aligned.
TEST_F(NumEdit, IntegerParaHexEDeVolta) {
    TOrvNewNumEditModel m;
    m.SetAsInteger(255);
    m.SetDisplayFormat(dfHex);
    EXPECT_EQ(S(m.Text()), "FF");
    EXPECT_TRUE(m.Alignment().testFlag(Qt::AlignRight));
    m.SetDisplayFormat(dfInteger);
    EXPECT_EQ(S(m.Text()), "255");
}

// The callback fires only when the value actually changes. Repeating "5" does not fire it, SetText
// does, and 500 clamped to 100 counts as a single change.
TEST_F(NumEdit, OnValueChangedUmaVezPorMudanca) {
    TOrvNewNumEditModel m;
    m.SetMaxValue(100);
    m.SetHasMaxValue(true);
    int Vezes = 0;
    m.OnValueChanged = [&] { ++Vezes; };
    m.SetEditText(QStringLiteral("5"));
    EXPECT_EQ(Vezes, 1);
    m.SetEditText(QStringLiteral("5"));
    EXPECT_EQ(Vezes, 1);
    m.SetText(QStringLiteral("6"));
    EXPECT_EQ(Vezes, 2);
    m.SetEditText(QStringLiteral("500")); // limited to 100: still one change
    EXPECT_EQ(Vezes, 3);
    EXPECT_EQ(S(m.EditText()), "100");
}

// Currency units are 1/10000: 12345678 is 1234.5678. EditText keeps all four decimals, while Text
// rounds to the locale's two and groups them.
TEST_F(NumEdit, MoedaComoOLocaleEscreve) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfCurrency);
    EXPECT_EQ(m.DecimalPlaces(), 2u);
    m.SetAsCurrency(12345678);
    EXPECT_EQ(S(m.EditText()), "1234,5678");
    EXPECT_EQ(S(m.Text()), "R$ 1.234,57");
    EXPECT_EQ(m.AsCurrency(), 12345678);
    // An empty amount reads as zero and shows as zero.
    m.SetEditText(QString());
    EXPECT_EQ(m.Value(), 0);
    EXPECT_EQ(m.AsCurrency(), 0);
    EXPECT_EQ(S(m.Text()), "R$ 0,00");
}

// The sign goes after the symbol, as in "R$ -1,00". FocoPerdido reads back the shown text with its
// sign intact.
TEST_F(NumEdit, MoedaNegativaGuardaOSinal) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfCurrency);
    m.SetValue(-1234.5L);
    EXPECT_EQ(S(m.Text()), "R$ -1.234,50");
    m.FocoPerdido();
    EXPECT_EQ(static_cast<double>(m.Value()), -1234.5);
    m.SetText(QStringLiteral("R$ -7,25"));
    EXPECT_EQ(S(m.EditText()), "-7,25");
}

// The range is 10 to 20 with 20 excluded. Values below it turn red, values at or above the maximum
// turn blue, and both are invalid. Values in range keep the configured colour.
TEST_F(NumEdit, PontosCriticosColoremEValidam) {
    TOrvNewNumEditModel m;
    m.SetFontColor(Qt::darkGreen);
    TJvValidateEditCriticalPoints c;
    c.CheckPoints = cpBoth;
    c.MinValue = 10;
    c.MaxValue = 20;
    c.MaxValueIncluded = false;
    m.SetCriticalPoints(c);
    struct {
        int Valor;
        QColor Cor;
        bool Valido;
    } const Casos[] = {{5, Qt::red, false},
                       {10, Qt::darkGreen, true},
                       {15, Qt::darkGreen, true},
                       {20, Qt::blue, false},
                       {25, Qt::blue, false}};
    for (const auto& Caso : Casos) {
        m.SetAsInteger(Caso.Valor);
        EXPECT_EQ(m.FontColor(), Caso.Cor) << Caso.Valor;
        EXPECT_EQ(m.IsValid(), Caso.Valido) << Caso.Valor;
    }
    // Last case leaves 25, which is invalid by range; the OnIsValid hook is asked and its true
    // answer wins.
    bool Perguntou = false;
    m.OnIsValid = [&](bool& Valido) {
        Perguntou = true;
        Valido = true;
    };
    EXPECT_TRUE(m.IsValid());
    EXPECT_TRUE(Perguntou);
}

// The custom figure formats the value, and the quoted " kg" is copied literally.
TEST_F(NumEdit, FormatoPersonalizado) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfCustom);
    m.SetCustomFormat(QStringLiteral("#,##0.00 'kg'"));
    m.SetDecimalPlaces(2);
    m.SetValue(1234.5L);
    EXPECT_EQ(S(m.Text()), "1.234,50 kg");
    // With OnCustomGetValue set, Value comes from the hook, here the edit-text length, instead of
    // normal parsing.
    m.OnCustomGetValue = [](const QString& Texto, long double& Valor) { Valor = Texto.size(); };
    EXPECT_EQ(m.Value(), m.EditText().size());
    // The rounding hook replaces the built-in rounding; after RefreshDisplay, Text reflects both
    // hooks.
    m.OnDecimalRounding = [](double& Arredondado, double Valor) { Arredondado = Valor * 2; };
    m.RefreshDisplay();
    EXPECT_EQ(S(m.Text()), "22,00 kg");
}

// Clear resets to zero written in the current format, or to empty text for the alphabetic format.
TEST_F(NumEdit, ClearDeixaZeroOuVazio) {
    TOrvNewNumEditModel m;
    m.SetAsInteger(42);
    m.Clear();
    EXPECT_EQ(S(m.Text()), "0");
    m.SetDisplayFormat(dfFloat);
    m.SetDecimalPlaces(2);
    m.SetValue(3);
    m.Clear();
    EXPECT_EQ(S(m.Text()), "0,00");
    m.SetDisplayFormat(dfAlphabetic);
    m.SetEditText(QStringLiteral("abc"));
    m.Clear();
    EXPECT_EQ(S(m.Text()), "");
}

// Assign brings over the format, decimal places and the active maximum. b's 12 is clamped to 9 and
// shown with three decimals.
TEST_F(NumEdit, AssignCopiaFormatoELimites) {
    TOrvNewNumEditModel a, b;
    a.SetDisplayFormat(dfFloat);
    a.SetDecimalPlaces(3);
    a.SetMaxValue(9);
    a.SetHasMaxValue(true);
    b.SetEditText(QStringLiteral("12"));
    b.Assign(a);
    EXPECT_EQ(b.DisplayFormat(), dfFloat);
    EXPECT_EQ(b.DecimalPlaces(), 3u);
    EXPECT_EQ(S(b.Text()), "9,000");
}

// A custom character set only takes effect in dfCheckChars; in other formats CheckChars still
// reports the default digits. Changing the set refilters the existing text, so "12" under "xy"
// becomes empty. dfNonCheckChars removes the listed characters instead.
TEST_F(NumEdit, CheckCharsSoNosFormatosDeCaracteres) {
    TOrvNewNumEditModel m;
    m.SetCheckChars(QStringLiteral("xyz"));
    EXPECT_EQ(S(m.CheckChars()), "01234567890");
    m.SetDisplayFormat(dfCheckChars);
    m.SetEditText(QStringLiteral("1x2y"));
    EXPECT_EQ(S(m.EditText()), "12");
    m.SetCheckChars(QStringLiteral("xy"));
    EXPECT_EQ(S(m.EditText()), "");
    m.SetEditText(QStringLiteral("axbyc"));
    EXPECT_EQ(S(m.EditText()), "xy");
    m.SetDisplayFormat(dfNonCheckChars);
    m.SetEditText(QStringLiteral("axbyc"));
    EXPECT_EQ(S(m.EditText()), "abc");
}

// --- Characters ---

struct TCasoChar {
    TJvValidateEditDisplayFormat Formato;
    const char* Contexto;
    char Tecla;
    int Posicao;
    bool Aceito;
};

void PrintTo(const TCasoChar& c, std::ostream* os) {
    *os << "formato " << c.Formato << " '" << c.Contexto << "' + '" << c.Tecla << "' em " << c.Posicao;
}

class AceitaCaractere : public NumEdit, public testing::WithParamInterface<TCasoChar> {};

TEST_P(AceitaCaractere, PorFormato) {
    const TCasoChar& c = GetParam();
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(c.Formato);
    QChar K = QLatin1Char(c.Tecla);
    EXPECT_EQ(m.AcceptsChar(QString::fromLatin1(c.Contexto), K, c.Posicao), c.Aceito);
}

// A sign is accepted only at the front, and a decimal separator only once. In scientific format, E
// needs a digit before it and appears once; a sign may follow it directly, and a comma is allowed
// only before it. An identifier cannot start with a digit. dfNone and dfCustom accept any key, and
// dfBcd refuses digits.
INSTANTIATE_TEST_SUITE_P(
    Formatos, AceitaCaractere,
    testing::Values(TCasoChar{dfAlphabetic, "", 'a', 1, true}, TCasoChar{dfAlphabetic, "", '1', 1, false},
                    TCasoChar{dfAlphaNumeric, "a", '1', 2, true},
                    TCasoChar{dfAlphaNumeric, "a", '-', 2, false}, TCasoChar{dfBinary, "", '1', 1, true},
                    TCasoChar{dfBinary, "", '2', 1, false}, TCasoChar{dfHex, "", 'f', 1, true},
                    TCasoChar{dfHex, "", 'g', 1, false}, TCasoChar{dfOctal, "", '8', 1, false},
                    TCasoChar{dfYear, "19", '9', 3, true}, TCasoChar{dfInteger, "", '-', 1, true},
                    TCasoChar{dfInteger, "5", '-', 2, false}, TCasoChar{dfInteger, "-5", '+', 1, false},
                    TCasoChar{dfInteger, "", ',', 1, false}, TCasoChar{dfFloat, "1", ',', 2, true},
                    TCasoChar{dfFloat, "1,5", ',', 4, false}, TCasoChar{dfFloat, "", 'x', 1, false},
                    TCasoChar{dfFloatFixed, "", '+', 1, true}, TCasoChar{dfCurrency, "", '-', 1, true},
                    TCasoChar{dfCurrency, "1", '-', 2, false}, TCasoChar{dfCurrency, "-1", '-', 1, false},
                    TCasoChar{dfCurrency, "12", ',', 3, true}, TCasoChar{dfCurrency, "1,2", ',', 4, false},
                    TCasoChar{dfCurrency, "", '(', 1, false}, TCasoChar{dfCurrency, "", '+', 1, true},
                    TCasoChar{dfCurrency, "", '.', 1, false}, TCasoChar{dfScientific, "1", 'E', 2, true},
                    TCasoChar{dfScientific, "", 'E', 1, false}, TCasoChar{dfScientific, "1E5", 'e', 4, false},
                    TCasoChar{dfScientific, "1E", '-', 3, true},
                    TCasoChar{dfScientific, "1E5", '-', 2, false},
                    TCasoChar{dfScientific, "1,5E", ',', 5, false},
                    TCasoChar{dfScientific, "1E5", ',', 2, true}, TCasoChar{dfScientific, "", 'x', 1, false},
                    TCasoChar{dfIdentifier, "", '_', 1, true}, TCasoChar{dfIdentifier, "", '1', 1, false},
                    TCasoChar{dfIdentifier, "a", '1', 2, true}, TCasoChar{dfNone, "", '#', 1, true},
                    TCasoChar{dfBcd, "", '1', 1, false}, TCasoChar{dfCustom, "", '#', 1, true}));

// Padrao is the locale's negative-currency pattern, and Resultado is the key as AcceptsChar leaves
// it.
struct TCasoPadraoMoeda {
    int Padrao;
    const char* Contexto;
    char Tecla;
    int Posicao;
    bool Aceito;
    char Resultado;
};

class SinalDaMoeda : public NumEdit, public testing::WithParamInterface<TCasoPadraoMoeda> {};

// The pattern is changed on a copy of the model's locale format and set back, so the other tests
// still see the default pattern 12.
TEST_P(SinalDaMoeda, SegueOPadraoNegativoDoLocale) {
    const TCasoPadraoMoeda& c = GetParam();
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfCurrency);
    TFormatoLocal f = m.FormatoLocal();
    f.NegCurrFormat = c.Padrao;
    m.SetFormatoLocal(f);
    // AcceptsChar takes the key by reference. Under pattern 0 it accepts '(' and turns it into
    // '-'; under pattern 9 it refuses '(' and leaves it unchanged.
    QChar K = QLatin1Char(c.Tecla);
    EXPECT_EQ(m.AcceptsChar(QString::fromLatin1(c.Contexto), K, c.Posicao), c.Aceito);
    EXPECT_EQ(K, QLatin1Char(c.Resultado));
}

// Some patterns accept '-' after leading digits: patterns 3, 6 and 13 accept it at position 2.
// Pattern 12 refuses it after a digit.
INSTANTIATE_TEST_SUITE_P(Padroes, SinalDaMoeda,
                         testing::Values(TCasoPadraoMoeda{0, "", '(', 1, true, '-'},
                                         TCasoPadraoMoeda{2, "", '-', 1, true, '-'},
                                         TCasoPadraoMoeda{12, "1", '-', 2, false, '-'},
                                         TCasoPadraoMoeda{3, "12", '-', 2, true, '-'},
                                         TCasoPadraoMoeda{6, "123", '-', 2, true, '-'},
                                         TCasoPadraoMoeda{9, "", '-', 1, true, '-'},
                                         TCasoPadraoMoeda{13, "1234", '-', 2, true, '-'},
                                         TCasoPadraoMoeda{9, "", '(', 1, false, '('}));

// Called with no argument, De() reads the Brazilian locale installed by the suite setup.
TEST_F(NumEdit, FormatoDoLocaleBrasileiro) {
    const TFormatoLocal f = TFormatoLocal::De();
    EXPECT_EQ(f.DecimalSeparator, QLatin1Char(','));
    EXPECT_EQ(f.ThousandSeparator, QLatin1Char('.'));
    EXPECT_EQ(S(f.CurrencyString), "R$");
    EXPECT_EQ(f.CurrencyFormat, 2);
    EXPECT_EQ(f.NegCurrFormat, 12); // "R$ -1,00"
    EXPECT_EQ(f.CurrencyDecimals, 2);
}

// --- Bad input ---

TEST_F(NumEdit, LixoColadoFicaSoComOQueOFormatoAceita) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfFloat);
    m.SetDecimalPlaces(3);
    m.SetText(QStringLiteral("abc12,3x4,5;DROP -7"));
    // Digits anywhere are kept; a sign only in front.
    EXPECT_EQ(S(m.EditText()), "12,3457");
    EXPECT_EQ(S(m.Text()), "12,346");
}

// A case of unreadable text and the zero it must show in its format.
struct TCasoIlegivel {
    TJvValidateEditDisplayFormat Formato;
    QString Texto;
    const char* Mostrado;
};

class TextoIlegivel : public NumEdit, public testing::WithParamInterface<TCasoIlegivel> {};

TEST_P(TextoIlegivel, LeComoZeroSemQuebrar) {
    const TCasoIlegivel& c = GetParam();
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(c.Formato);
    m.SetDecimalPlaces(2);
    m.SetEditText(c.Texto);
    EXPECT_EQ(S(m.Text()), c.Mostrado);
}

// Covers overflow beyond qint64, a 5000-digit float, a lone sign or comma, empty currency, and an
// exponent out of range. Each is expected to show zero in its format, with two places.
INSTANTIATE_TEST_SUITE_P(
    Textos, TextoIlegivel,
    testing::Values(TCasoIlegivel{dfInteger, QString(100000, QLatin1Char('9')), "0"},
                    TCasoIlegivel{dfInteger, QStringLiteral("99999999999999999999"), "0"},
                    TCasoIlegivel{dfFloat, QString(5000, QLatin1Char('9')), "0,00"},
                    TCasoIlegivel{dfFloat, QStringLiteral("-"), "0,00"},
                    TCasoIlegivel{dfFloat, QStringLiteral(","), "0,00"},
                    TCasoIlegivel{dfCurrency, QStringLiteral("99999999999999999999"), "R$ 0,00"},
                    TCasoIlegivel{dfCurrency, QString(), "R$ 0,00"},
                    TCasoIlegivel{dfScientific, QStringLiteral("1E99999"), "0,0E+000"}));

// Unlike the unlimited case, an active maximum turns a too-large number into the maximum rather
// than zero.
TEST_F(NumEdit, NumeroAlemDos64BitsFicaNoMaximo) {
    TOrvNewNumEditModel m;
    m.SetMaxValue(65535);
    m.SetHasMaxValue(true);
    m.SetEditText(QStringLiteral("99999999999999999999999999"));
    EXPECT_EQ(S(m.Text()), "65535");
}

// A thousand Fs are expected to read as -1, and 1e30 to show as 32 set bits.
TEST_F(NumEdit, HexLongoNaoQuebra) {
    TOrvNewNumEditModel m;
    m.SetDisplayFormat(dfHex);
    m.SetEditText(QString(1000, QLatin1Char('F')));
    EXPECT_EQ(m.Value(), -1);
    m.SetValue(1e30L);
    EXPECT_EQ(S(m.Text()), "FFFFFFFF");
}

} // namespace
