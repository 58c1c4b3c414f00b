#pragma once

#include "app/ExecucaoAtualizacao.h"
#include "app/InstalaPacote.h"

#include <QString>

// A system whose installed program is one the maker published a delta from
// fetches that delta instead of the package and rebuilds the new program in
// the work folder. These are the file sides of it, with no window; any
// answer other than success sends the system back to its full package.

// The installed program's digest, and the delta that starts from it.
struct TEscolhaDelta {
    QString Sha256Instalado; // empty when the program could not be read
    std::optional<DeltaPublicado> Delta;
    QString Motivo; // why there is none, when the item had deltas
};

// Reads the installed program (at most the largest program a delta applies
// to) and looks for the delta that starts from it. An item without deltas, or
// without the digest of its new program, answers no delta and no reason.
TEscolhaDelta EscolheDelta(const TItemAtualizacao& Item);

// Rebuilds the item's new program, and its reports archive when the delta
// brings it, at Caminhos.Novo and Caminhos.RelatoriosZip from the delta in
// ArquivoDelta: the delta file must be the one published, the installed
// program still the one it starts from, and each rebuilt file the one whose
// digest the catalogue (and the maker's signed statement) gives. Answers
// empty on success; otherwise why, and nothing is left in the work folder.
QString RefazPrograma(const TItemAtualizacao& Item, const QString& ArquivoDelta,
                      const TCaminhosPacote& Caminhos);
