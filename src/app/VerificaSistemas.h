#pragma once

#include "app/BancoAtualizacao.h"
#include "app/ContextoAtualizacao.h"
#include "app/ExecucaoAtualizacao.h"

#include <QString>

// The folder above a registered system folder: "/x/Sistemas/KTR/" and
// "/x/Sistemas/KTR" both give "/x/Sistemas/". A name without "/" gives an
// empty text.
QString PastaPai(const QString& Pasta);

// The base folder guessed from the systems' registry keys, or empty.
QString SugerePastaBase();

// Full path of FileName in Folder or, with Recursive, below it; empty when
// it is nowhere. Subfolders are searched in name order; symbolic links to
// folders are looked into but never descended into, so a link back up the
// tree cannot make the search endless. A find in a subfolder is logged for
// the system being examined.
QString ProcuraExecutavel(TContextoAtualizacao& Contexto, TOrvSistema Sistema, const QString& Folder,
                          const QString& FileName, bool Recursive);

// Version of an installed executable: "Aplicativo" of section "Versão" of
// the ".ver" file beside it, else the file version of the executable
// (raises when it has none).
QString VersaoSistema(const QString& Executable);

// Discovery of the installed systems (first half of "&Avançar"): settles the
// base folder and lists every system found, with its installed revision read
// from the database. Leaves the status line shown; when the person gives no
// base folder it ends the run.
void VerificaSistemas(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao,
                      TBancoAtualizacao& Banco);
