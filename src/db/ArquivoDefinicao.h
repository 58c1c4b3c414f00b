#pragma once

#include "platform/ArquivoIni.h"

#include <QString>

// Reading and writing of the definition files (connections, drivers and the
// older layer's files). They hold database passwords, so they are written
// with mode 0600, and always whole into a new file that replaces the old one:
// a failed write leaves the file as it was.

// The file as an INI model; an empty model when the file does not exist.
// Raises EInOutError when it exists but cannot be read.
plataforma::ArquivoIni LeArquivoDefinicao(const QString& Caminho);

// Raises EInOutError when the file cannot be written.
void GravaArquivoDefinicao(const QString& Caminho, const plataforma::ArquivoIni& Ini);
