/*
 * Guides the first start when no database connection exists. It asks for confirmation, opens the
 * connection manager and counts the connections again. It then asks for the base folder, which is
 * stored only once the user accepts it.
 */
#include "app/PrimeiraConfiguracao.h"

#include "app/VerificaSistemas.h"
#include "db/OrvFireDAC.h"
#include "db/UnitConfigConnections.h"
#include "net/OrvInternetProxy.h"

namespace {

// Creates the global proxy on first use and configures it again on every call; it is handed to
// ConfiguraConexoes as a callback.
void ConfiguraProxy() {
    if (!OrvProxy) {
        OrvProxy = std::make_unique<TOrvProxy>();
    }
    OrvProxy->Configura();
}

} // namespace

bool PrimeiraConfiguracao(TContextoAtualizacao& Contexto, QString& PastaBase) {
    if (Contexto.Confirma(QStringLiteral("Não foram encontradas conexões de banco de dados. Deseja criar uma "
                                         "nova conexão agora?"),
                          {mbYes, mbNo}) != mrYes) {
        return false;
    }
    Contexto.Log(QStringLiteral("Incluindo uma conexão (NOVA)"));
    ConfiguraConexoes(true, ConfiguraProxy);

    // The connections are reread after the manager closes, so leaving the manager without saving
    // one ends here with false.
    TOrvConnectionsList conexoes;
    CarregaListaConexoes(conexoes);
    if (conexoes.Count() == 0) {
        return false;
    }
    Contexto.Log(QStringLiteral("Agora existe(m) ") + QString::number(conexoes.Count()) +
                 QStringLiteral(" conexão(ões)!"));

    PastaBase = SugerePastaBase();
    if (PastaBase.isEmpty()) {
        PastaBase = Contexto.LeBase();
    }
    Contexto.Log(QStringLiteral("Pasta base sugerida: ") + PastaBase);
    // Only this refusal cancels the whole update; the earlier false returns leave that to the
    // caller.
    if (!Contexto.PedePastaBase(PastaBase)) {
        Contexto.LogErro(
            QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!"));
        Contexto.CancelaAtualizacao();
        return false;
    }
    Contexto.GravaBase(PastaBase);
    Contexto.Log(QStringLiteral("Pasta base informada: ") + PastaBase);
    return true;
}
