#pragma once

#include "ui/OrvFormatoNumero.h"

#include <QColor>
#include <QString>
#include <QStringView>
#include <Qt>
#include <functional>

// Display formats of a numeric field and the characters each accepts.
enum TJvValidateEditDisplayFormat {
    dfAlphabetic = 0,
    dfAlphaNumeric = 1,
    dfBinary = 2,
    dfCheckChars = 3,
    dfCurrency = 4,
    dfCustom = 5,
    dfFloat = 6,
    dfFloatGeneral = 7,
    dfHex = 8,
    dfInteger = 9,
    dfNonCheckChars = 10,
    dfNone = 11,
    dfOctal = 12,
    dfPercent = 13,
    dfScientific = 14,
    dfYear = 15,
    dfDecimal = 16,
    dfIdentifier = 17,
    dfFloatFixed = 18,
    dfBcd = 19,
};

enum TJvValidateEditCriticalPointsCheck { cpNone, cpMinValue, cpMaxValue, cpBoth };

// Ranges of a numeric field shown in a colour of their own.
struct TJvValidateEditCriticalPoints {
    TJvValidateEditCriticalPointsCheck CheckPoints = cpNone;
    double MinValue = 0;
    double MaxValue = 0;
    bool MinValueIncluded = true;
    bool MaxValueIncluded = true;
    QColor ColorBelow = Qt::red;
    QColor ColorAbove = Qt::blue;
};

// The key code the keyboard handler records for the decimal key of the
// numeric keypad, whatever character the keyboard layout gives it.
inline constexpr quint16 VK_DECIMAL = 110;

// Value and display of a numeric field, apart from any window. Two texts are
// kept apart: EditText, the bare value ("-1234,5"), and the displayed text,
// EditText formatted for the display format and wrapped in DisplayPrefix and
// DisplaySuffix ("R$ 1.234,50 un."). Values are read from EditText by
// format, written to it by format, limited by MinValue/MaxValue and announced
// through OnValueChanged. Every write of EditText goes through one commit:
// filter, two-digit-year expansion, limits, display, change notification.
//
// On its own the class keeps the displayed text itself; the numeric edit
// control builds on it and shows that text in its window.
class TOrvNewNumEditModel {
public:
    TOrvNewNumEditModel();
    virtual ~TOrvNewNumEditModel() = default;
    TOrvNewNumEditModel(const TOrvNewNumEditModel&) = delete;
    TOrvNewNumEditModel& operator=(const TOrvNewNumEditModel&) = delete;

    // Events. OnCustomGetValue gives the value of a custom-format text and
    // starts at 0; OnDecimalRounding rounds a value for the display and
    // starts at the value itself.
    std::function<void()> OnValueChanged;
    std::function<void(bool& IsValid)> OnIsValid;
    std::function<void(double& DecimalRoundedValue, double Value)> OnDecimalRounding;
    std::function<void(const QString& Text, long double& Value)> OnCustomGetValue;
    std::function<void(QChar Key, const QString& AText, int Pos, bool& IsValid)> OnCustomValidate;

    TJvValidateEditDisplayFormat DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(TJvValidateEditDisplayFormat Valor);
    quint32 DecimalPlaces() const { return FDecimalPlaces; }
    void SetDecimalPlaces(quint32 Valor);
    QString CheckChars() const { return FCheckChars; }
    void SetCheckChars(const QString& Valor);
    QString DisplayPrefix() const { return FDisplayPrefix; }
    void SetDisplayPrefix(const QString& Valor);
    QString DisplaySuffix() const { return FDisplaySuffix; }
    void SetDisplaySuffix(const QString& Valor);
    QString CustomFormat() const { return FCustomFormat; }
    void SetCustomFormat(const QString& Valor) { FCustomFormat = Valor; }

    long double MinValue() const { return FMinValue; }
    void SetMinValue(long double Valor);
    long double MaxValue() const { return FMaxValue; }
    void SetMaxValue(long double Valor);
    bool HasMinValue() const { return FHasMinValue; }
    void SetHasMinValue(bool Valor);
    bool HasMaxValue() const { return FHasMaxValue; }
    void SetHasMaxValue(bool Valor);

    bool ZeroEmpty() const { return FZeroEmpty; }
    void SetZeroEmpty(bool Valor);
    bool AllowEmpty() const { return FAllowEmpty; }
    void SetAllowEmpty(bool Valor) { FAllowEmpty = Valor; }
    bool TrimDecimals() const { return FTrimDecimals; }
    void SetTrimDecimals(bool Valor);
    bool AutoAlignment() const { return FAutoAlignment; }
    void SetAutoAlignment(bool Valor) { FAutoAlignment = Valor; }

    const TJvValidateEditCriticalPoints& CriticalPoints() const { return FCriticalPoints; }
    void SetCriticalPoints(const TJvValidateEditCriticalPoints& Valor);

    // What the field shows and how: alignment, maximum length (0 = none),
    // font colour (the critical colours or the standard one).
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment Valor);
    int MaxLength() const { return FMaxLength; }
    QColor FontColor() const { return FFontColor; }
    // A font colour set from outside: shown outside the critical ranges.
    void SetFontColor(const QColor& Valor);

    bool ForceDecimalSeparatorInput() const { return FForceDecimalSeparatorInput; }
    void SetForceDecimalSeparatorInput(bool Valor) { FForceDecimalSeparatorInput = Valor; }

    // Locale settings of the texts (the program's locale when created).
    const TFormatoLocal& FormatoLocal() const { return FFormato; }
    void SetFormatoLocal(const TFormatoLocal& Valor);

    QString EditText() const { return FEditText; }
    // Commits T: filter, year expansion, limits, display, notification.
    void SetEditText(const QString& T);
    // The displayed text; writing it commits it as EditText.
    QString Text() const { return TextoExibido(); }
    void SetText(const QString& Valor);

    long double Value() const;
    void SetValue(long double Valor);
    qint64 AsInteger() const;
    void SetAsInteger(qint64 Valor);
    // Currency amounts in units of 1/10000.
    qint64 AsCurrency() const;
    void SetAsCurrency(qint64 Unidades);

    bool IsValid() const;
    // Zero in the numeric formats, the empty text in the others.
    virtual void Clear();
    // Takes the formats, limits and critical points of another field.
    void Assign(const TOrvNewNumEditModel& Source);

    void RefreshDisplay();
    // Whether K may stand at position P (from 1) after the text S; may turn
    // the keypad's decimal key into the locale's decimal separator.
    virtual bool AcceptsChar(QStringView S, QChar& K, int P) const;
    // S with the characters AcceptsChar refuses left out.
    QString FilterText(const QString& S) const;
    // S without DisplayPrefix, DisplaySuffix and the currency symbol.
    QString StripAffixes(const QString& S) const;

    // Focus changes and the user's typing, as the control reports them.
    void FocoRecebido();
    void FocoPerdido();
    void TextoEditado();

protected:
    struct TSelecao {
        int Inicio = 0;
        int Tamanho = 0;
    };
    // The displayed text as the field holds it, and writing it there.
    virtual QString TextoExibido() const { return FTextoExibido; }
    virtual void ExibeTexto(const QString& Texto) { FTextoExibido = Texto; }
    // The field's selection; a field without a window has none.
    virtual TSelecao Selecao() const { return {}; }
    // Alignment, maximum length or font colour changed.
    virtual void AparenciaMudou() {}

    // EditText as last committed.
    QString EnterText() const { return FEnterText; }
    bool EhFormatoNumerico() const;
    bool EhFormatoLimitado() const;

    quint16 FLastDownKey = 0;

private:
    void RecalcCheckChars();
    void ConverteTextoDoFormato(TJvValidateEditDisplayFormat Anterior);
    QString ExpandeAno(const QString& Texto) const;
    void ClampToMax();
    void ClampToMin();
    long double ClampFloat(long double Valor) const;
    qint64 ClampInteger(qint64 Valor) const;
    qint64 ClampCurrency(qint64 Unidades) const;
    long double ParseScientific(const QString& Texto) const;
    double RoundForDisplay(long double Valor) const;
    QString TextoDoFormato();
    void ShowDisplayText(const QString& S);
    void NotifyValueChanged();
    void ApplyCriticalColor();
    bool AceitaMoeda(QStringView S, QChar& K, int P, int Selecionado) const;
    bool AceitaCientifico(QStringView S, QChar K, int P) const;
    int Base() const;

    TFormatoLocal FFormato;
    QString FEditText;
    QString FEnterText;
    QString FTextoExibido;
    TJvValidateEditDisplayFormat FDisplayFormat = dfInteger;
    quint32 FDecimalPlaces = 0;
    QString FCheckChars = QStringLiteral("01234567890");
    QString FDisplayPrefix;
    QString FDisplaySuffix;
    QString FCustomFormat;
    long double FMinValue = 0;
    long double FMaxValue = 0;
    bool FHasMinValue = false;
    bool FHasMaxValue = false;
    bool FZeroEmpty = false;
    bool FAllowEmpty = false;
    bool FTrimDecimals = false;
    bool FAutoAlignment = true;
    TJvValidateEditCriticalPoints FCriticalPoints;
    QColor FStandardFontColor = Qt::black;
    QColor FFontColor = Qt::black;
    Qt::Alignment FAlignment = Qt::AlignRight | Qt::AlignVCenter;
    int FMaxLength = 0;
    bool FSelfChange = false;
    bool FEnforcingMinMaxValue = false;
    // The keypad's decimal key always types the locale's separator: the
    // layout's own character for it cannot be asked for on every desktop.
    bool FForceDecimalSeparatorInput = true;
};
