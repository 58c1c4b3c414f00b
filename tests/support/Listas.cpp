#include "support/Listas.h"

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

} // namespace suporte
