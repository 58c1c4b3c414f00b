#pragma once

#include <QString>

namespace plataforma {

// The user's private temporary folder (no trailing "/"): $TMPDIR when it is
// set to a folder of the user's that nobody else may enter (mode 0700),
// otherwise $XDG_CACHE_HOME/orvanta/tmp, created with mode 0700. Raises
// EInOutError when that folder cannot be made private to the user.
QString PastaTemporariaPrivada();

// The special folder of a number 0..12 (see GetPastaSistema); empty for other
// numbers. The folder is not created.
QString PastaEspecial(int numero);

// Creates an empty file (mode 0600) that must not exist yet: false when
// something of that name already exists; EInOutError for any other failure.
bool CriaArquivoNovo(const QString& caminho);

} // namespace plataforma
