#pragma once

#include <QByteArray>

// Wine's Tahoma (Debian's fonts-wine) matches Windows' Tahoma in every width
// but not in the height of a line: the bitmap strikes it draws 8 to 16 pixels
// with carry an ascent two pixels short of the one Windows uses, and its OS/2
// table asks for the typographic metrics, shorter still. With them the lines
// of a label overlap and accented capitals are cut; and bitmaps cannot be
// emboldened, so bold text would look regular.
//
// Answers the TrueType file Fonte as drawn from its outlines at every size,
// with the line metrics Windows gives it (winAscent, winDescent): the OS/2
// flag USE_TYPO_METRICS cleared and the bitmap tables (EBLC, EBDT) renamed out
// of sight. Outlines and widths are untouched. A file that is no TrueType
// font, or whose tables lie outside it, is answered as it came.
QByteArray MetricasDoWindows(QByteArray Fonte);
