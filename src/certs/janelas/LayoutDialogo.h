#pragma once

class QDialog;
class QPushButton;
class QWidget;

// The layout the certificate windows share: their group box over a row of
// "O&k" (the default button) and "Cancelar" (which, like Escape, rejects
// the dialog) on the right. What "O&k" does is the window's own.
void MontaDialogo(QDialog& Dialogo, QWidget* Grupo, QPushButton* BtnOk, QPushButton* BtnCancel);
