#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;
class TListComboBox;
class TOrvNewComboEdit;
class TOrvNewEdit;
class TOrvNewNumEdit;

// "Novo banco de dados": a new connection definition, stored only after a
// test connection with its values has succeeded.
class TFormConfigConnectionsIncluir : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfigConnectionsIncluir(QWidget* parent = nullptr);

    QGroupBox* GroupBox;
    TListComboBox* ComboTipo;
    TOrvNewNumEdit* EditNumero;
    TOrvNewEdit* EditNome;
    TOrvNewEdit* EditServidor;
    TOrvNewComboEdit* EditArquivo;
    TOrvNewEdit* EditUser;
    TOrvNewEdit* EditPassword;
    QPushButton* ButtonOk;

private:
    void ButtonOkClick();
    bool CamposValidos();
    bool TestaConexao();
    bool GravaDefinicao();
};

// The database file a first configuration suggests: "Dados/Dados.fdb" in the
// folder above the program's, when it exists; else empty.
QString BancoSugerido();

// Shows the dialog, the database field pre-filled with BancoSugerido() when
// PrefillDatabase; true when a definition was created.
bool IncluiConexao(bool PrefillDatabase);
