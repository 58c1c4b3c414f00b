#include "ui/UnitFormOnTop.h"

#include <QKeyEvent>
#include <QPushButton>

TFormOnTop::TFormOnTop(QWidget* AOwner) : QWidget(AOwner, Qt::Dialog) {
    // Application modality blocks the other windows only while this one is
    // shown, and the toolkit lifts it on hide and on destruction, whatever
    // happened to those windows meanwhile.
    setWindowModality(Qt::ApplicationModal);
}

void TFormOnTop::keyPressEvent(QKeyEvent* Event) {
    if (FBotaoEsc && Event->key() == Qt::Key_Escape) {
        if (FBotaoEsc->isEnabled())
            FBotaoEsc->click();
        return;
    }
    QWidget::keyPressEvent(Event);
}

void TFormOnTop::DefineBotaoEsc(QPushButton* Botao) {
    FBotaoEsc = Botao;
}
