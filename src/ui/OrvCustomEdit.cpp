/*
 * Adds to a line edit a mask of allowed clipboard commands, paste hooks, case-changing keys and a
 * guarded focus call. Keys and the context menu are both mapped through the one Comandos table to
 * a permission flag. Refused commands are swallowed as keys or greyed out in the menu. A paste
 * from either path goes through PasteFromClipboard, so OnBeforePaste, the toolkit paste in
 * ExecutaColagem and OnAfterPaste run in that order.
 */
#include "ui/OrvCustomEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <optional>

namespace {

// The clipboard commands as keys and as the toolkit's context-menu entries.
struct TComando {
    QKeySequence::StandardKey Tecla;
    // Object names of the toolkit's standard context-menu actions, which ComandoDaAcao matches
    // against.
    const char* Acao;
    TOrvCustomEdit::TClipboardCommand Comando;
};

constexpr TComando Comandos[] = {
    {QKeySequence::Copy, "edit-copy", TOrvCustomEdit::caCopy},
    {QKeySequence::Cut, "edit-cut", TOrvCustomEdit::caCut},
    {QKeySequence::Paste, "edit-paste", TOrvCustomEdit::caPaste},
    {QKeySequence::Undo, "edit-undo", TOrvCustomEdit::caUndo},
    {QKeySequence::Redo, "edit-redo", TOrvCustomEdit::caUndo},
};

std::optional<TOrvCustomEdit::TClipboardCommand> ComandoDaTecla(const QKeyEvent* Event) {
    for (const TComando& c : Comandos)
        if (Event->matches(c.Tecla))
            return c.Comando;
    return std::nullopt;
}

std::optional<TOrvCustomEdit::TClipboardCommand> ComandoDaAcao(const QAction* Acao) {
    for (const TComando& c : Comandos)
        if (Acao->objectName() == QLatin1String(c.Acao))
            return c.Comando;
    return std::nullopt;
}

} // namespace

TOrvCustomEdit::TOrvCustomEdit(QWidget* parent) : TNavegaEnter(parent) {}

QString TOrvCustomEdit::Text() const {
    return FTrimText ? text().trimmed() : text();
}

void TOrvCustomEdit::SetText(const QString& Valor) {
    setText(FTrimText ? Valor.trimmed() : Valor);
}

void TOrvCustomEdit::PasteFromClipboard() {
    if (isReadOnly() || !FClipboardCommands.testFlag(caPaste))
        return;
    QClipboard* Clipboard = QGuiApplication::clipboard();
    const QMimeData* Dados = Clipboard->mimeData();
    // The hook runs only when the clipboard holds text; OnAfterPaste runs either way.
    if (OnBeforePaste && Dados && Dados->hasText()) {
        QString S = Clipboard->text();
        OnBeforePaste(this, S);
        // Writing the text back makes the toolkit paste the rewritten text, and the clipboard
        // keeps it afterwards.
        Clipboard->setText(S);
    }
    ExecutaColagem();
    if (OnAfterPaste)
        OnAfterPaste(this);
}

void TOrvCustomEdit::ExecutaColagem() {
    paste();
}

bool TOrvCustomEdit::CanFocus() const {
    const QWidget* Form = window();
    // A widget that is its own window has no separate window to check against, so it is refused.
    if (Form == this || !isVisibleTo(Form) || !isEnabledTo(Form))
        return false;
    // A window that passes the checks above is refused only when it is hidden and is also the
    // active window.
    return Form->isVisible() || QApplication::activeWindow() != Form;
}

void TOrvCustomEdit::SetFocus() {
    if (CanFocus())
        setFocus(Qt::OtherFocusReason);
}

bool TOrvCustomEdit::EhMudancaDeCaixa(const QKeyEvent* Event) {
    return Event->modifiers().testFlag(Qt::AltModifier) &&
           (Event->key() == Qt::Key_Up || Event->key() == Qt::Key_Down);
}

void TOrvCustomEdit::keyPressEvent(QKeyEvent* Event) {
    // Checked first, so Alt+Up and Alt+Down never reach the base class.
    if (EhMudancaDeCaixa(Event)) {
        MudaCaixa(Event->key() == Qt::Key_Up);
        return;
    }
    const auto Comando = ComandoDaTecla(Event);
    // Paste always goes to PasteFromClipboard, which returns early when paste is refused; other
    // refused commands are swallowed, and keys that are no command pass on.
    if (Comando == caPaste)
        PasteFromClipboard();
    else if (!Comando || FClipboardCommands.testFlag(*Comando))
        TNavegaEnter::keyPressEvent(Event);
}

void TOrvCustomEdit::contextMenuEvent(QContextMenuEvent* Event) {
    QMenu* Menu = createStandardContextMenu();
    // The menu deletes itself once closed, since nothing else keeps it.
    Menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* Acao : Menu->actions()) {
        const auto Comando = ComandoDaAcao(Acao);
        if (!Comando)
            continue;
        Acao->setEnabled(Acao->isEnabled() && FClipboardCommands.testFlag(*Comando));
        // The menu's paste goes through the same hooks as the keys'.
        if (Comando == caPaste) {
            // Every existing connection of triggered is removed, so the toolkit's direct paste no
            // longer runs beside the hooked one.
            disconnect(Acao, &QAction::triggered, nullptr, nullptr);
            connect(Acao, &QAction::triggered, this, &TOrvCustomEdit::PasteFromClipboard);
        }
    }
    Menu->popup(Event->globalPos());
}

void TOrvCustomEdit::MudaCaixa(bool Maiusculas) {
    // A read-only field shows a value the window owns; the keys leave it be.
    if (!isReadOnly()) {
        // Case follows the default locale, and SetText trims the result when TrimText is on.
        const QLocale Local;
        SetText(Maiusculas ? Local.toUpper(Text()) : Local.toLower(Text()));
    }
    // The whole text is selected even when the field is read-only.
    selectAll();
}
