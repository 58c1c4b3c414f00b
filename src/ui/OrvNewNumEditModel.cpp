/*
 * Keeps a numeric field's committed text, FEditText, and derives from it, per display format, the
 * value, the shown text, the validity and the text colour; the widget is reached only through
 * TextoExibido, ExibeTexto, Selecao and AparenciaMudou. Writes go through SetEditText: affixes are
 * stripped, rejected characters filtered out, a two-digit year may be expanded, limited formats
 * are clamped, and then RefreshDisplay and NotifyValueChanged run. Setters for format, bounds and
 * options re-commit the current text the same way. FSelfChange keeps the model's own display
 * writes from being read back as input, and FEnforcingMinMaxValue stops clamping from re-entering
 * itself.
 */
#include "ui/OrvNewNumEditModel.h"

#include "ui/DecimalRounding.h"

#include <QRegularExpression>
#include <QScopedValueRollback>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ASCII letters only: dfIdentifier past its first character accepts just these, while dfAlphabetic
// and dfAlphaNumeric test for any letter directly.
const QString Letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString Digitos = QStringLiteral("0123456789");

bool Em(TJvValidateEditDisplayFormat Formato, std::initializer_list<TJvValidateEditDisplayFormat> Formatos) {
    return std::find(Formatos.begin(), Formatos.end(), Formato) != Formatos.end();
}

bool EhBase(TJvValidateEditDisplayFormat F) {
    return Em(F, {dfBinary, dfHex, dfOctal});
}

// Formats whose value is a real written with decimals.
bool EhReal(TJvValidateEditDisplayFormat F) {
    return Em(F, {dfCurrency, dfFloat, dfFloatGeneral, dfPercent, dfScientific, dfDecimal, dfFloatFixed});
}

bool EhSinal(QChar K) {
    return K == QLatin1Char('+') || K == QLatin1Char('-');
}

bool TemSinal(QStringView S) {
    return S.contains(QLatin1Char('+')) || S.contains(QLatin1Char('-'));
}

// The integer part of a value, kept inside the 64-bit range.
qint64 Trunca(long double Valor) {
    if (std::isnan(Valor))
        return 0;
    constexpr long double Limite = 9223372036854775807.0L;
    if (Valor >= Limite)
        return std::numeric_limits<qint64>::max();
    if (Valor <= -Limite)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(Valor);
}

// A value in units of 1/10000, kept inside the 64-bit range.
qint64 EmUnidades(long double Valor) {
    return Trunca(Valor * 10000.0L);
}

// The decimals kept by the value of a field; the rounding steps reach 10^-20.
int CasasDeArredondamento(quint32 Casas) {
    return static_cast<int>(std::min<quint32>(Casas, 20));
}

// The decimals a text is written with.
int Casas(quint32 N) {
    return static_cast<int>(std::min<quint32>(N, 18));
}

// The base of the formats that write an integer in one.
int BaseDe(TJvValidateEditDisplayFormat F) {
    return F == dfBinary ? 2 : F == dfHex ? 16 : 8;
}

} // namespace

TOrvNewNumEditModel::TOrvNewNumEditModel() : FFormato(TFormatoLocal::De()) {}

// Unlike EhFormatoLimitado, this counts dfCustom and not dfHex; it decides where ZeroEmpty blanks
// a zero.
bool TOrvNewNumEditModel::EhFormatoNumerico() const {
    return Em(FDisplayFormat, {dfBinary, dfCurrency, dfCustom, dfFloat, dfFloatGeneral, dfInteger, dfOctal,
                               dfPercent, dfScientific, dfYear, dfDecimal, dfFloatFixed});
}

// The formats that are clamped to MinValue and MaxValue and, with auto alignment, right-aligned.
bool TOrvNewNumEditModel::EhFormatoLimitado() const {
    return Em(FDisplayFormat, {dfBinary, dfCurrency, dfFloat, dfFloatGeneral, dfHex, dfInteger, dfOctal,
                               dfPercent, dfScientific, dfYear, dfDecimal, dfFloatFixed});
}

int TOrvNewNumEditModel::Base() const {
    return BaseDe(FDisplayFormat);
}

// --- Properties -------------------------------------------------------------

void TOrvNewNumEditModel::SetDisplayFormat(TJvValidateEditDisplayFormat Valor) {
    if (Valor == FDisplayFormat)
        return;
    const TJvValidateEditDisplayFormat Anterior = FDisplayFormat;
    FDisplayFormat = Valor;
    // Check chars change first, because the text is re-filtered below against the new format's
    // set.
    RecalcCheckChars();
    if (FAutoAlignment && Valor != dfBcd) {
        const bool Direita = EhFormatoLimitado();
        FAlignment = (Direita ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    // A currency field with no decimals set takes the locale's currency decimals.
    if (Valor == dfCurrency && FDecimalPlaces == 0)
        FDecimalPlaces = static_cast<quint32>(FFormato.CurrencyDecimals);
    // A year field takes four characters; leaving dfYear restores 0, which the control shows as no
    // limit.
    if (Valor == dfYear)
        FMaxLength = 4;
    else if (Anterior == dfYear)
        FMaxLength = 0;
    // Alignment and length reach the control before the text is rewritten for the new format.
    AparenciaMudou();
    ConverteTextoDoFormato(Anterior);
}

// dfCheckChars, dfNonCheckChars and dfBcd keep the set given through SetCheckChars. The real
// formats include the locale's decimal separator, so the set is rebuilt whenever the locale
// changes.
void TOrvNewNumEditModel::RecalcCheckChars() {
    const QString Sep = FFormato.DecimalSeparator;
    switch (FDisplayFormat) {
    case dfAlphabetic:
        FCheckChars = Letras;
        break;
    case dfAlphaNumeric:
        FCheckChars = Letras + Digitos;
        break;
    case dfBinary:
        FCheckChars = QStringLiteral("01");
        break;
    case dfCurrency:
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfDecimal:
    case dfFloatFixed:
        FCheckChars = Digitos + Sep;
        break;
    case dfCustom:
    case dfNone:
        FCheckChars.clear();
        break;
    case dfHex:
        FCheckChars = QStringLiteral("0123456789ABCDEFabcdef");
        break;
    case dfInteger:
    case dfYear:
        FCheckChars = Digitos;
        break;
    case dfOctal:
        FCheckChars = QStringLiteral("01234567");
        break;
    case dfScientific:
        FCheckChars = Digitos + QStringLiteral("Ee") + Sep;
        break;
    case dfIdentifier:
        FCheckChars = Letras + Digitos + QLatin1Char('_');
        break;
    case dfCheckChars:
    case dfNonCheckChars:
    case dfBcd:
        break;
    }
}

// The text of the previous format carried over to the new one.
void TOrvNewNumEditModel::ConverteTextoDoFormato(TJvValidateEditDisplayFormat Anterior) {
    if (EhBase(Anterior) && EhFormatoLimitado())
        SetAsInteger(TextToIntBase(FEditText, BaseDe(Anterior)));
    else if (Em(Anterior, {dfCurrency, dfFloat, dfFloatGeneral, dfPercent, dfDecimal, dfFloatFixed}) &&
             EhBase(FDisplayFormat))
        SetValue(LeRealLeniente(FEditText, FFormato));
    else if (Em(Anterior, {dfInteger, dfYear}) && EhBase(FDisplayFormat))
        SetAsInteger(TextoParaInt64(FEditText).value_or(0));
    else
        SetEditText(FEditText);
}

// Only the listed formats keep the new count; the text is re-committed in every case.
void TOrvNewNumEditModel::SetDecimalPlaces(quint32 Valor) {
    if (Em(FDisplayFormat,
           {dfCurrency, dfCustom, dfFloat, dfFloatGeneral, dfPercent, dfScientific, dfFloatFixed}))
        FDecimalPlaces = Valor;
    SetEditText(FEditText);
}

// Ignored when the value is unchanged and in formats whose set comes from the format itself;
// otherwise the current text is re-filtered against the new set.
void TOrvNewNumEditModel::SetCheckChars(const QString& Valor) {
    if (!Em(FDisplayFormat, {dfCheckChars, dfNonCheckChars, dfNone}) || Valor == FCheckChars)
        return;
    FCheckChars = Valor;
    SetEditText(FilterText(FEditText));
}

// Affixes change only what is shown, since StripAffixes keeps them out of the committed text.
void TOrvNewNumEditModel::SetDisplayPrefix(const QString& Valor) {
    FDisplayPrefix = Valor;
    RefreshDisplay();
}

void TOrvNewNumEditModel::SetDisplaySuffix(const QString& Valor) {
    FDisplaySuffix = Valor;
    RefreshDisplay();
}

// MinValue follows a MaxValue set below it, so Min 10 and then Max 5 leaves both at 5; the value
// is clamped only when HasMaxValue is on.
void TOrvNewNumEditModel::SetMaxValue(long double Valor) {
    if (Valor == FMaxValue)
        return;
    FMaxValue = Valor;
    if (FMaxValue < FMinValue)
        FMinValue = FMaxValue;
    ClampToMax();
}

// MaxValue likewise rises to a MinValue set above it.
void TOrvNewNumEditModel::SetMinValue(long double Valor) {
    if (Valor == FMinValue)
        return;
    FMinValue = Valor;
    if (FMinValue > FMaxValue)
        FMaxValue = FMinValue;
    ClampToMin();
}

// Turning the bound on clamps the current value at once; turning it off leaves the value as it is.
void TOrvNewNumEditModel::SetHasMaxValue(bool Valor) {
    if (Valor == FHasMaxValue)
        return;
    FHasMaxValue = Valor;
    ClampToMax();
}

void TOrvNewNumEditModel::SetHasMinValue(bool Valor) {
    if (Valor == FHasMinValue)
        return;
    FHasMinValue = Valor;
    ClampToMin();
}

// Re-committing redraws the text with the new option.
void TOrvNewNumEditModel::SetZeroEmpty(bool Valor) {
    if (Valor == FZeroEmpty)
        return;
    FZeroEmpty = Valor;
    SetEditText(FEditText);
}

void TOrvNewNumEditModel::SetTrimDecimals(bool Valor) {
    if (Valor == FTrimDecimals)
        return;
    FTrimDecimals = Valor;
    SetEditText(FEditText);
}

void TOrvNewNumEditModel::SetCriticalPoints(const TJvValidateEditCriticalPoints& Valor) {
    FCriticalPoints = Valor;
    ApplyCriticalColor();
}

void TOrvNewNumEditModel::SetAlignment(Qt::Alignment Valor) {
    FAlignment = Valor;
    AparenciaMudou();
}

// Sets both the standard colour and the current one; ApplyCriticalColor may replace the current
// one at once if the value lies outside the critical points.
void TOrvNewNumEditModel::SetFontColor(const QColor& Valor) {
    FStandardFontColor = FFontColor = Valor;
    AparenciaMudou();
    ApplyCriticalColor();
}

// The locale's separators feed the check chars and the formatting, so both are rebuilt and the
// text re-committed.
void TOrvNewNumEditModel::SetFormatoLocal(const TFormatoLocal& Valor) {
    FFormato = Valor;
    RecalcCheckChars();
    SetEditText(FEditText);
}

// --- Commit -------------------------------------------------------------------

void TOrvNewNumEditModel::SetEditText(const QString& T) {
    FEditText = FilterText(StripAffixes(T));
    // A year is expanded only when the upper bound, if any, lies above 2000 plus the locale's
    // window and the length allows four digits.
    if (FDisplayFormat == dfYear &&
        (!FHasMaxValue || FMaxValue > 2000 + FFormato.TwoDigitYearCenturyWindow) &&
        (FMaxLength == 0 || FMaxLength > 3))
        FEditText = ExpandeAno(FEditText);
    if (EhFormatoLimitado()) {
        ClampToMax();
        ClampToMin();
    }
    RefreshDisplay();
    NotifyValueChanged();
}

// A two-digit year in the century that the locale's window gives it. An
// empty field stays empty: it holds no year to expand.
QString TOrvNewNumEditModel::ExpandeAno(const QString& Texto) const {
    if (Texto.isEmpty())
        return Texto;
    qint64 Ano = TextoParaInt64(Texto).value_or(0);
    const int Janela = FFormato.TwoDigitYearCenturyWindow;
    // Window 50 gives pivot 1950, so 49 becomes 2049 and 51 becomes 1951. A window of 100 gives
    // pivot 0 and leaves 0 to 99 as they are; a window above 100 is the pivot itself, so 1930
    // turns 25 into 2025. Years outside 0 to 99, such as 1987, stay.
    const int Pivo = Janela < 100 ? 1900 + Janela : Janela == 100 ? 0 : Janela;
    // 100 is read as 00 and an unreadable text as 0, so both take the pivot's century: with pivot
    // 1950 they become 2000.
    if (Ano == 100)
        Ano = 0;
    if (Ano >= 0 && Ano <= 99) {
        Ano += (Pivo / 100) * 100;
        if (Ano < Pivo)
            Ano += 100;
    }
    return QString::number(Ano);
}

// Nothing happens while a clamp is already running, so the SetValue below cannot recurse; the
// guard resets when the method returns.
void TOrvNewNumEditModel::ClampToMax() {
    if (!FHasMaxValue || !EhFormatoLimitado() || FEnforcingMinMaxValue || !(Value() > FMaxValue))
        return;
    QScopedValueRollback Guarda(FEnforcingMinMaxValue, true);
    SetValue(FMaxValue);
}

void TOrvNewNumEditModel::ClampToMin() {
    if (!FHasMinValue || !EhFormatoLimitado() || FEnforcingMinMaxValue || !(Value() < FMinValue))
        return;
    QScopedValueRollback Guarda(FEnforcingMinMaxValue, true);
    SetValue(FMinValue);
}

// The maximum is tested first; the setters keep MinValue at or below MaxValue, so both cannot
// apply.
long double TOrvNewNumEditModel::ClampFloat(long double Valor) const {
    if (FHasMaxValue && Valor > FMaxValue)
        return FMaxValue;
    if (FHasMinValue && Valor < FMinValue)
        return FMinValue;
    return Valor;
}

// The bounds are truncated, so MaxValue 9.7 allows 9 and MinValue -2.5 allows -2.
qint64 TOrvNewNumEditModel::ClampInteger(qint64 Valor) const {
    if (FHasMaxValue && Valor > Trunca(FMaxValue))
        return Trunca(FMaxValue);
    if (FHasMinValue && Valor < Trunca(FMinValue))
        return Trunca(FMinValue);
    return Valor;
}

// Compares in 1/10000 units, so MaxValue 2.5 caps at 25000.
qint64 TOrvNewNumEditModel::ClampCurrency(qint64 Unidades) const {
    if (FHasMaxValue && Unidades > EmUnidades(FMaxValue))
        return EmUnidades(FMaxValue);
    if (FHasMinValue && Unidades < EmUnidades(FMinValue))
        return EmUnidades(FMinValue);
    return Unidades;
}

// --- Values ---------------------------------------------------------------------

long double TOrvNewNumEditModel::Value() const {
    long double Valor = 0;
    switch (FDisplayFormat) {
    case dfBinary:
    case dfHex:
    case dfOctal:
        return TextToIntBase(FEditText, Base());
    case dfCurrency:
        return TextoParaMoeda(FEditText, FFormato).value_or(0) / 10000.0L;
    case dfScientific:
        Valor = ParseScientific(FEditText);
        break;
    case dfCustom:
        if (OnCustomGetValue) {
            OnCustomGetValue(FEditText, Valor);
            return Valor;
        }
        [[fallthrough]];
    default:
        Valor = RoundTo(static_cast<double>(LeRealLeniente(FEditText, FFormato)),
                        -CasasDeArredondamento(FDecimalPlaces));
    }
    // A number too large for a double cannot be shown or rounded: it reads
    // as an unreadable text does.
    return std::isfinite(static_cast<double>(Valor)) ? Valor : 0;
}

// Splits at the first E or e, and any further ones are dropped from the exponent. With '.' as
// separator, 1.5E3 reads 1.5 times 10 to the 3rd, 1500; a text with no E is read whole.
long double TOrvNewNumEditModel::ParseScientific(const QString& Texto) const {
    static const QRegularExpression Expoente(QStringLiteral("[Ee]"));
    const qsizetype E = Texto.indexOf(Expoente);
    if (E < 0)
        return LeRealLeniente(Texto, FFormato);
    const QString Mantissa = Texto.left(E);
    const QString Resto = Texto.mid(E + 1).remove(Expoente);
    return LeRealLeniente(Mantissa, FFormato) * std::pow(10.0L, LeRealLeniente(Resto, FFormato));
}

// Formats the value for the current format and commits it. Base formats truncate without clamping
// here, and SetEditText clamps them afterwards; the real and integer formats clamp first.
// Scientific is written with no decimals, and DecimalPlaces applies only when it is shown. dfBcd
// ignores the value.
void TOrvNewNumEditModel::SetValue(long double Valor) {
    const int DP = Casas(FDecimalPlaces);
    switch (FDisplayFormat) {
    case dfBinary:
    case dfHex:
    case dfOctal:
        SetEditText(IntToTextBase(Trunca(Valor), Base()));
        break;
    case dfCurrency:
        SetEditText(FormataMoeda(ClampFloat(Valor), DP, FFormato));
        break;
    case dfCustom:
        SetEditText(FormatFloat(FCustomFormat, ClampFloat(Valor), FFormato));
        break;
    case dfFloat:
    case dfPercent:
        SetEditText(FormataNumero(ClampFloat(Valor), DP, FFormato));
        break;
    case dfFloatGeneral:
        SetEditText(FormataGeral(ClampFloat(Valor), DP, FFormato));
        break;
    case dfFloatFixed:
        SetEditText(FormataFixo(ClampFloat(Valor), DP, FFormato));
        break;
    case dfScientific:
        SetEditText(FormataExponencial(ClampFloat(Valor), 0, FFormato));
        break;
    case dfInteger:
    case dfYear:
        SetEditText(QString::number(ClampInteger(Trunca(Valor))));
        break;
    case dfDecimal:
        SetEditText(FormataGeral(ClampFloat(Valor), 0, FFormato));
        break;
    case dfBcd:
        break;
    default:
        SetEditText(FormataGeral(Valor, 0, FFormato));
    }
}

// Base formats read the text in their base; others read it as a 64-bit integer, or 0 when
// unreadable.
qint64 TOrvNewNumEditModel::AsInteger() const {
    if (EhBase(FDisplayFormat))
        return TextToIntBase(FEditText, Base());
    return TextoParaInt64(FEditText).value_or(0);
}

void TOrvNewNumEditModel::SetAsInteger(qint64 Valor) {
    if (EhBase(FDisplayFormat))
        SetEditText(IntToTextBase(Valor, Base()));
    else if (EhFormatoLimitado())
        SetEditText(QString::number(ClampInteger(Valor)));
    else if (FDisplayFormat != dfBcd)
        SetEditText(QString::number(Valor));
}

// A base value is scaled to 1/10000 units, or 0 if the product overflows. Otherwise only digits,
// signs and the decimal separator are kept before reading, so grouping and symbols drop out.
qint64 TOrvNewNumEditModel::AsCurrency() const {
    if (EhBase(FDisplayFormat)) {
        qint64 Unidades = 0;
        return __builtin_mul_overflow(TextToIntBase(FEditText, Base()), qint64{10000}, &Unidades) ? 0
                                                                                                  : Unidades;
    }
    QString Numero;
    for (const QChar c : FEditText)
        if (c.isDigit() || EhSinal(c) || c == FFormato.DecimalSeparator)
            Numero += c;
    return TextoParaMoeda(Numero, FFormato).value_or(0);
}

// In a base format the units are divided with truncation toward zero, so 25000 and 29999 both
// write 2.
void TOrvNewNumEditModel::SetAsCurrency(qint64 Unidades) {
    if (EhBase(FDisplayFormat))
        SetEditText(IntToTextBase(Unidades / 10000, Base()));
    else if (EhFormatoLimitado())
        SetEditText(CurrToStr(ClampCurrency(Unidades), FFormato));
    else if (FDisplayFormat != dfBcd)
        SetEditText(CurrToStr(Unidades, FFormato));
}

// Integer-like formats take 0, real formats a formatted zero, and the others an empty text.
void TOrvNewNumEditModel::Clear() {
    if (Em(FDisplayFormat, {dfBinary, dfHex, dfInteger, dfOctal, dfYear}))
        SetAsInteger(0);
    else if (EhReal(FDisplayFormat))
        SetValue(0);
    else
        SetEditText(QString());
}

// The format is set first so that SetDecimalPlaces sees the source's format, and each bound goes
// through its setter, which clamps as it goes. Prefix, suffix, alignment, TrimDecimals and locale
// stay the target's own.
void TOrvNewNumEditModel::Assign(const TOrvNewNumEditModel& Source) {
    FCriticalPoints = Source.FCriticalPoints;
    SetDisplayFormat(Source.FDisplayFormat);
    FCustomFormat = Source.FCustomFormat;
    SetDecimalPlaces(Source.FDecimalPlaces);
    SetMinValue(Source.FMinValue);
    SetMaxValue(Source.FMaxValue);
    SetHasMinValue(Source.FHasMinValue);
    SetHasMaxValue(Source.FHasMaxValue);
    SetZeroEmpty(Source.FZeroEmpty);
    FAllowEmpty = Source.FAllowEmpty;
    RefreshDisplay();
}

// Checks the value against the critical points, not against MinValue and MaxValue; each end is
// open unless its Included flag is set. With cpNone the verdict starts and stays true here before
// OnIsValid is given it.
bool TOrvNewNumEditModel::IsValid() const {
    const long double V = Value();
    const TJvValidateEditCriticalPoints& C = FCriticalPoints;
    const bool AcimaDoMinimo = V > C.MinValue || (C.MinValueIncluded && V == C.MinValue);
    const bool AbaixoDoMaximo = V < C.MaxValue || (C.MaxValueIncluded && V == C.MaxValue);
    bool Valido = true;
    switch (C.CheckPoints) {
    case cpMinValue:
        Valido = AcimaDoMinimo;
        break;
    case cpMaxValue:
        Valido = AbaixoDoMaximo;
        break;
    case cpBoth:
        Valido = AcimaDoMinimo && AbaixoDoMaximo;
        break;
    case cpNone:
        break;
    }
    if (OnIsValid)
        OnIsValid(Valido);
    return Valido;
}

// --- Display ------------------------------------------------------------------

void TOrvNewNumEditModel::SetText(const QString& Valor) {
    ExibeTexto(Valor);
    if (!FSelfChange) {
        SetEditText(Valor);
        NotifyValueChanged();
    }
}

// A blank is shown for an empty text when AllowEmpty is on and for a zero value of a numeric
// format when ZeroEmpty is on; in those two cases the critical colour is not re-applied.
void TOrvNewNumEditModel::RefreshDisplay() {
    if (FAllowEmpty && FEditText.isEmpty()) {
        ShowDisplayText(QString());
        return;
    }
    if (EhFormatoNumerico() && FZeroEmpty && Value() == 0) {
        ShowDisplayText(QString());
        return;
    }
    ShowDisplayText(TextoDoFormato());
    if (FCriticalPoints.CheckPoints != cpNone && (EhFormatoNumerico() || EhFormatoLimitado()))
        ApplyCriticalColor();
}

// Numbers are reformatted from the value, so a committed 007 shows as 7 on an integer field and a
// percent gets its sign; base, year, decimal and text formats show the committed text unchanged.
QString TOrvNewNumEditModel::TextoDoFormato() {
    const int DP = Casas(FDecimalPlaces);
    switch (FDisplayFormat) {
    case dfCurrency:
        return FormataMoeda(AsCurrency() / 10000.0L, DP, FFormato);
    case dfCustom:
        return FormatFloat(FCustomFormat, RoundForDisplay(Value()), FFormato);
    case dfFloat:
        return FormataNumero(RoundForDisplay(Value()), DP, FFormato);
    case dfFloatGeneral:
        return FormataGeral(RoundForDisplay(Value()), DP, FFormato);
    case dfPercent:
        return FormataNumero(RoundForDisplay(Value()), DP, FFormato) + QLatin1Char('%');
    case dfScientific:
        return FormataExponencial(RoundForDisplay(Value()), DP, FFormato);
    case dfFloatFixed:
        return FormataFixo(RoundForDisplay(Value()), DP, FFormato);
    case dfInteger:
        return QString::number(AsInteger());
    default:
        return FEditText;
    }
}

// Without OnDecimalRounding the value is only narrowed to double; the handler gets the original
// and may replace the result.
double TOrvNewNumEditModel::RoundForDisplay(long double Valor) const {
    double Arredondado = static_cast<double>(Valor);
    if (OnDecimalRounding)
        OnDecimalRounding(Arredondado, static_cast<double>(Valor));
    return Arredondado;
}

void TOrvNewNumEditModel::ShowDisplayText(const QString& S) {
    // FSelfChange stays set for the whole method, so the control's write below is not read back as
    // input by SetText or TextoEditado.
    QScopedValueRollback Guarda(FSelfChange, true);
    QString Mantissa = S;
    QString Expoente;
    // Trailing zeros after the separator go, and the separator too if nothing follows it: with ','
    // as separator, 12,500 shows as 12,5 and 3,000 as 3, while 100, having no separator, keeps its
    // zeros. In scientific format only the mantissa before the E is trimmed.
    if (FTrimDecimals) {
        const qsizetype E = S.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
        if (FDisplayFormat == dfScientific && E >= 0) {
            Mantissa = S.left(E);
            Expoente = S.mid(E);
        }
        if (Mantissa.contains(FFormato.DecimalSeparator)) {
            while (Mantissa.endsWith(QLatin1Char('0')))
                Mantissa.chop(1);
            if (Mantissa.endsWith(FFormato.DecimalSeparator))
                Mantissa.chop(1);
        }
    }
    const QString Texto = FDisplayPrefix + Mantissa + Expoente + FDisplaySuffix;
    // The control is written only when the text differs from what it already shows.
    if (Texto != TextoExibido())
        ExibeTexto(Texto);
}

// OnValueChanged fires only when the committed text differs from the last one seen here, so
// repeated commits of the same text stay silent.
void TOrvNewNumEditModel::NotifyValueChanged() {
    if (OnValueChanged && FEditText != FEnterText)
        OnValueChanged();
    FEnterText = FEditText;
}

// When cpBoth finds the value both above and below, below wins because it is tested last. The
// control is told only when the colour actually changes.
void TOrvNewNumEditModel::ApplyCriticalColor() {
    const TJvValidateEditCriticalPoints& C = FCriticalPoints;
    const long double V = Value();
    const bool Abaixo = V < C.MinValue || (V == C.MinValue && !C.MinValueIncluded);
    const bool Acima = V > C.MaxValue || (V == C.MaxValue && !C.MaxValueIncluded);
    QColor Cor = FStandardFontColor;
    if ((C.CheckPoints == cpMaxValue || C.CheckPoints == cpBoth) && Acima)
        Cor = C.ColorAbove;
    if ((C.CheckPoints == cpMinValue || C.CheckPoints == cpBoth) && Abaixo)
        Cor = C.ColorBelow;
    if (Cor != FFontColor) {
        FFontColor = Cor;
        AparenciaMudou();
    }
}

// --- Characters -------------------------------------------------------------------

bool TOrvNewNumEditModel::AcceptsChar(QStringView S, QChar& K, int P) const {
    const QChar Sep = FFormato.DecimalSeparator;
    if (FLastDownKey == VK_DECIMAL && FForceDecimalSeparatorInput)
        K = Sep;
    const TSelecao Sel = Selecao();
    switch (FDisplayFormat) {
    case dfAlphabetic:
        return K.isLetter();
    case dfAlphaNumeric:
        return K.isLetter() || K.isDigit();
    case dfBinary:
    case dfCheckChars:
    case dfHex:
    case dfOctal:
    case dfYear:
        return FCheckChars.contains(K);
    case dfCurrency:
        return AceitaMoeda(S, K, P, Sel.Tamanho);
    case dfCustom: {
        bool Valido = true;
        if (OnCustomValidate)
            OnCustomValidate(K, S.toString(), P, Valido);
        return Valido;
    }
    case dfFloat:
    case dfFloatGeneral:
    case dfPercent:
    case dfDecimal:
    case dfFloatFixed:
        if (K == Sep)
            return !S.toString().remove(Sel.Inicio, Sel.Tamanho).contains(Sep);
        [[fallthrough]];
    case dfInteger:
        // A sign is accepted only at the start, and only if the text has none or a selection is
        // being replaced.
        if (EhSinal(K))
            return P == 1 && (!TemSinal(S) || Sel.Tamanho > 0);
        return FCheckChars.contains(K);
    case dfNonCheckChars:
        return !FCheckChars.contains(K);
    case dfNone:
        return true;
    case dfScientific:
        return AceitaCientifico(S, K, P);
    case dfIdentifier:
        // The first character may be any letter or '_'; the rest only ASCII letters, digits and
        // '_'.
        return P == 1 ? K == QLatin1Char('_') || K.isLetter() : FCheckChars.contains(K);
    case dfBcd:
        return false;
    }
    return false;
}

// The negative sign of an amount stands where the locale's layout of a
// negative amount puts it.
bool TOrvNewNumEditModel::AceitaMoeda(QStringView S, QChar& K, int P, int Selecionado) const {
    const int Padrao = FFormato.NegCurrFormat;
    const int Tamanho = static_cast<int>(S.size());
    int Posicao = 1;
    QChar SinalNegativo = QLatin1Char('-');
    switch (Padrao) {
    // In "$-1" and "$ -1" the sign follows the symbol, which the field's
    // text never holds: there the sign leads the number as in "-$1".
    case 1:
    case 2:
    case 5:
    case 8:
    case 9:
    case 12:
        break;
    case 3:
    case 7:
    case 10:
    case 11:
        Posicao = Tamanho;
        break;
    case 6:
        Posicao = Tamanho - 1;
        break;
    case 13:
        Posicao = Tamanho - 2;
        break;
    default:
        SinalNegativo = QLatin1Char('(');
        if (K == QLatin1Char('(') && P == 1 && (Padrao == 0 || Padrao == 4 || Padrao == 14 || Padrao == 15))
            K = QLatin1Char('-');
    }
    if (K.isDigit())
        return FCheckChars.contains(K);
    if (K == FFormato.DecimalSeparator)
        return !S.contains(K);
    if (K == QLatin1Char('+'))
        return P == 1 && (!S.contains(K) || Selecionado > 0);
    if (K == QLatin1Char('-'))
        return P == Posicao && (!S.contains(SinalNegativo) || Selecionado > 0);
    return false;
}

// E is the 1-based position of the first E or e, or 0 without one. The separator is allowed once
// and only in the mantissa, an E once and not first, and a sign at the start or right after the E:
// in 1,5E a sign may take position 5.
bool TOrvNewNumEditModel::AceitaCientifico(QStringView S, QChar K, int P) const {
    if (!FCheckChars.contains(K) && !EhSinal(K))
        return false;
    const int E = static_cast<int>(S.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive)) + 1;
    if (K == FFormato.DecimalSeparator)
        return E > 0 ? P <= E && !S.first(E - 1).contains(K) : !S.contains(K);
    if (K == QLatin1Char('e') || K == QLatin1Char('E'))
        return E == 0 && P > 1;
    if (EhSinal(K))
        return P == 1 || P == E + 1;
    return true;
}

// Each character is judged with the input before it as context and its 1-based position in the
// input, not in the result, and the possibly rewritten character is the one kept.
QString TOrvNewNumEditModel::FilterText(const QString& S) const {
    QString Resultado;
    for (qsizetype i = 0; i < S.size(); ++i) {
        QChar K = S[i];
        // The context is a view: a long pasted text is not copied per character.
        if (AcceptsChar(QStringView(S).first(i), K, static_cast<int>(i) + 1))
            Resultado += K;
    }
    return Resultado;
}

// Each affix is removed once at its end: the suffix from the end, the prefix from the start, and
// the currency symbol from both ends along with its adjacent blanks; an empty affix is skipped.
// With suffix ' kg', 12 kg becomes 12.
QString TOrvNewNumEditModel::StripAffixes(const QString& S) const {
    QString Texto = S;
    const auto Tira = [&Texto](const QString& Afixo, bool DoFim, bool DoInicio, bool ComBrancos) {
        if (Afixo.isEmpty())
            return;
        if (DoFim && Texto.endsWith(Afixo)) {
            Texto.chop(Afixo.size());
            while (ComBrancos && !Texto.isEmpty() && Texto.back().isSpace())
                Texto.chop(1);
        }
        if (DoInicio && Texto.startsWith(Afixo)) {
            Texto.remove(0, Afixo.size());
            while (ComBrancos && !Texto.isEmpty() && Texto.front().isSpace())
                Texto.remove(0, 1);
        }
    };
    Tira(FDisplaySuffix, true, false, false);
    Tira(FDisplayPrefix, false, true, false);
    // The blank between the symbol and the number goes with the symbol, so
    // that a sign after it ("R$ -1,00") leads the remaining number.
    Tira(FFormato.CurrencyString, true, true, true);
    return Texto;
}

// --- Focus and typing -------------------------------------------------------------

void TOrvNewNumEditModel::FocoRecebido() {
    RefreshDisplay();
}

// Commits what the control shows, with affixes stripped, so typed text is filtered, clamped and
// reformatted when the focus leaves.
void TOrvNewNumEditModel::FocoPerdido() {
    SetEditText(StripAffixes(TextoExibido()));
}

// Keeps the committed text in step with typing without filtering, clamping, redrawing or
// notifying; Value reads the raw typed text until FocoPerdido commits it.
void TOrvNewNumEditModel::TextoEditado() {
    if (!FSelfChange)
        FEditText = StripAffixes(TextoExibido());
}
