/*
 * Reads the public keys pinned under the machine-wide root and turns them into ChavesPublicas
 * through InterpretaChavesPublicas.
 */
#include "util/ChavesFixadas.h"

#include "platform/RegistryStore.h"

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

ChavesPublicas ChavesPublicasFixadas() {
    const std::optional<ValorRegistro> valor =
        RegistryStore(RaizRegistro::LocalMachine)
            .LeValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("ChavesPublicas"));
    // A missing value gives a default-constructed result.
    if (!valor) {
        return {};
    }
    if (const std::optional<QStringList> textos = valor->ComoMultiTexto()) {
        return InterpretaChavesPublicas(*textos);
    }
    if (const std::optional<QString> texto = valor->ComoTexto()) {
        return InterpretaChavesPublicas({*texto});
    }
    // Any other type yields a result whose second member holds one text naming the value's numeric
    // type.
    return {{}, {QStringLiteral("(valor do tipo %1)").arg(static_cast<quint32>(valor->tipo))}};
}
