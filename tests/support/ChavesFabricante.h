#pragma once

#include "sistemas/ChaveEd25519.h"

namespace suporte {

// Ed25519 key pairs made once per test program: the maker's, the one it
// rotates to, and someone else's.
const ParChavesEd25519& ChaveDoFabricante();
const ParChavesEd25519& NovaChaveDoFabricante();
const ParChavesEd25519& ChaveEstranha();

} // namespace suporte
