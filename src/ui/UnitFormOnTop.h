#pragma once

#include <QPointer>
#include <QWidget>

class QPushButton;

// Base of the windows shown while a long operation runs on the interface
// thread: shown without a modal loop of its own, since the operation keeps
// pumping events itself, yet every other window of the program takes no
// input while it is on screen, and takes it again once it is hidden or gone.
class TFormOnTop : public QWidget {
    Q_OBJECT

public:
    explicit TFormOnTop(QWidget* AOwner = nullptr);

protected:
    // The button that Esc presses while it can be pressed (the window's "Cancelar").
    void DefineBotaoEsc(QPushButton* Botao);
    void keyPressEvent(QKeyEvent* Event) override;

private:
    QPointer<QPushButton> FBotaoEsc;
};
