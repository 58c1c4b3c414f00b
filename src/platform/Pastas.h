#pragma once

#include <QByteArray>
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

// The content of a small file that only the user may read (a key). When it
// does not exist yet it is created with mode 0600, its folder with 0700,
// holding `novo`. It appears whole: of two processes creating it at the same
// time, both answer the content of the first. Raises EInOutError when it can
// be neither read nor created.
QByteArray ConteudoPrivado(const QString& caminho, const QByteArray& novo);

} // namespace plataforma
