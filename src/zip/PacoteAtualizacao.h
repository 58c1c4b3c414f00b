#pragma once

#include <QString>

namespace compactacao {

// The password of the update packages' archives: the setting "SenhaPacote"
// of "Software\Orvanta\Renovex", so that it is never written into the
// program; the maker's own password when the setting is absent.
QString SenhaPacote();

// Copies the bytes of the package's RCDATA resource "ZIPDATA" into Destino,
// replacing it. The package is only read, never run. Raises EFormatoInvalido
// naming the package when it is not a PE module or has no "ZIPDATA",
// EInOutError when a file cannot be read or written.
void ExtraiZipData(const QString& Pacote, const QString& Destino);

} // namespace compactacao
