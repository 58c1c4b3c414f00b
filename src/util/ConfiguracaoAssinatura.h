#pragma once

#include "sistemas/VerificacaoPacote.h"

#include <QString>

// What the checks of signed packages keep in the registry store.

// The maker's public keys pinned on this machine: the value "ChavesPublicas"
// (REG_MULTI_SZ, one key per text; two during a rotation) of
// HKEY_LOCAL_MACHINE\Software\Orvanta\Renovex, which only the machine's
// administrator may change. A REG_SZ is read as one key; a value of any other
// type pins one entry that accepts nothing, so a mistake there never turns
// the checks off.
ChavesPublicas ChavesPublicasFixadas();

// The Data of the last signed statement installed for a system (its acronym),
// kept in the user's store under Software\Orvanta\Renovex\PacotesAssinados;
// empty when none was. The write raises ERegistryException.
QString DataAssinadaInstalada(const QString& Sigla);
void GravaDataAssinadaInstalada(const QString& Sigla, const QString& Data);
