#pragma once

#include "ui/OrvCustomEdit.h"

#include <QIcon>
#include <QKeySequence>
#include <functional>

class QToolButton;

// A single-line edit with a button at its right end, used for file and folder
// fields (the window picks the file on the button's click) and as the base of
// the numeric edit (whose button opens a pop-up). A double-click selects one
// segment of a path or of a dotted or listed text.
class TOrvNewComboEdit : public TOrvCustomEdit {
    Q_OBJECT

public:
    explicit TOrvNewComboEdit(QWidget* parent = nullptr);

    // Runs on a click of the button or on ClickKey.
    std::function<void(TOrvNewComboEdit* Sender)> OnButtonClick;

    bool ButtonFlat() const;
    void SetButtonFlat(bool Valor);
    bool ShowButton() const { return FShowButton; }
    void SetShowButton(bool Valor);
    // The button's picture; without one it shows an ellipsis.
    void SetGlyph(const QIcon& Glyph);
    // Key that presses the button (none by default: Alt+Down, the usual one,
    // turns the text to lower case here).
    void SetClickKey(const QKeySequence& Valor) { FClickKey = Valor; }
    QToolButton* Button() const { return FButton; }

    // The button's action: OnButtonClick. An edit with a pop-up opens it here
    // when the window gave no handler.
    virtual void DoClick();
    // Whether a pop-up of the edit is open; the keys are then the pop-up's.
    virtual bool PopupVisible() const { return false; }

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void PosicionaBotao();

    QToolButton* FButton;
    bool FShowButton = true;
    QKeySequence FClickKey;
};
