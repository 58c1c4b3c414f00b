#include "app/PrimeiraConfiguracao.h"

#include "app/UnitAtualizaMain.h"
#include "app/UnitPegaPastaBase.h"
#include "db/UnitConfigConnections.h"
#include "net/OrvInternetProxy.h"
#include "ui/OrvDialogs.h"

namespace {

void ConfiguraProxy() {
    if (!OrvProxy) {
        OrvProxy = std::make_unique<TOrvProxy>();
    }
    OrvProxy->Configura();
}

} // namespace

bool PrimeiraConfiguracao(TFormRenovexMain& Janela) {
    if (MsgConfirma(QStringLiteral("Não foram encontradas conexões de banco de dados. Deseja criar uma nova "
                                   "conexão agora?"),
                    {mbYes, mbNo}) != mrYes) {
        return false;
    }
    Janela.Log(QStringLiteral("Incluindo uma conexão (NOVA)"));
    ConfiguraConexoes(true, ConfiguraProxy);

    TOrvConnectionsList conexoes;
    CarregaListaConexoes(conexoes);
    if (conexoes.Count() == 0) {
        return false;
    }
    Janela.Log(QStringLiteral("Agora existe(m) ") + QString::number(conexoes.Count()) +
               QStringLiteral(" conexão(ões)!"));

    Janela.Execucao().PastaBase = Janela.SugerePastaBase();
    if (Janela.Execucao().PastaBase.isEmpty()) {
        Janela.Execucao().PastaBase = Janela.LeBase();
    }
    Janela.Log(QStringLiteral("Pasta base sugerida: ") + Janela.Execucao().PastaBase);
    if (!PedePastaBase(Janela.Execucao().PastaBase)) {
        Janela.LogErro(
            QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!"));
        Janela.CancelaAtualizacao();
        return false;
    }
    Janela.GravaBase(Janela.Execucao().PastaBase);
    Janela.Log(QStringLiteral("Pasta base informada: ") + Janela.Execucao().PastaBase);
    return true;
}
