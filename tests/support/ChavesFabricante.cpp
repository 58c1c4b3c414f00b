/*
 * Three key pairs, each made on the first call by its own function-local static and then shared by
 * every later call in the program.
 */
#include "support/ChavesFabricante.h"

namespace suporte {

const ParChavesEd25519& ChaveDoFabricante() {
    static const ParChavesEd25519 par = GeraParChaves();
    return par;
}

const ParChavesEd25519& NovaChaveDoFabricante() {
    static const ParChavesEd25519 par = GeraParChaves();
    return par;
}

const ParChavesEd25519& ChaveEstranha() {
    static const ParChavesEd25519 par = GeraParChaves();
    return par;
}

} // namespace suporte
