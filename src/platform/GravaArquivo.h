#pragma once

#include "platform/Descritor.h"

#include <QByteArray>
#include <QString>

namespace plataforma {

// Replaces a file's content as one step: the new content goes into a
// temporary file beside it, is flushed to disk with the given mode and only
// then renamed over the file, so a reader or a crash sees the old content or
// the new, never a part. Raises EInOutError with the system's message when
// any step fails; the file is then as it was. A caller that writes many files
// and flushes their disk once afterwards (syncfs) passes descarrega false:
// a flush per file costs more than the work that made it.
void GravaArquivoAtomico(const QString& caminho, const QByteArray& conteudo, unsigned modo,
                         bool descarrega = true);

// A folder in which a caller replaces many files and flushes their disk once
// afterwards (syncfs): each file is replaced as GravaArquivoAtomico replaces
// one, without the flush, by its name in the folder, whose path is walked
// once and not three times a file. The file replaced, if there was one,
// comes back still referenced (an O_PATH descriptor), and is freed only when
// the caller closes it. A rename drops the last reference to the file it
// replaces while it holds the folder's lock, and freeing the old blocks there
// (a disk round trip each with online discard) makes every other writer of
// the folder wait; closed elsewhere, it costs nobody the lock. The rename
// itself, and what a crash can leave, are those of GravaArquivoAtomico.
class PastaSubstituicao {
public:
    // A folder that cannot be opened fails every Substitui with its error.
    explicit PastaSubstituicao(const QString& Caminho);

    // Nome is a name in the folder. The new file gets Modo as a file that
    // open(2) creates gets it: less the process's umask. Raises EInOutError
    // naming the file's path; the name and the folder are then as they were.
    Descritor Substitui(const QString& Nome, const QByteArray& Conteudo, unsigned Modo) const;

private:
    QString FCaminho;
    Descritor FPasta;
    int FErro;
};

// Writes Tamanho bytes of Origem from Deslocamento on into Destino (created
// with Modo or truncated). The kernel copies them (copy_file_range), so the
// bytes never pass through our memory; where it cannot, they are read and
// written in blocks. Raises EInOutError naming the file at fault; a short
// source is an error, never a short copy.
void CopiaTrecho(const QString& Origem, qint64 Deslocamento, qint64 Tamanho, const QString& Destino,
                 unsigned Modo);
// The same into a file already open for writing (Destino, a descriptor), from
// its current position on: the file is written through the descriptor that
// created it, never reopened by a name someone else may have replaced.
void CopiaTrecho(const QString& Origem, qint64 Deslocamento, qint64 Tamanho, int Destino);

} // namespace plataforma
