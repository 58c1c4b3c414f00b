// The download phase of page "Downloads/Versão".
#include "app/BaixaAtualizacoes.h"

#include "app/DeltaItem.h"
#include "app/VerificaPacoteBaixado.h"
#include "net/OrvInternet.h"
#include "net/OrvServidor.h"
#include "platform/LacoEventos.h"
#include "sistemas/ResumoPacote.h"
#include "util/ConfiguracaoAssinatura.h"
#include "util/ConfiguracaoRenovex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace {

// Sixty seconds without a byte: the package transfer is given up.
constexpr int TempoPacote = 60000;
// Attempts of one package in automatic mode, the first included.
constexpr int TentativasAutomaticas = 6;

// One run of the phase over the items of the run.
class TDownloads {
public:
    TDownloads(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, int Empresa,
               TExtracaoAntecipada& Extracoes)
        : FContexto(Contexto), FExecucao(Execucao), FEmpresa(Empresa), FExtracoes(Extracoes) {}

    bool Executa();

private:
    void LeChavesFixadas();
    bool BaixaItem(std::size_t Indice);
    void EscolheDeltas();
    bool BaixaDelta(std::size_t Indice);
    bool Transfere(const TItemAtualizacao& Item, const QString& URL, const QString& Destino, qint64 Maximo);
    bool BaixaPacote(const TItemAtualizacao& Item, const QString& Destino);
    bool ConfereDigesto(const TItemAtualizacao& Item, const QString& Destino);
    bool PacoteAceito(std::size_t Indice, const QString& Arquivo);
    bool ProgramaRefeitoAceito(std::size_t Indice);
    void Recusa(const TItemAtualizacao& Item, const QString& Motivo);
    bool RepeteDownload(TOrvSistema Sistema, const QString& Arquivo, int& Tentativas);

    TContextoAtualizacao& FContexto;
    TExecucaoAtualizacao& FExecucao;
    const int FEmpresa;
    TExtracaoAntecipada& FExtracoes;
    // Sum of the sizes of what is fetched (a delta, or the package): the end
    // of the overall progress.
    qint64 FTotal = 0;
    // The maker's keys pinned on this machine, read once for the run.
    ChavesPublicas FChaves;
};

bool TDownloads::Executa() {
    if (FContexto.Cancelou()) {
        return false;
    }
    if (FExecucao.Itens.empty()) {
        FContexto.MostraErro(QStringLiteral("Não foi identificado nenhum sistema instalado!"));
        FContexto.CancelaAtualizacao();
        return false;
    }
    FExecucao.Baixado = 0;
    FContexto.Log(QStringLiteral("Peparado para baixar arquivos"));
    LeChavesFixadas();
    QDir().mkpath(FExecucao.PastaTemp);
    EscolheDeltas();
    for (const TItemAtualizacao& item : FExecucao.Itens) {
        FTotal += item.Delta ? item.Delta->Tamanho : item.Tamanho;
    }
    FContexto.ProgressoGeral(0, FTotal);
    for (std::size_t i = 0; i < FExecucao.Itens.size(); ++i) {
        QCoreApplication::processEvents();
        if (FContexto.Cancelou() || !BaixaItem(i)) {
            return false;
        }
        QCoreApplication::processEvents();
    }
    return true;
}

// Whether the packages are verified is said once in the log, and so is an
// entry of the pinned value that is no key (it pins, but accepts nothing).
void TDownloads::LeChavesFixadas() {
    FChaves = ChavesPublicasFixadas();
    if (!FChaves.Fixadas()) {
        FContexto.Log(
            QStringLiteral("Aviso: nenhuma chave pública do fabricante está fixada neste computador "
                           "(ChavesPublicas); os pacotes de atualização não serão verificados."));
    }
    for (const QString& entrada : FChaves.Invalidas) {
        FContexto.Log(QStringLiteral("Aviso: ChavesPublicas contém um valor que não é uma chave pública: ") +
                      entrada);
    }
}

// The package of one item, repeated while it fails and the mode allows; false
// when the phase must stop (the run was cancelled or ended here).
bool TDownloads::BaixaItem(std::size_t Indice) {
    TItemAtualizacao& item = FExecucao.Itens[Indice];
    FContexto.ItemEmAndamento(Indice);
    if (item.Delta && BaixaDelta(Indice)) {
        item.Status = ProgramaRefeitoAceito(Indice) ? TStatusItem::Pendente : TStatusItem::Recusado;
        FContexto.MostraItem(Indice);
        return true;
    }
    if (FContexto.Cancelou()) {
        return false;
    }
    int tentativas = 0;
    for (;;) {
        FContexto.LogSistema(item.Sistema, QStringLiteral("Baixando arquivo ") + item.Pacote);
        QCoreApplication::processEvents();
        const QString destino = Junta(FExecucao.PastaTemp, item.Pacote);
        if (BaixaPacote(item, destino)) {
            item.Status = PacoteAceito(Indice, destino) ? TStatusItem::Pendente : TStatusItem::Recusado;
            if (item.Status == TStatusItem::Pendente) {
                // Right after its check, with the bytes that were checked.
                FExtracoes.Inicia(CaminhosPacote(item, FExecucao.PastaTemp),
                                  ConfiguracaoRenovex::SenhaPacote());
            }
            FContexto.MostraItem(Indice);
            return true;
        }
        // Cancelled during the transfer: the run is ending, nothing more is asked.
        if (FContexto.Cancelou()) {
            return false;
        }
        if (!RepeteDownload(item.Sistema, item.Pacote, tentativas)) {
            return !FContexto.Cancelou();
        }
    }
}

// After a failed transfer: whether to try again. Automatic mode repeats up
// to six attempts in all, manual mode asks. The run ends when the attempts are
// spent or the user says No; a question closed without an answer leaves the
// package out and the phase goes on.
bool TDownloads::RepeteDownload(TOrvSistema Sistema, const QString& Arquivo, int& Tentativas) {
    if (FContexto.Automatico()) {
        if (++Tentativas < TentativasAutomaticas) {
            return true;
        }
        FContexto.LogErro(QStringLiteral("Atualização cancelada. Foram efetuadas %1 tentativas de baixar o "
                                         "arquivo sem sucesso. O programa será fechado!")
                              .arg(Tentativas));
        FContexto.CancelaAtualizacao();
        return false;
    }
    const int resposta = FContexto.Confirma(QStringLiteral("Erro ao baixar arquivo ") + Arquivo +
                                                QStringLiteral(" do site. Deseja repetir a operação?"),
                                            {mbYes, mbNo});
    if (resposta == mrYes) {
        FContexto.LogSistema(Sistema, QStringLiteral("Repetindo download de ") + Arquivo);
        return true;
    }
    if (resposta == mrNo) {
        FContexto.LogErro(QStringLiteral(
            "Atualização cancelada. Erro ao baixar arquivo de atualização. O programa será encerrado!"));
        FContexto.CancelaAtualizacao();
    }
    return false;
}

// The systems whose installed program a published delta starts from fetch
// that delta; the programs are read on a worker thread.
void TDownloads::EscolheDeltas() {
    for (TItemAtualizacao& item : FExecucao.Itens) {
        const TEscolhaDelta escolha = plataforma::EmSegundoPlano([&item] { return EscolheDelta(item); });
        item.Delta = escolha.Delta;
        if (escolha.Delta) {
            FContexto.LogSistema(item.Sistema, QStringLiteral("Delta publicado para o programa instalado: %1 "
                                                              "bytes em vez dos %2 do pacote")
                                                   .arg(escolha.Delta->Tamanho)
                                                   .arg(item.Tamanho));
        } else if (!escolha.Motivo.isEmpty()) {
            FContexto.LogSistema(
                item.Sistema,
                QStringLiteral("Sem delta (%1); será baixado o pacote completo").arg(escolha.Motivo));
        }
    }
}

// The item's delta, fetched once and applied into the work folder; false
// (after logging why) sends the item to its full package, which then counts
// in the overall progress too.
bool TDownloads::BaixaDelta(std::size_t Indice) {
    TItemAtualizacao& item = FExecucao.Itens[Indice];
    const QString arquivo = Junta(FExecucao.PastaTemp, Sigla(item.Sistema) + QStringLiteral(".delta"));
    FContexto.LogSistema(item.Sistema, QStringLiteral("Baixando delta de ") + item.Pacote);
    QString motivo;
    if (Transfere(item, OrvServidor::URLDelta(Sigla(item.Sistema), item.Delta->Base, FEmpresa), arquivo,
                  item.Delta->Tamanho)) {
        const TCaminhosPacote caminhos = CaminhosPacote(item, FExecucao.PastaTemp);
        motivo = plataforma::EmSegundoPlano([&] { return RefazPrograma(item, arquivo, caminhos); });
        // Fetched, whether it is used or not.
        FExecucao.Baixado += QFileInfo(arquivo).size();
    } else {
        motivo = QStringLiteral("o delta não foi obtido");
    }
    QFile::remove(arquivo);
    QFile::remove(arquivo + QStringLiteral(".retomada"));
    if (motivo.isEmpty()) {
        item.Reconstruido = true;
        FContexto.LogSistema(
            item.Sistema, QStringLiteral("Programa novo refeito a partir do delta e conferido com o resumo "
                                         "publicado"));
        return true;
    }
    FContexto.LogSistema(
        item.Sistema, QStringLiteral("Delta não aplicado (%1); será baixado o pacote completo").arg(motivo));
    FTotal += item.Tamanho;
    item.Delta.reset();
    return false;
}

// One transfer into Destino, moving both gauges; true when it completed.
bool TDownloads::Transfere(const TItemAtualizacao& Item, const QString& URL, const QString& Destino,
                           qint64 Maximo) {
    TInternetObj transferencia;
    transferencia.SetURL(URL);
    transferencia.SetArquivo(Destino);
    transferencia.SetTimeout(TempoPacote);
    // Never more than the catalogue published for it (the size the maker
    // signs): an endless answer must not fill the disk.
    transferencia.SetTamanhoMaximo(Maximo);
    transferencia.SetCancelado([this] { return FContexto.Cancelou(); });
    // Runs inside the transfer's own wait, which keeps the window alive.
    transferencia.SetCallback([this, &transferencia] {
        FContexto.ProgressoPacote(std::max<int>(transferencia.Progresso(), 1));
        FContexto.ProgressoGeral(FExecucao.Baixado + transferencia.Atual(), FTotal);
    });
    if (transferencia.Download() != DownloadConcluido) {
        FContexto.LogSistema(Item.Sistema, QStringLiteral("Falha ao baixar ") +
                                               QFileInfo(Destino).fileName() + QStringLiteral(": ") +
                                               transferencia.Falha().Texto());
        return false;
    }
    return true;
}

// One transfer of the item's package into Destino; true when it was obtained
// whole (and matches the published digest, when there is one).
bool TDownloads::BaixaPacote(const TItemAtualizacao& Item, const QString& Destino) {
    if (!Transfere(Item, OrvServidor::URLDownload(Sigla(Item.Sistema), FEmpresa), Destino, Item.Tamanho)) {
        return false;
    }
    // With a key pinned the signed statement covers the digest, and a
    // package that is not the signed one is refused, not fetched again.
    if (!FChaves.Fixadas() && !ConfereDigesto(Item, Destino)) {
        return false;
    }
    // The file's own size, not the announced length: a server that announced
    // none (or only the rest of a resumed transfer) still counts the whole package.
    FExecucao.Baixado += QFileInfo(Destino).size();
    return true;
}

// A package whose digest differs from the published one never reaches the
// installation: it is removed and the transfer counts as failed.
bool TDownloads::ConfereDigesto(const TItemAtualizacao& Item, const QString& Destino) {
    if (Item.Sha256.isEmpty()) {
        return true;
    }
    const std::optional<QString> resumo = plataforma::EmSegundoPlano([&] { return ResumoPacote(Destino); });
    if (resumo == Item.Sha256) {
        return true;
    }
    FContexto.LogSistema(
        Item.Sistema,
        QStringLiteral("Falha ao baixar ") + QFileInfo(Destino).fileName() +
            QStringLiteral(": resumo SHA-256 diferente do publicado (recebido %1, publicado %2)")
                .arg(resumo.value_or(QStringLiteral("ilegível")), Item.Sha256));
    QFile::remove(Destino);
    return false;
}

// Where a package is complete in the work folder. With a key pinned, a
// package the maker did not sign as this system's, or older than the one
// installed, is removed before anything reads it, and only its system is
// left out: the person and the log learn why, and the phase goes on.
bool TDownloads::PacoteAceito(std::size_t Indice, const QString& Arquivo) {
    const TItemAtualizacao& item = FExecucao.Itens[Indice];
    if (!FChaves.Fixadas()) {
        return true;
    }
    const QString motivo = VerificaPacoteBaixado(item, Arquivo, FChaves);
    if (motivo.isEmpty()) {
        FContexto.LogSistema(item.Sistema, QStringLiteral("Pacote ") + item.Pacote +
                                               QStringLiteral(" verificado: assinado pelo fabricante."));
        return true;
    }
    QFile::remove(Arquivo);
    Recusa(item, motivo);
    return false;
}

// The same for a program rebuilt from a delta: with a key pinned it is used
// only when the maker signed the statement that names its digest. The full
// package would carry the same statement, so a refusal leaves the system out.
bool TDownloads::ProgramaRefeitoAceito(std::size_t Indice) {
    TItemAtualizacao& item = FExecucao.Itens[Indice];
    if (!FChaves.Fixadas()) {
        return true;
    }
    const TCaminhosPacote caminhos = CaminhosPacote(item, FExecucao.PastaTemp);
    const QString motivo = VerificaProgramaRefeito(item, caminhos.Novo, caminhos.RelatoriosZip, FChaves);
    if (motivo.isEmpty()) {
        FContexto.LogSistema(item.Sistema,
                             QStringLiteral("Programa refeito verificado: assinado pelo fabricante."));
        return true;
    }
    QFile::remove(caminhos.Novo);
    QFile::remove(caminhos.RelatoriosZip);
    item.Reconstruido = false;
    Recusa(item, motivo);
    return false;
}

void TDownloads::Recusa(const TItemAtualizacao& Item, const QString& Motivo) {
    const QString texto = TextoRecusa(Item.Sistema, Motivo);
    FContexto.LogSistema(Item.Sistema, texto);
    FContexto.MostraErro(texto);
}

} // namespace

bool BaixaAtualizacoes(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, int Empresa,
                       TExtracaoAntecipada& Extracoes) {
    return TDownloads(Contexto, Execucao, Empresa, Extracoes).Executa();
}
