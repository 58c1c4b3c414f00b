// The version catalogue: the second half of "&Avançar".
#include "app/BuscaCatalogo.h"

#include "app/RegrasCatalogo.h"
#include "net/OrvInternet.h"
#include "net/OrvServidor.h"
#include "util/OrvUtils.h"

#include <QFile>
#include <QScopeGuard>

namespace {

// The catalogue is small; a transfer that says nothing for this long failed.
constexpr int TempoCatalogo = 10000;
// A catalogue of the fifteen systems is a few kilobytes: one past this bound
// is no catalogue, and is neither stored nor read on the interface thread.
constexpr qint64 TamanhoMaximoCatalogo = 1024 * 1024;

// Copies the catalogue's values into the listed systems; false when the file
// could not be opened (the run is then cancelled).
bool LeCatalogo(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, const QString& Arquivo) {
    QFile catalogo(Arquivo);
    if (!catalogo.open(QIODevice::ReadOnly)) {
        Contexto.MostraErro(QStringLiteral("Erro ao abrir ") + Arquivo + QStringLiteral("!"));
        Contexto.Log(QStringLiteral("*** Não foi possível abrir arquivo de versões!"));
        Contexto.CancelaAtualizacao();
        return false;
    }
    QString texto = TextoCatalogo(catalogo.readAll());
    catalogo.close();
    QString tag;
    while (ProximaTag(texto, tag)) {
        if (tag.contains(QStringLiteral("Sigla"))) {
            AplicaTag(tag, Execucao.ListaSistemas);
        }
    }
    Contexto.Log(QStringLiteral("Arquivo baixado e lido!"));
    return true;
}

// Automatic mode goes on without a question.
bool RevisaoAceita(TContextoAtualizacao& Contexto, const TExecucaoAtualizacao& Execucao) {
    if (Contexto.Automatico() || !Execucao.NovaRevisao) {
        return true;
    }
    const TOrvAppReg& primeiro = *Execucao.ListaSistemas.front();
    return Contexto.ConfirmaRevisao(primeiro.VersaoDB, primeiro.VersaoSite);
}

} // namespace

bool BuscaCatalogo(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao) {
    const auto ocultaStatus = qScopeGuard([&Contexto] { Contexto.OcultaStatus(); });
    const QString arquivo = GetTempFile(QStringLiteral("url"), QStringLiteral(".txt"));
    // Read once and not needed afterwards: no run leaves one behind.
    const auto apagaArquivo = qScopeGuard([arquivo] { QFile::remove(arquivo); });
    TInternetObj transferencia;
    transferencia.SetURL(OrvServidor::URLVersoes());
    transferencia.SetArquivo(arquivo);
    transferencia.SetTimeout(TempoCatalogo);
    transferencia.SetTamanhoMaximo(TamanhoMaximoCatalogo);
    transferencia.SetCancelado([&Contexto] { return Contexto.Cancelou(); });
    Contexto.Log(QStringLiteral("Baixando arquivo de versões ASP"));
    const int resultado = transferencia.Download();
    if (resultado == DownloadFalhou) {
        // The box keeps the system's words; the log says why.
        const QString erro = QStringLiteral("Erro ao obter informação de versões do site!");
        Contexto.Log(erro + QLatin1Char(' ') + transferencia.Falha().Texto());
        Contexto.MostraErro(erro);
        Contexto.CancelaAtualizacao();
        return false;
    }
    // Cancelled meanwhile: the run is ending, nothing is read.
    if (resultado == DownloadCancelado || !LeCatalogo(Contexto, Execucao, arquivo)) {
        return false;
    }
    const auto& lista = Execucao.ListaSistemas;
    Execucao.NovaRevisao = !lista.empty() && lista.front()->VersaoDB != lista.front()->VersaoSite;
    if (!RevisaoAceita(Contexto, Execucao)) {
        Contexto.CancelaAtualizacao();
        return false;
    }
    for (const auto& registro : lista) {
        Execucao.Itens.push_back(ItemAtualizacao(*registro, Execucao.PastaBase));
    }
    return true;
}
