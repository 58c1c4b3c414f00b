#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class TOrvNewComboEdit;

// "Configuração de arquivos INI": where the driver-definition and the
// connection-definition files lie.
class TFormConfigConnectionsInis : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfigConnectionsInis(QWidget* parent = nullptr);

    QGroupBox* GroupBox;
    TOrvNewComboEdit* EditDrivers;
    TOrvNewComboEdit* EditConnections;
    QPushButton* ButtonOk;

private:
    void ButtonOkClick();
    // False when the field is empty, or names no file and the user did not
    // confirm it; the focus is then on the field.
    bool ArquivoAceito(TOrvNewComboEdit* Campo, const QString& FaltaArquivo);
};

// Shows the dialog with the current locations; true when new ones were stored.
bool ConfiguraArquivosIni();
