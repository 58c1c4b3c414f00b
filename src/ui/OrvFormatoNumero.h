#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <optional>

// Number texts as the numeric fields show and read them: the locale's
// separators and currency layout, fixed, grouped, currency, general and
// exponent forms, number pictures, integers in a base.

// The locale settings the number texts depend on.
struct TFormatoLocal {
    QChar DecimalSeparator;
    QChar ThousandSeparator;
    QString CurrencyString;
    int CurrencyFormat = 0; // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
    int NegCurrFormat = 0;  // 0 to 15, the layouts of FormataMoeda
    int CurrencyDecimals = 0;
    // Two-digit years below this many years past the century are read in the
    // next century (with 50: 30 is 2030, 70 is 1970). No desktop setting on
    // this platform carries it; 50 is the customary window.
    quint16 TwoDigitYearCenturyWindow = 50;

    // The settings of a locale (by default the program's).
    static TFormatoLocal De(const QLocale& Locale = QLocale());
};

// "-1234,50": Decimais fixed decimals (0 to 18), no grouping.
QString FormataFixo(long double Valor, int Decimais, const TFormatoLocal& Formato);
// "-1.234,50": as FormataFixo with the thousands grouped.
QString FormataNumero(long double Valor, int Decimais, const TFormatoLocal& Formato);
// "-R$ 1.234,50": grouped, with the currency symbol in the locale's layout.
QString FormataMoeda(long double Valor, int Decimais, const TFormatoLocal& Formato);
// The shortest text with at most Precisao significant digits (0 means 15):
// fixed while the integer digits fit and the value is at least 0.00001,
// otherwise "1,5E20"; no trailing zero decimals.
QString FormataGeral(long double Valor, int Precisao, const TFormatoLocal& Formato);
// "1,50000000000000E+003": Precisao significant digits (0 means 15), the
// exponent signed and at least three digits long.
QString FormataExponencial(long double Valor, int Precisao, const TFormatoLocal& Formato);
// A number picture: "0" a digit always shown, "#" a digit shown when
// significant, "." the decimal separator, "," thousands grouping, text in
// quotes and any other character as written; up to three sections split by
// ";" for positive, negative and zero values. An empty picture gives the
// general form.
QString FormatFloat(const QString& Picture, long double Valor, const TFormatoLocal& Formato);

// Currency amounts in units of 1/10000.
// Text of an amount without symbol or grouping: "1234,5", "-0,0001".
QString CurrToStr(qint64 Unidades, const TFormatoLocal& Formato);
// Reads an amount as the locale writes it: optional symbol, sign or
// parentheses, thousands separators, decimals rounded half to even to four.
// Nothing when the text is no amount or lies outside the 64-bit range.
std::optional<qint64> TextoParaMoeda(const QString& Texto, const TFormatoLocal& Formato);

// Reads a real out of any text: only signs, digits, "E"/"e" and the decimal
// separator count (the locale's, or "." when the text has only that); a
// trailing "-" or separator is completed with "0". 0 when nothing readable
// remains.
long double LeRealLeniente(const QString& Texto, const TFormatoLocal& Formato);
// A decimal integer with an optional sign; nothing outside the 64-bit range.
std::optional<qint64> TextoParaInt64(const QString& Texto);
// Integers in base 2 to 36, digits "0"-"9" then "A"-"Z" (either case). The
// reading does no check: characters from "A" on count as letters. Writing
// uses the low 32 bits as an unsigned number.
qint64 TextToIntBase(const QString& Texto, int Base);
QString IntToTextBase(qint64 Valor, int Base);
