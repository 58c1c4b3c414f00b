#pragma once

#include <QStringList>

class QTreeWidget;

namespace suporte {

// Every row of a report list, hidden columns included, its columns joined by " | ".
QStringList LinhasDaLista(const QTreeWidget& Lista);

} // namespace suporte
