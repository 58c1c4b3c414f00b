#pragma once

#include <QString>

namespace plataforma {

// True when the file is busy: it cannot be opened for reading and writing
// (missing, not writable, or being executed), another process holds a lock
// on it, runs it, or has it open or mapped. Our own process is not counted.
bool ArquivoOcupado(const QString& arquivo);

} // namespace plataforma
