#pragma once

#include "OpcoesPacote.h"

#include <QString>

// Builds the package the options ask for and publishes it in their output
// folder together with its section of versoes.ini. Either both are written
// whole or, on a failure, neither changes. Answers the package's path;
// raises EOrvErro with the reason.
QString GeraPacote(const OpcoesPacote& Opcoes);
