#pragma once

#include <QString>

namespace plataforma {

// Copies the folder Origem with everything below it into Destino, which must
// not exist yet. Files keep their mode; a symbolic link is never followed nor
// copied, so nothing outside the tree is ever read. Raises EInOutError naming
// the path at fault; what was copied before stays.
void CopiaArvore(const QString& Origem, const QString& Destino);

// Swaps the names of two existing paths (two folders) in one step, so that
// no moment sees either name missing. Raises EInOutError when the file
// system cannot; both are then as they were.
void TrocaCaminhos(const QString& Um, const QString& Outro);

} // namespace plataforma
