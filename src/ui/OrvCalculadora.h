#pragma once

#include "ui/OrvFormatoNumero.h"

#include <QFrame>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QToolButton;

// The small pop-up calculator of the numeric fields: a display and a panel
// of buttons ("0"-"9", ",", "+", "-", "*", "/", "=", "%", "±", "sqrt", "1/x",
// "C"). Each button's click goes through Clique, which a field may chain
// behind its own handler. Closing it by any way but Esc hands its value back
// (Fechou with Aceito true).
class TOrvCalculadora : public QFrame {
    Q_OBJECT

public:
    explicit TOrvCalculadora(QWidget* parent = nullptr);

    // Opens under the given widget with Valor on the display.
    void Abre(QWidget* Abaixo, long double Valor);
    void Fecha(bool Aceito);

    long double Valor() const;
    QString Visor() const;
    // The panel with the buttons.
    QFrame* Painel() const { return FPainel; }
    // What a click of a button does on this calculator.
    void Clique(const QToolButton* Botao);
    // Presses the button of the character (digits, ",", operators, "=", "C",
    // "Q" square root, "R" reciprocal, "_" sign change); Backspace erases the
    // last digit typed.
    void Tecla(QChar K);

    // Keys pressed while the calculator is open; the field routes them.
    std::function<void(QKeyEvent* Event)> OnTecla;

signals:
    void VisorMudou(const QString& Texto);
    void Fechou(bool Aceito);

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void Digita(const QString& Caractere);
    void Opera(const QString& Operador);
    void Calcula();
    void MostraValor(long double Valor);
    void MostraVisor(const QString& Texto);

    TFormatoLocal FFormato;
    QLineEdit* FVisor;
    QFrame* FPainel;
    long double FAcumulado = 0;
    QString FOperador;
    bool FNovoNumero = true;
    bool FErro = false;
    bool FAceito = true;
};
