#pragma once

#include <QWidget>

// Base of the windows shown while a long operation runs on the interface
// thread: shown without a modal loop of its own, since the operation keeps
// pumping events itself, yet every other window of the program takes no
// input while it is on screen, and takes it again once it is hidden or gone.
class TFormOnTop : public QWidget {
    Q_OBJECT

public:
    explicit TFormOnTop(QWidget* AOwner = nullptr);
};
