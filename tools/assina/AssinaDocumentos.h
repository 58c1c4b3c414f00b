#pragma once

#include "OpcoesAssina.h"
#include "certs/OrvCertificados.h"

#include <QTextStream>

// Signs every input of Opcoes with Cert into the output: each into a file
// of its own name in the output folder, or a single input into the output
// file. A document that fails leaves no output and is reported on Erros;
// the others are still signed. Answers how many failed.
int AssinaDocumentos(const TCertificado& Cert, const OpcoesAssina& Opcoes, const QString& Pin,
                     QTextStream& Erros);
