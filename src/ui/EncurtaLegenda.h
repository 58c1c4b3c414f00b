#pragma once

#include <QString>

class QLabel;

// Sets Label's caption to Text, shortened in the middle with "..." to fit.
void EncurtaLegenda(QLabel* Label, const QString& Text);
