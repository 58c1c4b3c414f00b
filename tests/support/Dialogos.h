#pragma once

#include <QString>
#include <Qt>
#include <functional>

class QAbstractButton;
class QWidget;

namespace suporte {

// Answers the next modal dialog that opens: as soon as a modal dialog other
// than the one showing now is on screen, `resposta` runs on it from the event
// loop. Call it just before the call that opens the dialog.
void RespondeModal(std::function<void(QWidget* dialogo)> resposta);

// The next modal dialog is answered by a click on this button.
void ClicaNoModal(const QString& botao);

// The next modal message dialog is read (its title and its "Message" text,
// kept in the given texts, which must outlive it) and answered by a click on this button.
void LeEClicaNoModal(const QString& botao, QString& titulo, QString& mensagem);

// The button of the window named `botao`, or else with that caption as the
// user reads it (the accelerator "&" and any count after it left out).
QAbstractButton* Botao(const QWidget* janela, const QString& botao);

// Clicks that button. A window without it fails the test and is closed, so
// that the test does not wait on it for ever.
void Clica(QWidget* janela, const QString& botao);

// Presses a key on the control that has the focus in the window, as a person
// at the keyboard would.
void Tecla(QWidget* janela, Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier);

} // namespace suporte
