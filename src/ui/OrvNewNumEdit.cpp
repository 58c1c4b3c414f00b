/*
 * Joins the numeric value model to a line edit with a calculator pop-up. The model keeps the
 * committed text and uses this control, through TextoExibido, ExibeTexto, Selecao and
 * AparenciaMudou, to show it and to report the caret. Each key press is sorted in keyPressEvent
 * into a command, a calculator key, an editing key or a character that the model's AcceptsChar
 * must allow. While the calculator is open, the field mirrors its display and keys typed in it
 * come back through keyPressEvent; closing it either commits its value or redraws the committed
 * one. Calculator button clicks are rerouted so that each click first passes through
 * AddHistoryLine.
 */
#include "ui/OrvNewNumEdit.h"

#include "ui/OrvCalculadora.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextEdit>
#include <QToolButton>
#include <cmath>

namespace {

// Ceiling for '+' on an integer field whose MaxValue is 0: the largest 32-bit signed integer, so
// 2147483646 still steps up and 2147483647 stays.
constexpr long double MaiorInteiro = 2147483647.0L;

// Characters that still reach the field once the command characters have
// been dealt with: copy, backspace, paste, cut, digits and the separators.
bool ChegaAoCampo(QChar K, QChar Separador) {
    return K.unicode() == 3 || K.unicode() == 8 || K.unicode() == 22 || K.unicode() == 24 ||
           K == QLatin1Char('.') || (K >= QLatin1Char('0') && K <= QLatin1Char('9')) || K == Separador;
}

// Only ASCII letters change case, so command and calculator letters match in either case and every
// other character passes unchanged.
QChar Maiuscula(QChar K) {
    return K >= QLatin1Char('a') && K <= QLatin1Char('z') ? K.toUpper() : K;
}

// The button's picture: a small calculator.
QIcon Glifo() {
    QPixmap Imagem(16, 16);
    Imagem.fill(Qt::transparent);
    QPainter p(&Imagem);
    p.setPen(Qt::black);
    p.drawRect(2, 0, 11, 15);
    p.fillRect(4, 2, 8, 3, Qt::darkGreen);
    for (int Linha = 0; Linha < 3; ++Linha)
        for (int Coluna = 0; Coluna < 3; ++Coluna)
            p.fillRect(4 + Coluna * 3, 7 + Linha * 3, 2, 2, Qt::black);
    return QIcon(Imagem);
}

} // namespace

// The calculator exists before SetupCalculator rewires its buttons. SetFontColor takes the
// palette's text colour as the standard colour that critical-point colouring falls back to, and
// AparenciaMudou then pushes the model's alignment and length limit to the edit. textEdited fires
// only for the user's typing, so TextoEditado copies typed text into the model and the model's own
// writes do not echo back.
TOrvNewNumEdit::TOrvNewNumEdit(QWidget* parent)
    : TOrvNewComboEdit(parent), FCalculadora(new TOrvCalculadora(this)) {
    resize(97, sizeHint().height());
    SetButtonFlat(true);
    SetClickKey(QKeySequence(Qt::Key_F3));
    SetGlyph(Glifo());
    SetFontColor(palette().color(QPalette::Text));
    AparenciaMudou();
    connect(this, &QLineEdit::textEdited, this, [this] { TextoEditado(); });
    SetupCalculator();
}

// --- The model's window -------------------------------------------------------

QString TOrvNewNumEdit::TextoExibido() const {
    return text();
}

void TOrvNewNumEdit::ExibeTexto(const QString& Texto) {
    setText(Texto);
}

// With no selection this answers the caret with length 0, so AcceptsChar's 1-based position is the
// caret plus one. With a selection it answers its start, so a typed character is checked as if
// placed where the selection begins.
TOrvNewNumEditModel::TSelecao TOrvNewNumEdit::Selecao() const {
    if (!hasSelectedText())
        return {cursorPosition(), 0};
    return {selectionStart(), selectionLength()};
}

// A MaxLength of 0 means no limit and maps to 32767, QLineEdit's own default. The palette is
// replaced only when the colour differs, since the model calls this after many property changes.
void TOrvNewNumEdit::AparenciaMudou() {
    setAlignment(Alignment());
    setMaxLength(MaxLength() == 0 ? 32767 : MaxLength());
    QPalette Paleta = palette();
    if (Paleta.color(QPalette::Text) != FontColor()) {
        Paleta.setColor(QPalette::Text, FontColor());
        setPalette(Paleta);
    }
}

// Clears the value through the model and also empties the calculator's history.
void TOrvNewNumEdit::Clear() {
    TOrvNewNumEditModel::Clear();
    ClearHistory();
}

// --- Keyboard -------------------------------------------------------------------

void TOrvNewNumEdit::keyPressEvent(QKeyEvent* Event) {
    // The keypad's decimal key is recorded as VK_DECIMAL in FLastDownKey, which AcceptsChar reads
    // to force the locale's separator; the record lasts until a key is released.
    const bool Teclado = Event->modifiers().testFlag(Qt::KeypadModifier);
    const bool TeclaDecimal = Teclado && (Event->key() == Qt::Key_Period || Event->key() == Qt::Key_Comma);
    FLastDownKey = TeclaDecimal ? VK_DECIMAL : static_cast<quint16>(Event->key());
    // Esc with the calculator open cancels it. Otherwise, unless a dialog takes the key, it
    // rewrites the field with the last committed text and selects it all.
    if (Event->key() == Qt::Key_Escape) {
        if (PopupVisible()) {
            FCalculadora->Fecha(false);
        } else if (!EscapeDoDialogo(Event)) {
            SetEditText(EnterText());
            setSelection(0, static_cast<int>(EditText().size()));
        }
        return;
    }
    // Enter while the calculator is open finishes its sum as '=' would; with the calculator
    // closed, Enter goes to the base edit below.
    if (EhEnter(Event) && PopupVisible()) {
        FCalculadora->Tecla(QLatin1Char('='));
        return;
    }
    // Copy, cut and paste keep their keys whatever character they carry.
    if (Event->matches(QKeySequence::Copy) || Event->matches(QKeySequence::Cut) ||
        Event->matches(QKeySequence::Paste)) {
        TOrvNewComboEdit::keyPressEvent(Event);
        return;
    }
    const QString Texto = Event->text();
    // Keys without a character of their own (Delete gives DEL here) are
    // editing keys.
    if (Texto.size() != 1 || EhEnter(Event) || Texto[0] == QChar(0x7f)) {
        TOrvNewComboEdit::keyPressEvent(Event);
        return;
    }
    // Both ',' and '.' are taken as the decimal separator, so 1.5 and 1,5 type the same in any
    // locale.
    QChar K = Texto[0];
    if (K == QLatin1Char(',') || K == QLatin1Char('.'))
        K = FormatoLocal().DecimalSeparator;
    // Only 'C' and 'D' are consumed here. '+' and '-' change the value and then fall through; they
    // are not among ChegaAoCampo's characters, so they go no further unless the calculator is
    // open.
    if (ExecutaComando(K))
        return;
    // With the calculator open its keys go to it upper-cased, so 'q' and 'Q' act as one key.
    if (PopupVisible() && VaiParaCalculadora(K)) {
        FCalculadora->Tecla(Maiuscula(K));
        return;
    }
    // Control characters skip the model's check. AcceptsChar may rewrite K, for instance into the
    // locale's separator after the keypad's decimal key, and PassaTecla then sends the rewritten
    // character.
    if (K >= QLatin1Char(' ') && !AcceptsChar(StripAffixes(text()), K, Selecao().Inicio + 1))
        return;
    // With the calculator closed, even an accepted character reaches the field only if it is a
    // digit, a separator or one of the editing control codes.
    if (PopupVisible() || ChegaAoCampo(Maiuscula(K), FormatoLocal().DecimalSeparator))
        PassaTecla(Event, K);
}

// Releasing any key ends the keypad-decimal state.
void TOrvNewNumEdit::keyReleaseEvent(QKeyEvent* Event) {
    FLastDownKey = 0;
    TOrvNewComboEdit::keyReleaseEvent(Event);
}

// "+", "-", "C" and "D" change the value instead of being typed. Answers
// whether the character is consumed here.
bool TOrvNewNumEdit::ExecutaComando(QChar K) {
    if (isReadOnly() || PopupVisible())
        return false;
    const long double V = Value();
    const long double Modulo = std::fabs(V);
    switch (Maiuscula(K).unicode()) {
    case '+':
        if (DisplayFormat() == dfInteger) {
            if (V + 1 <= (MaxValue() == 0 ? MaiorInteiro : MaxValue()))
                SetValue(std::trunc(V) + 1);
        } else if (MaxValue() == 0 || Modulo < MaxValue()) {
            SetValue(Modulo);
        }
        selectAll();
        return false;
    case '-':
        if (DisplayFormat() == dfInteger) {
            if (V - 1 >= MinValue())
                SetValue(std::trunc(V) - 1);
        } else if (MinValue() == 0 || -Modulo > MinValue()) {
            SetValue(-Modulo);
        }
        selectAll();
        return false;
    case 'C':
        SetValue(Modulo);
        selectAll();
        return true;
    case 'D':
        SetValue(-Modulo);
        selectAll();
        return true;
    default:
        return false;
    }
}

// The thousands separator is refused unless it equals the decimal one. Backspace, the decimal
// separator and the listed operator, digit and letter keys go to the calculator, letters in either
// case.
bool TOrvNewNumEdit::VaiParaCalculadora(QChar K) const {
    const QChar Separador = FormatoLocal().DecimalSeparator;
    if (K == FormatoLocal().ThousandSeparator && K != Separador)
        return false;
    return K.unicode() == 8 || K == Separador ||
           QStringLiteral("%*+,-./0123456789=CQR_").contains(Maiuscula(K));
}

// The key goes on to the edit with the character as it was finally decided.
void TOrvNewNumEdit::PassaTecla(QKeyEvent* Event, QChar K) {
    // An unchanged character lets the original event through. Otherwise a copy with the same key,
    // modifiers, repeat flag and count carries the new text.
    if (K == Event->text()[0]) {
        TOrvNewComboEdit::keyPressEvent(Event);
        return;
    }
    QKeyEvent Trocada(Event->type(), Event->key(), Event->modifiers(), QString(K), Event->isAutoRepeat(),
                      static_cast<quint16>(Event->count()));
    TOrvNewComboEdit::keyPressEvent(&Trocada);
}

// Focus coming back from the calculator pop-up does not redisplay; any other arrival redraws the
// committed value through the model.
void TOrvNewNumEdit::focusInEvent(QFocusEvent* Event) {
    if (Event->reason() != Qt::PopupFocusReason)
        FocoRecebido();
    TOrvNewComboEdit::focusInEvent(Event);
}

void TOrvNewNumEdit::focusOutEvent(QFocusEvent* Event) {
    // The calculator takes the keyboard while it is open; the field's value
    // is settled when it closes.
    if (Event->reason() != Qt::PopupFocusReason)
        FocoPerdido();
    TOrvNewComboEdit::focusOutEvent(Event);
}

// --- Paste ---------------------------------------------------------------------------

void TOrvNewNumEdit::ExecutaColagem() {
    // After the base pastes, the whole field, with affixes stripped, is re-filtered character by
    // character and committed, so pasted characters the format rejects are dropped.
    TOrvNewComboEdit::ExecutaColagem();
    SetEditText(FilterText(StripAffixes(text())));
    selectAll();
}

// --- Calculator ----------------------------------------------------------------------

bool TOrvNewNumEdit::PopupVisible() const {
    return FCalculadora->isVisible();
}

// A window's OnButtonClick handler takes precedence over the calculator. Without one, the button
// toggles it, and a second click closes it with its value accepted.
void TOrvNewNumEdit::DoClick() {
    if (OnButtonClick)
        TOrvNewComboEdit::DoClick();
    else if (PopupVisible())
        FCalculadora->Fecha(true);
    else
        FCalculadora->Abre(this, Value());
}

void TOrvNewNumEdit::SetupCalculator() {
    // Each calculator button is disconnected from the calculator and reconnected here.
    // FOldBtnClick keeps the calculator's own Clique so that CalcButtonClick can run it after
    // writing the history. OnTecla sends keys pressed inside the calculator back to this
    // keyPressEvent.
    FCalcPanel = FCalculadora->Painel();
    const QList<QToolButton*> Botoes = FCalcPanel->findChildren<QToolButton*>();
    FOldBtnClick = [Calculadora = FCalculadora](const QToolButton* Botao) { Calculadora->Clique(Botao); };
    for (QToolButton* Botao : Botoes) {
        disconnect(Botao, &QToolButton::clicked, FCalculadora, nullptr);
        connect(Botao, &QToolButton::clicked, this, [this, Botao] { CalcButtonClick(Botao); });
    }
    FCalculadora->OnTecla = [this](QKeyEvent* Event) { keyPressEvent(Event); };
    // The field shows the calculator's display while it is open.
    connect(FCalculadora, &TOrvCalculadora::VisorMudou, this, [this](const QString& Texto) {
        if (PopupVisible())
            setText(Texto);
    });
    connect(FCalculadora, &TOrvCalculadora::Fechou, this, &TOrvNewNumEdit::FechouCalculadora);

    // The history is a read-only memo inside the calculator's panel that never takes focus, so the
    // keyboard stays with the calculator; its background takes the panel's window colour.
    FHistoryMemo = new QTextEdit(FCalcPanel);
    FHistoryMemo->setObjectName(QStringLiteral("HistoryMemo"));
    FHistoryMemo->setGeometry(135, 6, 104, 113);
    FHistoryMemo->setFrameStyle(QFrame::Box | QFrame::Plain);
    FHistoryMemo->setLineWidth(1);
    FHistoryMemo->setFont(QFont(QStringLiteral("Courier New"), 7));
    FHistoryMemo->setAlignment(Qt::AlignRight);
    FHistoryMemo->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    FHistoryMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    FHistoryMemo->setReadOnly(true);
    FHistoryMemo->setFocusPolicy(Qt::NoFocus);
    QPalette Paleta = FHistoryMemo->palette();
    Paleta.setColor(QPalette::Base, FCalcPanel->palette().color(QPalette::Window));
    FHistoryMemo->setPalette(Paleta);
}

// The history line is written before the calculator acts, so it records the number on display when
// the button was pressed.
void TOrvNewNumEdit::CalcButtonClick(const QToolButton* Botao) {
    AddHistoryLine(Botao->text());
    FOldBtnClick(Botao);
}

void TOrvNewNumEdit::AddHistoryLine(const QString& Caption) {
    // 'C' clears the history. Each listed operator caption appends the field's current number,
    // written with grouping and two decimals, followed by a one-character mark; any other caption,
    // such as a digit, writes nothing.
    if (Caption == QLatin1String("C")) {
        ClearHistory();
        return;
    }
    static const QList<std::pair<QString, QString>> Marcas{
        {QStringLiteral("="), QStringLiteral("=")},    {QStringLiteral("±"), QStringLiteral("_")},
        {QStringLiteral("/"), QStringLiteral("/")},    {QStringLiteral("*"), QStringLiteral("*")},
        {QStringLiteral("-"), QStringLiteral("-")},    {QStringLiteral("+"), QStringLiteral("+")},
        {QStringLiteral("sqrt"), QStringLiteral("q")}, {QStringLiteral("%"), QStringLiteral("%")},
        {QStringLiteral("1/x"), QStringLiteral("r")}};
    for (const auto& [Legenda, Marca] : Marcas) {
        if (Caption == Legenda) {
            const long double Numero = LeRealLeniente(text(), FormatoLocal());
            FHistoryMemo->append(FormatFloat(QStringLiteral("#,##0.00"), Numero, FormatoLocal()) +
                                 QLatin1Char(' ') + Marca);
            return;
        }
    }
}

void TOrvNewNumEdit::ClearHistory() {
    FHistoryMemo->clear();
}

// An accepted close commits the calculator's value through SetValue, which filters, clamps and
// notifies. A cancelled close redraws the committed value over the calculator display that
// VisorMudou left in the field.
void TOrvNewNumEdit::FechouCalculadora(bool Aceito) {
    if (Aceito)
        SetValue(FCalculadora->Valor());
    else
        RefreshDisplay();
    selectAll();
}
