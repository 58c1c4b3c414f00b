/*
 * A disabled edit keeps readable colours, window text on button face, instead of the toolkit's
 * faded ones, set at construction.
 */
#include "ui/OrvNewEdit.h"

#include <QPalette>

TOrvNewEdit::TOrvNewEdit(QWidget* parent) : TOrvCustomEdit(parent) {
    QPalette Cores = palette();
    Cores.setColor(QPalette::Disabled, QPalette::Text, Cores.color(QPalette::Active, QPalette::WindowText));
    Cores.setColor(QPalette::Disabled, QPalette::Base, Cores.color(QPalette::Active, QPalette::Button));
    setPalette(Cores);
}
