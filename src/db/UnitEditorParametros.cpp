/*
 * Shows connection parameters as a two-column table of name and value, seeded in the order Itens()
 * gives. Incluir appends an empty row and opens its name cell for typing, and Excluir removes the
 * current row. OK and Cancelar only close the dialog. Parametros() rebuilds the set from the rows,
 * and EditaParametros copies it back into the caller's parameters only after OK.
 */
#include "db/UnitEditorParametros.h"

#include "ui/OrvDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFormEditorParametros::TFormEditorParametros(const TParametrosConexao& Parametros, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      Grade(new QTableWidget(0, 2, this)), ButtonIncluir(new QPushButton(QStringLiteral("&Incluir"), this)),
      ButtonExcluir(new QPushButton(QStringLiteral("E&xcluir"), this)),
      ButtonOk(new QPushButton(QStringLiteral("O&k"), this)) {
    setObjectName(QStringLiteral("FormEditorParametros"));
    setWindowTitle(QStringLiteral("Parâmetros da conexão"));
    setFont(FonteTahoma());
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setHorizontalHeaderLabels({QStringLiteral("Parâmetro"), QStringLiteral("Valor")});
    Grade->setColumnWidth(0, 150);
    Grade->horizontalHeader()->setStretchLastSection(true);
    Grade->verticalHeader()->hide();
    for (const auto& [nome, valor] : Parametros.Itens()) {
        AdicionaLinha(nome, valor);
    }
    ButtonIncluir->setObjectName(QStringLiteral("ButtonIncluir"));
    ButtonExcluir->setObjectName(QStringLiteral("ButtonExcluir"));
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("ButtonCancelar"));

    // The new row is always last, so rowCount() - 1 is its index, and editing starts on its name
    // cell.
    connect(ButtonIncluir, &QPushButton::clicked, this, [this] {
        AdicionaLinha(QString(), QString());
        Grade->setCurrentCell(Grade->rowCount() - 1, 0);
        Grade->editItem(Grade->currentItem());
    });
    // With no current row currentRow() is -1, and the click does nothing.
    connect(ButtonExcluir, &QPushButton::clicked, this, [this] {
        if (Grade->currentRow() >= 0) {
            Grade->removeRow(Grade->currentRow());
        }
    });
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(ButtonIncluir);
    botoes->addWidget(ButtonExcluir);
    botoes->addStretch();
    botoes->addWidget(ButtonOk);
    botoes->addWidget(cancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Grade);
    layout->addLayout(botoes);
    resize(420, 360);
    CentraNaJanela(*this, parent);
}

// Both cells get an item, which lets Parametros() read item(linha, 0) and item(linha, 1) without a
// null check.
void TFormEditorParametros::AdicionaLinha(const QString& Nome, const QString& Valor) {
    const int linha = Grade->rowCount();
    Grade->insertRow(linha);
    Grade->setItem(linha, 0, new QTableWidgetItem(Nome));
    Grade->setItem(linha, 1, new QTableWidgetItem(Valor));
}

// The name is trimmed but the value is kept as typed. Example: a row " Server " with value " srv "
// gives Server = " srv ". A row whose name is empty or only blanks is dropped, value and all.
TParametrosConexao TFormEditorParametros::Parametros() const {
    TParametrosConexao parametros;
    for (int linha = 0; linha < Grade->rowCount(); ++linha) {
        const QString nome = Grade->item(linha, 0)->text().trimmed();
        if (!nome.isEmpty()) {
            parametros.Define(nome, Grade->item(linha, 1)->text());
        }
    }
    return parametros;
}

// On cancel the caller's parameters keep exactly what they held.
bool EditaParametros(TParametrosConexao& Parametros) {
    TFormEditorParametros editor(Parametros, JanelaDona());
    if (editor.exec() != QDialog::Accepted) {
        return false;
    }
    Parametros = editor.Parametros();
    return true;
}
