#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>
#include <functional>
#include <memory>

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

// What a person saw in a message dialog: its text and the name of the button
// that had the focus.
struct MensagemVista {
    QString Texto;
    QString Foco;
};

// Answers the next message dialogs in turn, the n-th by a click on the n-th
// button of Botoes, and notes each one; other modal windows that open
// meanwhile (a progress or animation window) are passed over. Call it just
// before the call that shows them.
std::shared_ptr<QList<MensagemVista>> RespondeMensagens(const QStringList& Botoes);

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
