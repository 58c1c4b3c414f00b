#pragma once

#include <QDialog>
#include <QKeyEvent>
#include <functional>

// Handler of Enter in an input control. MoveToNextControl comes in true; the
// window clears it to keep the focus where it is (Enter is swallowed all the
// same).
template <class TControle>
using TOnEnterKeyPress = std::function<void(TControle* Sender, bool& MoveToNextControl)>;

// Enter moves through a window as Tab does, Shift+Enter as Shift+Tab: the
// people who key in data here keep a hand on the numeric keypad. TControle is
// the control class built on this one, TBase the toolkit's control below it.
template <class TControle, class TBase> class TNavegaEnter : public TBase {
public:
    using TBase::TBase;

    TOnEnterKeyPress<TControle> OnEnterKeyPress;

protected:
    static bool EhEnter(const QKeyEvent* Event) {
        return Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter;
    }

    // Enter never reaches the toolkit: a dialog would take it for a press of
    // its default button.
    void keyPressEvent(QKeyEvent* Event) override {
        if (EhEnter(Event))
            NavegaComEnter(Event->modifiers().testFlag(Qt::ShiftModifier));
        else
            TBase::keyPressEvent(Event);
    }

    // In a dialog Escape is the dialog's: Windows hands it to the cancel
    // button before the control with the focus sees it, and Escape is a Qt
    // dialog's cancel key. The event goes on to the dialog, ignored here; a
    // control elsewhere keeps the key for itself.
    bool EscapeDoDialogo(QKeyEvent* Event) const {
        if (Event->key() != Qt::Key_Escape || !qobject_cast<const QDialog*>(this->window()))
            return false;
        Event->ignore();
        return true;
    }

    void NavegaComEnter(bool Anterior) {
        bool MoveToNextControl = true;
        if (OnEnterKeyPress)
            OnEnterKeyPress(static_cast<TControle*>(this), MoveToNextControl);
        // The window's own tab order, wrapping at its ends. The focus arrives
        // for Tab's reason, so the style shows the focus frame from now on.
        if (MoveToNextControl && !this->isWindow())
            this->focusNextPrevChild(!Anterior);
    }
};
