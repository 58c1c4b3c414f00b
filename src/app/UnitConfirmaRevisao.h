#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TOrvNewNumEdit;

// "Aviso Importante": the published database revision differs from the
// installed one, so the update will also convert the database. Only
// "O&k - Continuar" goes on; "&Não - ADIAR", Esc and the title bar put the
// update off.
class TFormConfirmaRevisao : public QDialog {
    Q_OBJECT
public:
    TFormConfirmaRevisao(int Instalada, int Publicada, QWidget* parent = nullptr);

private:
    TOrvNewNumEdit* CriaRevisao(const QString& Nome, int Revisao);

    QLabel* LabelAviso;
    TOrvNewNumEdit* EditInstalada;
    TOrvNewNumEdit* EditDisponivel;
    QPushButton* ButtonContinuar;
    QPushButton* ButtonAdiar;
};

// Shows the window; true only when the user chose to go on.
bool ConfirmaRevisao(int Instalada, int Publicada);
