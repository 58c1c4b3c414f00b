#pragma once

#include "ui/OrvCustomEdit.h"

// The text edit of the system's windows. A disabled one keeps its text in
// the window-text colour on a button-face background, so that a value the
// user may not change stays as readable as the others.
class TOrvNewEdit : public TOrvCustomEdit {
    Q_OBJECT

public:
    explicit TOrvNewEdit(QWidget* parent = nullptr);
};
