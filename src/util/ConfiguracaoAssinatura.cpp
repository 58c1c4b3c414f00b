/*
 * Reads the pinned public keys from the machine-wide root. It also keeps, for each system acronym,
 * the Data of the last signed statement installed, in the user's root under the PacotesAssinados
 * subkey of the updater's settings key.
 */
#include "util/ConfiguracaoAssinatura.h"

#include "platform/RegistryStore.h"
#include "util/ConfiguracaoRenovex.h"

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

namespace {

// The Data of the last signed statement installed, one value per system.
const QString ChaveAssinados =
    QLatin1String(ConfiguracaoRenovex::Chave) + QStringLiteral("\\PacotesAssinados");

} // namespace

ChavesPublicas ChavesPublicasFixadas() {
    const std::optional<ValorRegistro> valor =
        RegistryStore(RaizRegistro::LocalMachine)
            .LeValor(QLatin1String(ConfiguracaoRenovex::Chave), QStringLiteral("ChavesPublicas"));
    if (!valor) {
        return {};
    }
    // A multi-text value is tried first, one key per text; a single text is then taken as a
    // one-key list.
    if (const std::optional<QStringList> textos = valor->ComoMultiTexto()) {
        return InterpretaChavesPublicas(*textos);
    }
    if (const std::optional<QString> texto = valor->ComoTexto()) {
        return InterpretaChavesPublicas({*texto});
    }
    return {{}, {QStringLiteral("(valor do tipo %1)").arg(static_cast<quint32>(valor->tipo))}};
}

QString DataAssinadaInstalada(const QString& Sigla) {
    const std::optional<ValorRegistro> valor =
        RegistryStore(RaizRegistro::CurrentUser).LeValor(ChaveAssinados, Sigla);
    // A missing value and a value that is not text both give an empty string.
    const std::optional<QString> texto = valor ? valor->ComoTexto() : std::nullopt;
    return texto.value_or(QString());
}

void GravaDataAssinadaInstalada(const QString& Sigla, const QString& Data) {
    RegistryStore(RaizRegistro::CurrentUser).GravaValor(ChaveAssinados, Sigla, ValorRegistro::Texto(Data));
}
