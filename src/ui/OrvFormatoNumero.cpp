/*
 * Turns long double values and integer currency amounts into text and reads them back, using the
 * separators, symbol and layout held in a TFormatoLocal. Every decimal form starts from Decimal18,
 * which writes |Valor| with 18 significant digits. ArredondaDigitos then rounds those decimal
 * digits, and DigitosFixos or Cientifico lay them out as fixed or scientific digits that the
 * public formatters group, sign and decorate. Pictures are split into sections by Secoes and
 * applied by AplicaSecao. Currency amounts are 64-bit counts of 1/10000 and never pass through
 * floating point.
 */
#include "ui/OrvFormatoNumero.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Layouts of a currency amount: "$" the symbol, "1" the number.
constexpr std::array<const char*, 4> LayoutsPositivos{"$1", "1$", "$ 1", "1 $"};
// Indices here are the NegCurrFormat values: FormataMoeda picks a layout by position and
// TFormatoLocal::De stores the position of the matching text, so the order must not change.
constexpr std::array<const char*, 16> LayoutsNegativos{"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                                       "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                                       "$ -1", "1- $", "($ 1)", "(1 $)"};

// Upper bound applied both to requested decimals (TextoSemSinal) and to requested precision
// (Precisao).
constexpr int MaxDecimais = 18;

// Significant digits and decimal exponent of |Valor|: "15", 2 for 150.
struct TCientifico {
    // Digits only, without a point; the first digit has weight 10^Expoente, so "15" with 2 reads
    // 1.5 × 10^2.
    QString Digitos;
    int Expoente = 0;
};

// |Valor| with the 18 significant digits an extended value holds. Fewer
// digits are taken from these, rounding the decimal digits half up: the
// binary value's excess below the 18th digit never tips a decimal tie.
TCientifico Decimal18(long double Valor) {
    // 64 characters leave ample room for the digits, point and exponent; the string is then cut to
    // the length to_chars reports.
    std::string Texto(64, '\0');
    // Precision 17 after the point plus the digit before it gives 18 significant digits, e.g. 150
    // becomes "1.50000000000000000e+02".
    const auto Fim = std::to_chars(Texto.data(), Texto.data() + Texto.size(), std::fabs(Valor),
                                   std::chars_format::scientific, 17);
    Texto.resize(static_cast<std::size_t>(Fim.ptr - Texto.data()));
    const auto E = Texto.find('e');
    TCientifico C;
    // The text after 'e' carries its sign, so "e+02" gives 2 and "e-03" gives -3.
    C.Expoente = std::stoi(Texto.substr(E + 1));
    for (const char c : Texto.substr(0, E))
        if (c != '.')
            C.Digitos += QLatin1Char(c);
    return C;
}

// Keeps Quantos leading digits, rounding half up; a carry out of the first
// digit raises the exponent.
void ArredondaDigitos(TCientifico& C, int Quantos) {
    // No digit survives when the rounding position lies before the first digit: 0.0004 with two
    // decimals asks for -1 digits and reads as zero.
    if (Quantos < 0) {
        C.Digitos.clear();
        return;
    }
    // Asking for more digits than are held pads with zeros, which adds no value.
    if (Quantos >= C.Digitos.size()) {
        C.Digitos = C.Digitos.leftJustified(Quantos, QLatin1Char('0'));
        return;
    }
    // Only the first dropped digit decides: "12951" kept to 3 sees '5', truncates to "129" and
    // carries to "130"; "12349" kept to 3 sees '4' and stays "123".
    const bool Sobe = C.Digitos[Quantos] >= QLatin1Char('5');
    C.Digitos.truncate(Quantos);
    if (!Sobe)
        return;
    // Trailing nines become zeros until a digit can take the carry; with all nines, "99" becomes
    // "00" and the prepended "1" makes "100", one digit more than asked.
    qsizetype i = C.Digitos.size() - 1;
    for (; i >= 0 && C.Digitos[i] == QLatin1Char('9'); --i)
        C.Digitos[i] = QLatin1Char('0');
    if (i >= 0) {
        C.Digitos[i] = QChar(C.Digitos[i].unicode() + 1);
    } else {
        // Also reached with no digits left: 0.006 to two decimals keeps 0 digits, sees '6', and
        // becomes "1" with exponent -2, that is 0.01.
        C.Digitos.prepend(QLatin1Char('1'));
        ++C.Expoente;
    }
}

TCientifico Cientifico(long double Valor, int Digitos) {
    TCientifico C = Decimal18(Valor);
    ArredondaDigitos(C, Digitos);
    // Cuts the extra digit a carry adds, so callers get exactly Digitos digits.
    C.Digitos.truncate(Digitos);
    return C;
}

// The digits of |Valor| with Decimais decimals, as "1234.50".
std::string DigitosFixos(long double Valor, int Decimais) {
    // Non-finite values skip the digit work; their text travels through Partes and the formatters
    // as the integer part, giving "inf", "-inf" or "nan".
    if (!std::isfinite(Valor))
        return std::isnan(Valor) ? "nan" : "inf";
    TCientifico C = Decimal18(Valor);
    // Keeps the integer digits plus the decimals: 1234.5 has exponent 3, so with two decimals the
    // 6 digits "123450" stay.
    ArredondaDigitos(C, C.Expoente + 1 + Decimais);
    // At least one integer position, so 0.5 gives "0.50" rather than ".50".
    const int Inteiros = std::max(C.Expoente + 1, 1);
    std::string Texto;
    // Walks digit weights from the highest integer place down to 10^-Decimais; i turns a weight
    // into an index into Digitos, and weights outside the digits held are written as '0'. For
    // 1234.5 with 2 decimals this yields "1234.50".
    for (int Posicao = Inteiros - 1; Posicao >= -Decimais; --Posicao) {
        if (Posicao == -1)
            Texto += '.';
        const int i = C.Expoente - Posicao;
        Texto += i >= 0 && i < C.Digitos.size() ? static_cast<char>(C.Digitos[i].unicode()) : '0';
    }
    return Texto;
}

struct TPartes {
    QString Inteiros;
    QString Decimais;
};

// Splits at the '.' that DigitosFixos writes; without one the decimal part is empty.
TPartes Partes(const std::string& Digitos) {
    const auto Ponto = Digitos.find('.');
    if (Ponto == std::string::npos)
        return {QString::fromLatin1(Digitos), QString()};
    return {QString::fromLatin1(Digitos.substr(0, Ponto)), QString::fromLatin1(Digitos.substr(Ponto + 1))};
}

QString Agrupa(const QString& Inteiros, QChar Separador) {
    QString Resultado;
    // A separator goes before each digit that has a multiple of three digits after it: "1234567"
    // becomes "1.234.567" with "." as separator.
    for (qsizetype i = 0; i < Inteiros.size(); ++i) {
        if (i > 0 && (Inteiros.size() - i) % 3 == 0)
            Resultado += Separador;
        Resultado += Inteiros[i];
    }
    return Resultado;
}

QString Junta(const TPartes& Partes, QChar Separador) {
    // An empty decimal part drops the decimal separator too.
    return Partes.Decimais.isEmpty() ? Partes.Inteiros : Partes.Inteiros + Separador + Partes.Decimais;
}

bool Zerado(const TPartes& Partes) {
    const auto SoZeros = [](const QString& s) {
        return std::all_of(s.begin(), s.end(), [](QChar c) { return c == QLatin1Char('0'); });
    };
    return SoZeros(Partes.Inteiros) && SoZeros(Partes.Decimais);
}

// The number part of a formatted value, grouped or not; Negativo tells
// whether a sign belongs in front (a value that rounds to zero has none).
QString TextoSemSinal(long double Valor, int Decimais, bool Agrupado, const TFormatoLocal& Formato,
                      bool& Negativo) {
    TPartes P = Partes(DigitosFixos(Valor, std::clamp(Decimais, 0, MaxDecimais)));
    // The sign is judged on the rounded digits, so -0.004 with two decimals gives "0.00" with no
    // minus.
    Negativo = Valor < 0 && !Zerado(P);
    if (Agrupado)
        P.Inteiros = Agrupa(P.Inteiros, Formato.ThousandSeparator);
    return Junta(P, Formato.DecimalSeparator);
}

int Precisao(int Pedida) {
    // Zero or less asks for the default of 15 significant digits; larger requests stop at 18.
    return Pedida <= 0 ? 15 : std::min(Pedida, MaxDecimais);
}

QString SemZerosAFinal(QString Digitos) {
    // At least one character stays, so "0" is kept.
    while (Digitos.size() > 1 && Digitos.endsWith(QLatin1Char('0')))
        Digitos.chop(1);
    return Digitos;
}

QString Sinal(bool Negativo) {
    return Negativo ? QStringLiteral("-") : QString();
}

// Replaces the number, the symbol and every kind of space (no-break ones included) so the locale's
// text can be compared with the fixed layouts: "R$ 1,00" with number "1,00" and symbol "R$"
// becomes "$ 1", layout 2.
QString Normaliza(QString Texto, const QString& Simbolo, const QString& Numero) {
    Texto.replace(Numero, QStringLiteral("1"));
    if (!Simbolo.isEmpty())
        Texto.replace(Simbolo, QStringLiteral("$"));
    for (QChar& c : Texto)
        if (c.isSpace())
            c = QLatin1Char(' ');
    return Texto;
}

template <std::size_t N>
int IndiceDoLayout(const std::array<const char*, N>& Layouts, const QString& Texto, int Padrao) {
    for (std::size_t i = 0; i < N; ++i)
        if (Texto == QLatin1String(Layouts[i]))
            return static_cast<int>(i);
    return Padrao;
}

// A plain real with "." as separator, with an optional sign in front.
std::optional<long double> LeReal(QString Texto) {
    // std::from_chars takes no leading '+', so a '+' before anything but '-' is dropped; "+-5"
    // keeps it and fails.
    if (Texto.startsWith(QLatin1Char('+')) && Texto.size() > 1 && Texto[1] != QLatin1Char('-'))
        Texto.remove(0, 1);
    const std::string Bytes = Texto.toStdString();
    long double Valor = 0;
    // from_chars reads "." whatever the locale, and the whole text must be consumed; empty,
    // partial or out-of-range text gives nothing.
    const auto Fim = std::from_chars(Bytes.data(), Bytes.data() + Bytes.size(), Valor);
    if (Bytes.empty() || Fim.ec != std::errc() || Fim.ptr != Bytes.data() + Bytes.size())
        return std::nullopt;
    return Valor;
}

int ValorDoDigito(QChar c) {
    const QChar Maiuscula = c.toUpper();
    // After upper-casing, anything from 'A' up counts as a letter ('A' 10, 'Z' 35); everything
    // else is measured from '0'.
    return Maiuscula >= QLatin1Char('A') ? Maiuscula.unicode() - 'A' + 10 : c.unicode() - '0';
}

} // namespace

TFormatoLocal TFormatoLocal::De(const QLocale& Locale) {
    TFormatoLocal F;
    // Only the first character of each locale string is kept.
    F.DecimalSeparator = Locale.decimalPoint().at(0);
    F.ThousandSeparator = Locale.groupSeparator().at(0);
    F.CurrencyString = Locale.currencySymbol();
    // The locale's own text for 1 and -1 reveals its currency decimals and layouts.
    const QString Um = Locale.toCurrencyString(1.0);
    // Matches the number with its separators, the class also admitting no-break and narrow
    // no-break spaces, so "1,00" is taken whole; a single digit matches alone.
    static const QRegularExpression Numero(QStringLiteral("[0-9][0-9.,\\x{a0}\\x{202f}]*[0-9]|[0-9]"));
    const QString NumeroUm = Numero.match(Um).captured();
    const qsizetype Ponto = NumeroUm.indexOf(F.DecimalSeparator);
    // Decimals are the characters after the decimal separator: "1,00" with "," gives 4 - 1 - 1 =
    // 2.
    F.CurrencyDecimals = Ponto < 0 ? 0 : static_cast<int>(NumeroUm.size() - Ponto - 1);
    // Unmatched texts fall back to "$1" for positive and "-$1" for negative amounts; both are
    // normalised with the digits found in the text for 1.
    F.CurrencyFormat = IndiceDoLayout(LayoutsPositivos, Normaliza(Um, F.CurrencyString, NumeroUm), 0);
    const QString MenosUm = Locale.toCurrencyString(-1.0);
    F.NegCurrFormat = IndiceDoLayout(LayoutsNegativos, Normaliza(MenosUm, F.CurrencyString, NumeroUm), 1);
    return F;
}

QString FormataFixo(long double Valor, int Decimais, const TFormatoLocal& Formato) {
    bool Negativo = false;
    const QString Numero = TextoSemSinal(Valor, Decimais, false, Formato, Negativo);
    return Sinal(Negativo) + Numero;
}

QString FormataNumero(long double Valor, int Decimais, const TFormatoLocal& Formato) {
    bool Negativo = false;
    const QString Numero = TextoSemSinal(Valor, Decimais, true, Formato, Negativo);
    return Sinal(Negativo) + Numero;
}

QString FormataMoeda(long double Valor, int Decimais, const TFormatoLocal& Formato) {
    bool Negativo = false;
    const QString Numero = TextoSemSinal(Valor, Decimais, true, Formato, Negativo);
    // Clamping keeps an out-of-range setting inside the tables; in the layout, '$' becomes the
    // symbol, '1' the grouped number, and parentheses, minus and spaces are copied.
    const char* Layout =
        Negativo ? LayoutsNegativos[static_cast<std::size_t>(std::clamp(Formato.NegCurrFormat, 0, 15))]
                 : LayoutsPositivos[static_cast<std::size_t>(std::clamp(Formato.CurrencyFormat, 0, 3))];
    QString Resultado;
    for (const char* c = Layout; *c; ++c) {
        if (*c == '$')
            Resultado += Formato.CurrencyString;
        else if (*c == '1')
            Resultado += Numero;
        else
            Resultado += QLatin1Char(*c);
    }
    return Resultado;
}

QString FormataGeral(long double Valor, int Precisao_, const TFormatoLocal& Formato) {
    // Zero gives "0"; non-finite values get their fixed text ("inf", "-inf", "nan").
    if (Valor == 0 || !std::isfinite(Valor))
        return Valor == 0 ? QStringLiteral("0") : FormataFixo(Valor, 0, Formato);
    const int P = Precisao(Precisao_);
    const TCientifico C = Cientifico(Valor, P);
    const QString Digitos = SemZerosAFinal(C.Digitos);
    const QString Menos = Sinal(Valor < 0);
    // Scientific when the integer digits exceed the precision or the unrounded value is below
    // 0.00001: 1.5e20 at precision 15 gives digits "15" and exponent 20, so "1,5E20" with a ","
    // separator.
    if (C.Expoente >= P || std::fabs(Valor) < 0.00001L) {
        const QString Mantissa =
            Digitos.size() > 1 ? Digitos.left(1) + Formato.DecimalSeparator + Digitos.mid(1) : Digitos;
        return Menos + Mantissa + QLatin1Char('E') + QString::number(C.Expoente);
    }
    // Below 1 and at least 0.00001: 0.00123 has digits "123" and exponent -3, so two zeros stand
    // between "0," and the digits.
    if (C.Expoente < 0)
        return Menos + QLatin1Char('0') + Formato.DecimalSeparator +
               QString(-C.Expoente - 1, QLatin1Char('0')) + Digitos;
    const qsizetype Inteiros = C.Expoente + 1;
    // All digits are integer ones: 1500 gives "15" with 4 integer places, padded to "1500".
    if (Digitos.size() <= Inteiros)
        return Menos + Digitos + QString(Inteiros - Digitos.size(), QLatin1Char('0'));
    // Otherwise the point falls inside the digits: 12.5 gives "125", split after 2 as "12,5".
    return Menos + Digitos.left(Inteiros) + Formato.DecimalSeparator + Digitos.mid(Inteiros);
}

QString FormataExponencial(long double Valor, int Precisao_, const TFormatoLocal& Formato) {
    if (!std::isfinite(Valor))
        return FormataFixo(Valor, 0, Formato);
    // Unlike FormataGeral, trailing zeros are kept, so 1500 at precision 15 shows fifteen digits.
    const TCientifico C = Cientifico(Valor, Precisao(Precisao_));
    QString Mantissa = C.Digitos.left(1);
    if (C.Digitos.size() > 1)
        Mantissa += Formato.DecimalSeparator + C.Digitos.mid(1);
    // The magnitude is padded to three digits and the sign written separately: exponent -5 gives
    // "E-005".
    const QString Expoente = QString::number(std::abs(C.Expoente)).rightJustified(3, QLatin1Char('0'));
    return Sinal(Valor < 0) + Mantissa + QLatin1Char('E') +
           (C.Expoente < 0 ? QLatin1Char('-') : QLatin1Char('+')) + Expoente;
}

namespace {

QStringList Secoes(const QString& Picture) {
    // Only a ';' outside quotes splits, and only while fewer than three sections exist, so later
    // ones stay in the third. Quote characters remain in the section for AplicaSecao to read.
    QStringList Resultado{QString()};
    QChar Aspa;
    for (const QChar c : Picture) {
        if (!Aspa.isNull()) {
            if (c == Aspa)
                Aspa = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            Aspa = c;
        } else if (c == QLatin1Char(';') && Resultado.size() < 3) {
            Resultado << QString();
            continue;
        }
        Resultado.last() += c;
    }
    return Resultado;
}

// One section of a picture applied to a value that is not negative.
QString AplicaSecao(const QString& Secao, long double Valor, const TFormatoLocal& Formato) {
    QString Antes, Depois;
    int ZerosInteiros = 0, ZerosDecimais = 0, Decimais = 0;
    bool Agrupa_ = false, NoDecimal = false, Achou = false;
    QChar Aspa;
    // Literal text before the first placeholder (or '.') goes to Antes and all later literals to
    // Depois, so literals between placeholders appear after the number. Each '0' before the point
    // raises the minimum integer digits; after the point each placeholder adds a decimal and
    // ZerosDecimais records how far the '0's reach. ',' anywhere turns on grouping, and a second
    // '.' is a literal.
    for (const QChar c : Secao) {
        QString& Literal = Achou ? Depois : Antes;
        if (!Aspa.isNull()) {
            if (c == Aspa)
                Aspa = QChar();
            else
                Literal += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            Aspa = c;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            Achou = true;
            if (NoDecimal) {
                ++Decimais;
                if (c == QLatin1Char('0'))
                    ZerosDecimais = Decimais;
            } else if (c == QLatin1Char('0')) {
                ++ZerosInteiros;
            }
        } else if (c == QLatin1Char('.') && !NoDecimal) {
            NoDecimal = Achou = true;
        } else if (c == QLatin1Char(',')) {
            Agrupa_ = true;
        } else {
            Literal += c;
        }
    }
    // A section without placeholders is pure text and ignores the value.
    if (!Achou)
        return Antes;
    TPartes P = Partes(DigitosFixos(Valor, Decimais));
    // Decimal zeros beyond the last '0' placeholder are dropped: "0.0#" on 1.5 gives "1.50",
    // trimmed to one decimal "1.5"; on 1.25 both decimals stay.
    while (P.Decimais.size() > ZerosDecimais && P.Decimais.endsWith(QLatin1Char('0')))
        P.Decimais.chop(1);
    // Without a '0' before the point a zero integer part disappears: "#.##" on 0.5 gives only the
    // separator and "5".
    if (P.Inteiros == QLatin1String("0") && ZerosInteiros == 0)
        P.Inteiros.clear();
    // Pads to the count of integer '0's: "000" on 7 gives "007".
    P.Inteiros = P.Inteiros.rightJustified(ZerosInteiros, QLatin1Char('0'));
    if (Agrupa_)
        P.Inteiros = Agrupa(P.Inteiros, Formato.ThousandSeparator);
    return Antes + Junta(P, Formato.DecimalSeparator) + Depois;
}

} // namespace

QString FormatFloat(const QString& Picture, long double Valor, const TFormatoLocal& Formato) {
    if (Picture.isEmpty())
        return FormataGeral(Valor, 15, Formato);
    const QStringList S = Secoes(Picture);
    // A non-empty negative section gets the magnitude and no sign is added; an empty one, as in
    // "0;;0", falls back to the first section.
    if (Valor < 0 && S.size() > 1 && !S[1].isEmpty())
        return AplicaSecao(S[1], -Valor, Formato);
    // Zero uses the third section only when it is present and non-empty.
    if (Valor == 0 && S.size() > 2 && !S[2].isEmpty())
        return AplicaSecao(S[2], 0, Formato);
    // The first section formats the magnitude; the sign is decided on the finished text, so digits
    // written in quotes count too.
    const QString Texto = AplicaSecao(S[0], std::fabs(Valor), Formato);
    // A negative value that shows only zeros carries no sign.
    const bool SoZeros = std::none_of(Texto.begin(), Texto.end(),
                                      [](QChar c) { return c.isDigit() && c != QLatin1Char('0'); });
    return Sinal(Valor < 0 && !SoZeros) + Texto;
}

QString CurrToStr(qint64 Unidades, const TFormatoLocal& Formato) {
    const bool Negativo = Unidades < 0;
    // Magnitude in unsigned arithmetic: the most negative amount has no
    // positive counterpart.
    const quint64 Modulo = Negativo ? 0 - static_cast<quint64>(Unidades) : static_cast<quint64>(Unidades);
    // The integer part is the count of whole units; the four-digit fraction, trimmed of trailing
    // zeros, is left out when it is "0": 12345000 gives "1234,5", 10000 gives "1", and -1 gives
    // "-0,0001".
    QString Texto = QString::number(Modulo / 10000);
    const QString Fracao = QString::number(Modulo % 10000).rightJustified(4, QLatin1Char('0'));
    const QString Decimais = SemZerosAFinal(Fracao);
    if (Decimais != QLatin1String("0"))
        Texto += Formato.DecimalSeparator + Decimais;
    return Sinal(Negativo) + Texto;
}

std::optional<qint64> TextoParaMoeda(const QString& Texto, const TFormatoLocal& Formato) {
    QString S;
    // All whitespace is dropped first, so spaces inside and around the number are ignored.
    for (const QChar c : Texto)
        if (!c.isSpace())
            S += c;
    bool Negativo = false;
    // Parentheses mark a negative amount and leave no room for a further sign.
    if (S.startsWith(QLatin1Char('(')) && S.endsWith(QLatin1Char(')'))) {
        Negativo = true;
        S = S.mid(1, S.size() - 2);
    }
    // Symbol and sign may stand in either order at either end.
    bool TemSinal = Negativo;
    // Repeats until nothing changes, removing the symbol from either end and at most one '+' or
    // '-' from either end: with symbol "R$", "R$-5" and "5R$-" both read as minus five. A second
    // sign stays and fails the digit check.
    for (bool Mudou = true; Mudou;) {
        Mudou = false;
        if (!Formato.CurrencyString.isEmpty() && S.startsWith(Formato.CurrencyString)) {
            S.remove(0, Formato.CurrencyString.size());
            Mudou = true;
        }
        if (!Formato.CurrencyString.isEmpty() && S.endsWith(Formato.CurrencyString)) {
            S.chop(Formato.CurrencyString.size());
            Mudou = true;
        }
        for (const QChar Sinal_ : {QLatin1Char('-'), QLatin1Char('+')}) {
            if (TemSinal)
                break;
            if (S.startsWith(Sinal_) || S.endsWith(Sinal_)) {
                S = S.startsWith(Sinal_) ? S.mid(1) : S.chopped(1);
                Negativo = Sinal_ == QLatin1Char('-');
                TemSinal = Mudou = true;
            }
        }
    }
    // The first decimal separator splits; thousands separators are removed from the integer part
    // wherever they stand, while the decimal part must be digits only.
    const qsizetype Ponto = S.indexOf(Formato.DecimalSeparator);
    const QString Inteiros = QString(Ponto < 0 ? S : S.left(Ponto)).remove(Formato.ThousandSeparator);
    const QString Decimais = Ponto < 0 ? QString() : S.mid(Ponto + 1);
    const auto SoDigitos = [](const QString& s) {
        return std::all_of(s.begin(), s.end(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    // Text reduced to nothing, such as a lone separator, is no amount.
    if (Inteiros.isEmpty() && Decimais.isEmpty())
        return std::nullopt;
    if (!SoDigitos(Inteiros) || !SoDigitos(Decimais) ||
        (Ponto >= 0 && S.left(Ponto).isEmpty() && Decimais.isEmpty()))
        return std::nullopt;
    // Units of 1/10000, the fifth decimal and beyond deciding half to even.
    const QString Quatro = Decimais.left(4).leftJustified(4, QLatin1Char('0'));
    // Digits past the fourth decide the rounding.
    const QString Resto = Decimais.mid(4);
    qint64 Unidades = 0;
    // Integer digits followed by exactly four decimals give the count in units; each multiply and
    // add is checked, so amounts beyond the 64-bit range give nothing.
    for (const QChar c : Inteiros + Quatro)
        if (__builtin_mul_overflow(Unidades, qint64{10}, &Unidades) ||
            __builtin_add_overflow(Unidades, qint64{c.unicode() - '0'}, &Unidades))
            return std::nullopt;
    // Above half means a first extra digit over 5, or 5 with a later non-zero digit; exactly half
    // rounds to even: "0,00015" gives 1 unit rounded to 2, "0,00025" stays at 2.
    const bool AcimaDaMetade =
        !Resto.isEmpty() &&
        (Resto[0] > QLatin1Char('5') || (Resto[0] == QLatin1Char('5') &&
                                         Resto.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")))));
    const bool Metade = !Resto.isEmpty() && Resto[0] == QLatin1Char('5') && !AcimaDaMetade;
    if ((AcimaDaMetade || (Metade && Unidades % 2 != 0)) &&
        __builtin_add_overflow(Unidades, qint64{1}, &Unidades))
        return std::nullopt;
    // Negation applies to a non-negative count, so it cannot overflow; the most negative 64-bit
    // amount cannot be read because its magnitude does not fit.
    return Negativo ? -Unidades : Unidades;
}

long double LeRealLeniente(const QString& Texto, const TFormatoLocal& Formato) {
    const QChar Ponto = QLatin1Char('.');
    // "." acts as decimal separator only when the text has it and lacks the locale's; otherwise
    // "." is dropped like any grouping: with ",", "1.234,5" reads 1234.5 and "1.5" reads 1.5.
    const QChar Separador =
        Texto.contains(Ponto) && !Texto.contains(Formato.DecimalSeparator) ? Ponto : Formato.DecimalSeparator;
    QString Mantido;
    for (const QChar c : Texto) {
        if (c == Separador)
            Mantido += Ponto;
        else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                 c == QLatin1Char('-') || c == QLatin1Char('E') || c == QLatin1Char('e'))
            Mantido += c;
    }
    // The completion turns "-" into "-0" and "5," into "5.0".
    if (Mantido.endsWith(QLatin1Char('-')) || Mantido.endsWith(Ponto))
        Mantido += QLatin1Char('0');
    // Anything from_chars cannot read whole, such as "1-2", gives 0.
    return LeReal(Mantido).value_or(0);
}

std::optional<qint64> TextoParaInt64(const QString& Texto) {
    // Surrounding whitespace and one leading '+' are dropped before from_chars, which reports
    // out-of-range values as an error, so no wrapped value is returned.
    QString S = Texto.trimmed();
    if (S.startsWith(QLatin1Char('+')))
        S.remove(0, 1);
    const std::string Bytes = S.toStdString();
    qint64 Valor = 0;
    const auto Fim = std::from_chars(Bytes.data(), Bytes.data() + Bytes.size(), Valor);
    if (Bytes.empty() || Fim.ec != std::errc() || Fim.ptr != Bytes.data() + Bytes.size())
        return std::nullopt;
    return Valor;
}

qint64 TextToIntBase(const QString& Texto, int Base) {
    // Wraps around like the machine's integers instead of overflowing.
    quint64 Valor = 0;
    // Unsigned arithmetic wraps modulo 2^64 and the result is reinterpreted as signed: "FF" in
    // base 16 gives 255.
    for (const QChar c : Texto)
        Valor = Valor * static_cast<quint64>(Base) + static_cast<quint64>(ValorDoDigito(c));
    return static_cast<qint64>(Valor);
}

QString IntToTextBase(qint64 Valor, int Base) {
    // Only the low 32 bits are written, unsigned and upper-cased: -1 in base 16 gives "FFFFFFFF".
    return QString::number(static_cast<quint32>(Valor), Base).toUpper();
}
