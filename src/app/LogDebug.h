#pragma once

#include <QDateTime>
#include <QString>

// The debug log of a run: its line layout and its file.

// One line: "DD/MM/YY hh:mm:ss", one blank, "[" + Sigla + "] " when a system
// is named, then Texto.
QString LinhaLog(const QDateTime& Momento, const QString& Sigla, const QString& Texto);

// The log file of a program: its path with the extension replaced by ".INF"
// (a program without extension gets it appended).
QString ArquivoLogDe(const QString& Programa);

// The log file of the running program: ArquivoLogDe(Programa) when the
// program's folder can be written, else a file of that name in the user's
// log folder (plataforma::PastaLogDoUsuario), as for a program installed in
// /usr/bin.
QString ArquivoLogDoPrograma(const QString& Programa);

// Appends Linha and a CRLF to Arquivo, creating the file and its folder when
// missing; the file is opened and closed for every line, so a crash loses
// nothing. A file that cannot be written is reported in an error dialog and
// the line is left out of it.
void AcrescentaLinha(const QString& Arquivo, const QString& Linha);
