#pragma once

#include "db/ParametrosConexao.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// The general editor of a connection definition, for support: every
// parameter as a row that can be changed, added or removed.
class TFormEditorParametros : public QDialog {
    Q_OBJECT

public:
    explicit TFormEditorParametros(const TParametrosConexao& Parametros, QWidget* parent = nullptr);

    // The rows with a name, in their order; a later row wins over an earlier
    // one of the same name.
    TParametrosConexao Parametros() const;

    QTableWidget* Grade;
    QPushButton* ButtonIncluir;
    QPushButton* ButtonExcluir;
    QPushButton* ButtonOk;

private:
    void AdicionaLinha(const QString& Nome, const QString& Valor);
};

// Shows the editor over the parameters; on OK they become what it shows and
// the answer is true.
bool EditaParametros(TParametrosConexao& Parametros);
