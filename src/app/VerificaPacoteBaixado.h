#pragma once

#include "app/ExecucaoAtualizacao.h"
#include "sistemas/DeclaracaoPacote.h"
#include "sistemas/VerificacaoPacote.h"

#include <QString>

// The checks of a signed package for one item of the run, made where its
// package is complete in the work folder and again right before anything
// reads it for the installation.

// The statement the maker signed for the item's package, as the catalogue
// describes it: with the digests of the new program and of its reports
// archive (version 2) when the package was published with deltas.
DeclaracaoPacote DeclaracaoDoItem(const TItemAtualizacao& Item);

// Whether the item's package, in Arquivo, may be used now that Chaves are
// pinned: the catalogue's signature of its statement by one of them, a date
// not older than the last signed one installed for the system, and the file's
// bytes the ones signed. Answers why not (a clause in Portuguese, for
// TextoRecusa); empty when it may. Without a pinned key nothing can be
// accepted, so the callers ask only when one is. The file is read on a worker
// thread while the windows stay alive.
QString VerificaPacoteBaixado(const TItemAtualizacao& Item, const QString& Arquivo,
                              const ChavesPublicas& Chaves);

// Whether the program rebuilt from the item's delta, at Novo (with the
// reports archive at RelatoriosZip when the delta brought one), may be
// installed now that Chaves are pinned: the catalogue's signature of the
// item's version-2 statement by one of them, a date not older than the last
// signed one installed, and each rebuilt file the one whose digest that
// statement signs. Answers why not, as VerificaPacoteBaixado does.
QString VerificaProgramaRefeito(const TItemAtualizacao& Item, const QString& Novo,
                                const QString& RelatoriosZip, const ChavesPublicas& Chaves);

// What the person and the log are told of a refused package.
QString TextoRecusa(TOrvSistema Sistema, const QString& Motivo);
