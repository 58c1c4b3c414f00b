/*
 * Makes a QTreeWidget act as a flat, read-only report list with one selectable row at a time. The
 * constructor takes each column's title, alignment and width from Colunas. A delegate imposes each
 * column's alignment on every row's cells. The alternate row colour is tied to the palette's
 * button face, and is applied again whenever the palette changes.
 */
#include "app/ListaRelatorio.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

// Keeps the alignment of each column for every row, whoever adds the rows.
class AlinhamentoColunas : public QStyledItemDelegate {
public:
    AlinhamentoColunas(std::vector<Qt::Alignment> alinhamentos, QObject* parent)
        : QStyledItemDelegate(parent), FAlinhamentos(std::move(alinhamentos)) {}

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        // Columns beyond the list keep the alignment the base class set.
        if (indice.column() >= 0 && static_cast<std::size_t>(indice.column()) < FAlinhamentos.size()) {
            opcao->displayAlignment = FAlinhamentos[static_cast<std::size_t>(indice.column())];
        }
    }

private:
    std::vector<Qt::Alignment> FAlinhamentos;
};

} // namespace

TListaRelatorio::TListaRelatorio(const QString& Nome, const std::vector<Coluna>& Colunas, QWidget* parent)
    : QTreeWidget(parent) {
    setObjectName(Nome);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setAlternatingRowColors(true);
    header()->setStretchLastSection(false);
    header()->setSectionsMovable(false);
    header()->setMinimumSectionSize(0); // the narrow "#" column keeps its width

    QStringList titulos;
    std::vector<Qt::Alignment> alinhamentos;
    for (const Coluna& coluna : Colunas) {
        titulos << coluna.titulo;
        alinhamentos.push_back(coluna.alinhamento);
    }
    setHeaderLabels(titulos);
    for (int i = 0; i < static_cast<int>(Colunas.size()); ++i) {
        const Coluna& coluna = Colunas[static_cast<std::size_t>(i)];
        headerItem()->setTextAlignment(i, coluna.alinhamento);
        // A width of 0 hides the column; a negative width leaves Qt's default width in place.
        if (coluna.largura == 0) {
            setColumnHidden(i, true);
        } else if (coluna.largura > 0) {
            setColumnWidth(i, coluna.largura);
        }
    }
    // The delegate is parented to the list, so it is deleted with it.
    setItemDelegate(new AlinhamentoColunas(std::move(alinhamentos), this));
    AplicaCores();
}

void TListaRelatorio::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        AplicaCores();
    }
}

// Even rows (0, 2, ...) in the window colour of a list, odd rows in the
// button face.
void TListaRelatorio::AplicaCores() {
    QPalette paleta = palette();
    const QColor faceBotao = paleta.color(QPalette::Button);
    // The comparison matters: setPalette raises another PaletteChange, and without it changeEvent
    // and AplicaCores would call each other without end.
    if (paleta.color(QPalette::AlternateBase) != faceBotao) {
        paleta.setColor(QPalette::AlternateBase, faceBotao);
        setPalette(paleta);
    }
}
