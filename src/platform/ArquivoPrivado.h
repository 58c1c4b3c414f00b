#pragma once

#include <QByteArray>
#include <QString>

namespace plataforma {

// Secrets kept in files of their owner only: private keys, access keys.

// The whole file, at most 1 MiB. Refuses a file that its group or others may
// read, write or run (as ssh refuses such a private key) and something that
// is not a regular file; a link is judged by the file it names. Raises EOrvErro with a message
// that names Nome ("a chave privada") and the path; never one with the content.
QByteArray LeArquivoPrivado(const QString& Caminho, const QString& Nome);

// Creates Caminho with mode Modo and writes Conteudo. Never replaces what is
// there: an existing file (or link) is refused. Flushed before it answers;
// on any failure the half-written file is removed. Raises EInOutError.
void CriaArquivoNovo(const QString& Caminho, const QByteArray& Conteudo, unsigned Modo);

} // namespace plataforma
