#pragma once

#include "platform/Descritor.h"

#include <QByteArray>
#include <QString>

namespace plataforma {

// The user's private temporary folder (no trailing "/"): $TMPDIR when it is
// set to a folder of the user's that nobody else may enter (mode 0700),
// otherwise $XDG_CACHE_HOME/orvanta/tmp, created with mode 0700. Raises
// EInOutError when that folder cannot be made private to the user.
QString PastaTemporariaPrivada();

// The user's own log folder, $XDG_STATE_HOME/orvanta/log (under
// ~/.local/state when the variable is unset), for programs whose own folder
// cannot be written. Not created.
QString PastaLogDoUsuario();

// The special folder of a number 0..12 (see GetPastaSistema); empty for other
// numbers. The folder is not created.
QString PastaEspecial(int numero);

// Creates an empty file (mode 0600) that must not exist yet: false when
// something of that name already exists; EInOutError for any other failure.
bool CriaArquivoNovo(const QString& caminho);

// Opens for writing a file that must not exist yet, created with Modo less
// the umask. Nothing of that name may stand there, not even a link, so the
// data can never land anywhere else: an invalid descriptor when something
// does; EInOutError for any other failure.
Descritor AbreArquivoNovo(const QString& caminho, unsigned Modo);

// Opens (for writing, or for reading) a regular file of the user's that
// exists already, with one name only and never through a link, so what is
// written lands in that file and what is read comes from it: an invalid
// descriptor when the name is missing or stands for anything else;
// EInOutError for any other failure.
Descritor AbreArquivoExistente(const QString& caminho, bool escrita);

// Removes the file (or the link itself) of that name; nothing to do when
// there is none. EInOutError with the system's code when it cannot be
// removed (a folder of that name, a folder the user may not write ...).
void ApagaArquivo(const QString& caminho);

// The content of a small file that only the user may read (a key). When it
// does not exist yet it is created with mode 0600, its folder with 0700,
// holding `novo`. It appears whole: of two processes creating it at the same
// time, both answer the content of the first. Raises EInOutError when it can
// be neither read nor created.
QByteArray ConteudoPrivado(const QString& caminho, const QByteArray& novo);

} // namespace plataforma
