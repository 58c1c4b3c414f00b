#pragma once

#include "app/ContextoAtualizacao.h"
#include "app/ExecucaoAtualizacao.h"

// The version catalogue, right after the discovery: the published values
// into the listed systems, the question about a new database revision, and
// one item per listed system. False when the run ended here or was
// cancelled meanwhile; a malformed catalogue raises with the reason. Hides
// the status line however it ends.
bool BuscaCatalogo(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao);
