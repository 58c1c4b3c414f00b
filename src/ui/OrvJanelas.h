#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

// Small helpers that every window of the library uses to find its place and
// its font; they know nothing of the dialogs built on them.

// The application's font in the family "Tahoma" when that is installed.
QFont FonteTahoma();
// Makes Tahoma at 8 points (11 pixels), the font the windows were laid out
// for, the application's font. Without a Tahoma installed, Wine's
// metric-compatible one (Debian's fonts-wine, in a folder fontconfig does not
// search) is loaded for this process, with the line heights of Windows (see
// MetricasDoWindows); with neither the font stays as it was.
void UsaFonteTahoma();
// The first installed family of Desejadas, spelled as installed; empty when none is.
QString FamiliaInstalada(const QStringList& Desejadas);
// The first of Desejadas that Instaladas holds (names compared without regard
// to case), spelled as installed; empty when none is.
QString PrimeiraFamiliaInstalada(const QStringList& Desejadas, const QStringList& Instaladas);

// Where the dialogs stand. The main window is the first visible ordinary
// top-level window (not a dialog or tool window); the owner of a dialog is the
// active window, else the main window.
QWidget* JanelaPrincipal();
QWidget* JanelaDona();
// Moves Janela so that it stands centred on Dono, or on its screen without one.
void CentraNaJanela(QWidget& Janela, const QWidget* Dono);
