#pragma once

#include <QString>

namespace compactacao {

// Copies the bytes of the package's RCDATA resource "ZIPDATA" into Destino,
// replacing it. The package is only read, never run. Raises EFormatoInvalido
// naming the package when it is not a PE module or has no "ZIPDATA",
// EInOutError when a file cannot be read or written.
void ExtraiZipData(const QString& Pacote, const QString& Destino);

} // namespace compactacao
