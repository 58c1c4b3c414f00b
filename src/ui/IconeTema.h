#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Pictures of the windows, taken from the desktop's icon theme by their
// standard names ("document-new", "system-search"). When the desktop's theme
// lacks one, Adwaita, which the program's packages bring, gives it.
QIcon IconeTema(const QString& Nome);
// The picture at Tamanho × Tamanho pixels; an empty picture when no theme has it.
QPixmap FiguraTema(const QString& Nome, int Tamanho);
