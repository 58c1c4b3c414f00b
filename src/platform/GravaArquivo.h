#pragma once

#include <QByteArray>
#include <QString>

namespace plataforma {

// Replaces a file's content as one step: the new content goes into a
// temporary file beside it, is flushed to disk with the given mode and only
// then renamed over the file, so a reader or a crash sees the old content or
// the new, never a part. Raises EInOutError with the system's message when
// any step fails; the file is then as it was.
void GravaArquivoAtomico(const QString& caminho, const QByteArray& conteudo, unsigned modo);

} // namespace plataforma
