#include "ui/UnitFormOnTop.h"

TFormOnTop::TFormOnTop(QWidget* AOwner) : QWidget(AOwner, Qt::Dialog) {
    // Application modality blocks the other windows only while this one is
    // shown, and the toolkit lifts it on hide and on destruction, whatever
    // happened to those windows meanwhile.
    setWindowModality(Qt::ApplicationModal);
}
