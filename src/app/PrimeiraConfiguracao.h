#pragma once

#include "app/ContextoAtualizacao.h"

#include <QString>

// The way out of a start without any company connection: offers to create
// one in the connection manager and then asks for the base folder, which
// PastaBase then holds. True when a company connection exists now and the
// base folder was given; a refused base folder ends the run.
bool PrimeiraConfiguracao(TContextoAtualizacao& Contexto, QString& PastaBase);
