#pragma once

#include "ui/OrvNavegaEnter.h"

#include <QFlags>
#include <QLineEdit>
#include <QString>
#include <functional>

// What the text edits of the library share: the text trimmed of blanks,
// Alt+Up and Alt+Down for upper and lower case, a paste the window may rewrite
// or refuse, Enter navigation, and a SetFocus that never fails. The plain edit
// (TOrvNewEdit), the edit with a button (TOrvNewComboEdit) and the numeric
// edit built on that one all derive from it.
class TOrvCustomEdit : public TNavegaEnter<TOrvCustomEdit, QLineEdit> {
    Q_OBJECT

public:
    // The clipboard commands a field allows (all by default).
    enum TClipboardCommand { caCopy = 0x1, caCut = 0x2, caPaste = 0x4, caUndo = 0x8 };
    Q_DECLARE_FLAGS(TClipboardCommands, TClipboardCommand)

    explicit TOrvCustomEdit(QWidget* parent = nullptr);

    // The toolkit's text, trimmed of leading and trailing blanks when
    // TrimText is on; writing trims the same way.
    QString Text() const;
    void SetText(const QString& Valor);
    bool TrimText() const { return FTrimText; }
    void SetTrimText(bool Valor) { FTrimText = Valor; }

    void SetClipboardCommands(TClipboardCommands Valor) { FClipboardCommands = Valor; }

    // Runs before a paste with the clipboard's text, which the handler may
    // rewrite; the clipboard keeps the rewritten text.
    std::function<void(TOrvCustomEdit* Sender, QString& S)> OnBeforePaste;
    std::function<void(TOrvCustomEdit* Sender)> OnAfterPaste;

    // A paste as the user makes it (keys or menu): ignored when read-only or
    // when the field does not allow paste, otherwise with the hooks above.
    void PasteFromClipboard();

    // False when the edit has no window of its own or it, or a parent below
    // the window, is hidden or disabled.
    bool CanFocus() const;
    // Gives the edit the focus when CanFocus; otherwise does nothing.
    void SetFocus();

protected:
    static bool EhMudancaDeCaixa(const QKeyEvent* Event);

    // The toolkit's own paste, between OnBeforePaste and OnAfterPaste.
    virtual void ExecutaColagem();

    void keyPressEvent(QKeyEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    void MudaCaixa(bool Maiusculas);

    bool FTrimText = true;
    TClipboardCommands FClipboardCommands = {caCopy, caCut, caPaste, caUndo};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TOrvCustomEdit::TClipboardCommands)
