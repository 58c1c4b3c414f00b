#pragma once

#include "app/ContextoAtualizacao.h"
#include "app/ExecucaoAtualizacao.h"
#include "app/ExtracaoAntecipada.h"

// The download phase of page "Downloads/Versão": the package of every item
// into the work folder, one after the other, with retries; an item whose
// package arrived becomes Pendente, and its extraction is started on
// Extracoes at once, so that it runs while the next packages arrive. Empresa
// is the company number the maker's site expects in each request. True when
// every item was handled and the installation may start; false when the run
// was cancelled or ended here.
bool BaixaAtualizacoes(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, int Empresa,
                       TExtracaoAntecipada& Extracoes);
