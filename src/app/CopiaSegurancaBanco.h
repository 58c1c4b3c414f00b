#pragma once

#include "app/ContextoAtualizacao.h"
#include "app/ExecucoesGuardadas.h"

#include <QString>
#include <optional>

// The step of the installation that comes before the first conversion and
// before any program is replaced: the run's kept folder is begun (the copies
// folder and the number of runs kept are settings) and the company database
// of the connection Conexao is copied into it, once there is room for the
// copy and its check; the copy is verified (restored into a scratch file,
// every page validated, every table's rows counted against the database).
// Its progress and its own text show on the installation page, and in the log.
//
// Without a verified copy no conversion may run unasked: in manual mode the
// person is asked whether to go on without it (No is the default); in
// automatic mode the run ends with the reason, before anything is replaced.
// True when the installation may go on: with the copy, or without it by the
// person's choice. Guardada then holds the kept run when one could be begun.
bool CopiaSegurancaBanco(TContextoAtualizacao& Contexto, const QString& Conexao,
                         std::optional<TExecucaoGuardada>& Guardada);

// Bytes the copy of a database of Tamanho bytes needs free where it is kept:
// the copy itself and the scratch database it is checked in.
qint64 EspacoParaCopia(qint64 Tamanho);
