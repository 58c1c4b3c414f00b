#pragma once

#include <QStringList>

class QTreeView;
class QTreeWidget;

namespace suporte {

// Every row of a report list, hidden columns included, its columns joined by " | ".
QStringList LinhasDaLista(const QTreeWidget& Lista);

// What a person sees cut short ("…") in a list as its style draws it: every
// shown column's caption, and the cells of the columns ColunasDeFormatoFixo
// (dates, numbers, document numbers: texts whose width the column was made
// for, unlike names and paths), each that does not fit its column's width.
QStringList TextosCortados(const QTreeView& Lista, const QList<int>& ColunasDeFormatoFixo);

} // namespace suporte
