#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Pasta Base de Instação": asks for the folder under which every system has
// its own folder. A blank folder is refused: leaving the field or confirming
// with it blank shows the error and puts the focus back into the field.
class TFormPastaBase : public QDialog {
    Q_OBJECT
public:
    explicit TFormPastaBase(const QString& Pasta, QWidget* parent = nullptr);
    QString Pasta() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool PastaEmBranco() const;
    void RecusaPastaEmBranco();
    void EscolhePasta();
    void ButtonOkClick();
    void FocoMudou(QWidget* Antes, QWidget* Agora);

    QLabel* LabelInfo;
    QLineEdit* EditPasta;
    QToolButton* ButtonProcura;
    QPushButton* ButtonOk;
    bool FRecusando = false;
};

// Shows the window with Pasta in its field. Confirmed: Pasta takes the field's
// text and the answer is true; cancelled: Pasta is left as it was.
bool PedePastaBase(QString& Pasta);
