#pragma once

#include <QString>

namespace plataforma {

// Makes Brazilian Portuguese the default locale of the program: separators,
// dates and currency follow it everywhere.
void AplicaLocaleBr();

// The C library's message for an errno value, in Portuguese when the pt_BR
// locale is installed, otherwise the library's own (English) text.
QString MensagemDoErro(int codigo);

} // namespace plataforma
