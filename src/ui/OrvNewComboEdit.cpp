#include "ui/OrvNewComboEdit.h"

#include <QMouseEvent>
#include <QStyle>
#include <QToolButton>

namespace {

// Width of the button, as the edits of the original library drew it.
constexpr int LarguraBotao = 21;

bool EhDelimitador(QChar c) {
    return QStringLiteral(" ,./:;\\|").contains(c);
}

// The word around the caret: from the delimiter before it to the one after,
// both left out. Answers the start and the length of the selection (the
// length is -1, a backward selection of the delimiter itself, when the caret
// sits just past one).
std::pair<int, int> PalavraNaPosicao(const QString& T, int Caret) {
    const int Tamanho = int(T.size());
    // i and j count from 1, as the caret's neighbours: T[i - 1] is the
    // character at position i.
    int i = std::max(1, std::min(Caret, Tamanho));
    int j = i;
    while (j >= 1 && !EhDelimitador(T[j - 1]))
        --j;
    while (i <= Tamanho && !EhDelimitador(T[i - 1]))
        ++i;
    return {j, i - j - 1};
}

} // namespace

TOrvNewComboEdit::TOrvNewComboEdit(QWidget* parent) : TOrvCustomEdit(parent), FButton(new QToolButton(this)) {
    FButton->setFocusPolicy(Qt::NoFocus);
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setAutoRaise(true);
    SetGlyph(QIcon());
    connect(FButton, &QToolButton::clicked, this, [this] { DoClick(); });
    PosicionaBotao();
}

bool TOrvNewComboEdit::ButtonFlat() const {
    return FButton->autoRaise();
}

void TOrvNewComboEdit::SetButtonFlat(bool Valor) {
    FButton->setAutoRaise(Valor);
}

void TOrvNewComboEdit::SetShowButton(bool Valor) {
    FShowButton = Valor;
    PosicionaBotao();
}

void TOrvNewComboEdit::SetGlyph(const QIcon& Glyph) {
    FButton->setIcon(Glyph);
    FButton->setText(Glyph.isNull() ? QStringLiteral("…") : QString());
}

void TOrvNewComboEdit::DoClick() {
    if (OnButtonClick)
        OnButtonClick(this);
}

void TOrvNewComboEdit::keyPressEvent(QKeyEvent* Event) {
    if (PopupVisible() && (EhEnter(Event) || EhMudancaDeCaixa(Event)))
        return;
    if (FShowButton && !FClickKey.isEmpty() && QKeySequence(Event->keyCombination()) == FClickKey) {
        DoClick();
        return;
    }
    TOrvCustomEdit::keyPressEvent(Event);
}

void TOrvNewComboEdit::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) {
        TOrvCustomEdit::mouseDoubleClickEvent(Event);
        return;
    }
    // Positions are those of the shown text, so the selection lands on what
    // the user clicked even before the text is trimmed.
    const QString T = text();
    if (T.isEmpty())
        return;
    const auto [Inicio, Tamanho] = PalavraNaPosicao(T, cursorPositionAt(Event->position().toPoint()));
    setSelection(Inicio, Tamanho);
}

void TOrvNewComboEdit::resizeEvent(QResizeEvent* Event) {
    TOrvCustomEdit::resizeEvent(Event);
    PosicionaBotao();
}

// The button sits inside the frame at the right end, and the text keeps clear
// of it through the right margin.
void TOrvNewComboEdit::PosicionaBotao() {
    FButton->setVisible(FShowButton);
    setTextMargins(0, 0, FShowButton ? LarguraBotao : 0, 0);
    const int Moldura = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    FButton->setGeometry(width() - Moldura - LarguraBotao, Moldura, LarguraBotao, height() - 2 * Moldura);
}
