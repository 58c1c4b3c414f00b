#pragma once

#include "ui/OrvNavegaEnter.h"

#include <QCheckBox>

// The check box of the system's windows: Enter moves on as in the edits.
class TOrvNewCheckBox : public TNavegaEnter<TOrvNewCheckBox, QCheckBox> {
    Q_OBJECT

public:
    using TNavegaEnter::TNavegaEnter;
};
