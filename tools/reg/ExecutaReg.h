#pragma once

#include "ComandoReg.h"

#include <QTextStream>

// Carries out one command on the registry store. What query and export show
// goes to saida; questions (replace? delete?) are asked on saida and answered
// on entrada. Failures raise EOrvErro with the message for the user.
void ExecutaComando(const ComandoReg& comando, QTextStream& saida, QTextStream& entrada);
