#pragma once

#include <QString>

// Applies a visual style that the program carries among its resources: a
// style sheet and a palette over the Fusion style. Raises EOrvErro with the
// reason when the style cannot be applied; the look is then left unchanged.
void AplicaEstiloVisual(const QString& Nome);
