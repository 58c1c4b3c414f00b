#pragma once

#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewNumEditModel.h"

#include <functional>

class QTextEdit;
class QToolButton;
class TOrvCalculadora;

// The numeric input field: port numbers, connection numbers, revisions,
// amounts. The value model decides what the field holds and shows; this
// control adds the keyboard: only digits, the decimal separator and editing
// keys are typed; "+" and "-" step an integer or set the sign, "C" and "D"
// make the value positive or negative; "," and "." and the keypad's decimal
// key type the locale's separator; Esc restores the last committed value.
// Its button (key F3) opens a calculator whose operations are written to a
// history beside it.
class TOrvNewNumEdit : public TOrvNewComboEdit, public TOrvNewNumEditModel {
    Q_OBJECT

public:
    explicit TOrvNewNumEdit(QWidget* parent = nullptr);

    using TOrvNewNumEditModel::SetText;
    using TOrvNewNumEditModel::Text;

    void Clear() override;
    void ClearHistory();

    bool PopupVisible() const override;
    void DoClick() override;

    TOrvCalculadora* Calculadora() const { return FCalculadora; }
    QTextEdit* HistoryMemo() const { return FHistoryMemo; }

protected:
    QString TextoExibido() const override;
    void ExibeTexto(const QString& Texto) override;
    TSelecao Selecao() const override;
    void AparenciaMudou() override;
    void ExecutaColagem() override;

    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;

private:
    void SetupCalculator();
    void CalcButtonClick(const QToolButton* Botao);
    void AddHistoryLine(const QString& Caption);
    void FechouCalculadora(bool Aceito);
    bool ExecutaComando(QChar K);
    bool VaiParaCalculadora(QChar K) const;
    void PassaTecla(QKeyEvent* Event, QChar K);

    TOrvCalculadora* FCalculadora;
    QFrame* FCalcPanel = nullptr;
    QTextEdit* FHistoryMemo = nullptr;
    std::function<void(const QToolButton*)> FOldBtnClick;
};
