#pragma once

#include "app/ExecucoesGuardadas.h"
#include "db/CopiaBanco.h"

#include <QString>
#include <functional>

// Puts back what a kept run replaced, with no window: first the company
// database of the run's connection (restored from its copy into a new file
// beside it and put in its place only once the restore is complete), then
// every program (each in one step: a failure leaves the program as it was)
// and every report folder (the kept copy is made beside it and swapped in).
// What the run installed new is removed. The company's users must be out of
// the database and the caller's own connection closed. Log gets a line per
// thing put back; Pulso follows the restore. Raises EOrvErro naming what
// could not be put back; what was put back before stays.
void DesfazAtualizacao(const TExecucaoGuardada& Execucao, const std::function<void(const QString&)>& Log,
                       const TPulsoCopia& Pulso);
