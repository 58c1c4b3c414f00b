#include "support/Listas.h"

#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

namespace suporte {

QStringList LinhasDaLista(const QTreeWidget& Lista) {
    QStringList linhas;
    for (int i = 0; i < Lista.topLevelItemCount(); ++i) {
        QStringList colunas;
        for (int c = 0; c < Lista.columnCount(); ++c) {
            colunas << Lista.topLevelItem(i)->text(c);
        }
        linhas << colunas.join(QStringLiteral(" | "));
    }
    return linhas;
}

namespace {

// Whether a column's caption is drawn whole: the style draws it in the
// section less its padding and borders, and cuts it short when it is wider.
bool TituloInteiro(const QHeaderView& Cabecalho, int Coluna, int Largura) {
    QStyleOptionHeader opcao;
    opcao.initFrom(&Cabecalho);
    opcao.section = Coluna;
    opcao.text = Cabecalho.model()->headerData(Coluna, Qt::Horizontal).toString();
    opcao.rect = QRect(0, 0, Largura, Cabecalho.height());
    const QRect rotulo = Cabecalho.style()->subElementRect(QStyle::SE_HeaderLabel, &opcao, &Cabecalho);
    return opcao.fontMetrics.horizontalAdvance(opcao.text) <= rotulo.width();
}

// The width the list's delegate asks for a cell, its margins and the text:
// what the list itself fits a column to.
int LarguraDaCelula(const QTreeView& Lista, const QModelIndex& Indice) {
    QStyleOptionViewItem opcao;
    opcao.initFrom(&Lista);
    opcao.widget = &Lista;
    opcao.decorationSize = Lista.iconSize();
    return Lista.itemDelegateForIndex(Indice)->sizeHint(opcao, Indice).width();
}

} // namespace

QStringList TextosCortados(const QTreeView& Lista, const QList<int>& ColunasDeFormatoFixo) {
    QStringList cortados;
    const QAbstractItemModel& modelo = *Lista.model();
    for (int c = 0; c < modelo.columnCount(); ++c) {
        if (Lista.isColumnHidden(c)) {
            continue;
        }
        const int largura = Lista.columnWidth(c);
        const QString titulo = modelo.headerData(c, Qt::Horizontal).toString();
        if (!TituloInteiro(*Lista.header(), c, largura)) {
            cortados << titulo;
        }
        if (!ColunasDeFormatoFixo.contains(c)) {
            continue;
        }
        for (int linha = 0; linha < modelo.rowCount(); ++linha) {
            const QModelIndex indice = modelo.index(linha, c);
            if (LarguraDaCelula(Lista, indice) > largura) {
                cortados << titulo + QStringLiteral(": ") + indice.data().toString();
            }
        }
    }
    return cortados;
}

} // namespace suporte
