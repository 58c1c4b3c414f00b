#pragma once

#include "db/ParametrosConexao.h"

#include <QDialog>

class QGroupBox;
class QPushButton;
class QTableWidget;
class TDefinicaoConexao;
class TListComboBox;
class TOrvNewComboEdit;
class TOrvNewEdit;
class TOrvNewNumEdit;

// "Editar - name": changes an existing connection definition, its further
// parameters included, without a test connection. The name is changed only
// by renaming in the manager.
class TFormConfigConnectionsAlterar : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfigConnectionsAlterar(QWidget* parent = nullptr);

    // Fills the fields from the definition; what no field shows goes into
    // ParamEditor, sorted.
    void Carrega(const TDefinicaoConexao& Definicao);

    QGroupBox* GroupBox;
    TOrvNewNumEdit* EditNumero;
    TListComboBox* ComboTipo;
    TOrvNewEdit* EditNome;
    TOrvNewEdit* EditServidor;
    TOrvNewComboEdit* EditArquivo;
    TOrvNewEdit* EditUser;
    TOrvNewEdit* EditPassword;
    QGroupBox* GroupOutros;
    // "Chave" and "Valor": only the values can be edited.
    QTableWidget* ParamEditor;
    QPushButton* ButtonOk;

private:
    void ButtonOkClick();
    bool CamposValidos();
    TParametrosConexao ParametrosNovos(const TDefinicaoConexao& Definicao) const;
};

// Shows the edit dialog for the definition; true when it was changed.
bool AlteraConexao(const QString& ConnectionName);
