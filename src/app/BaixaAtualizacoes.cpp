// The download phase of page "Downloads/Versão".
#include "app/ListaRelatorio.h"
#include "app/RegrasCatalogo.h"
#include "app/UnitAtualizaMain.h"
#include "net/OrvInternet.h"
#include "net/OrvServidor.h"
#include "platform/LacoEventos.h"
#include "sistemas/ResumoPacote.h"
#include "ui/OrvDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <optional>

namespace {

// Sixty seconds without a byte: the package transfer is given up.
constexpr int TempoPacote = 60000;
// Attempts of one package in automatic mode, the first included.
constexpr int TentativasAutomaticas = 6;

// The file's digest, computed on a worker thread while the window stays alive:
// hashing a large package on the interface thread would freeze it.
std::optional<QString> ResumoEmSegundoPlano(const QString& Arquivo) {
    std::optional<QString> resumo;
    std::unique_ptr<QThread> calculo(QThread::create([&] { resumo = ResumoPacote(Arquivo); }));
    plataforma::LacoComPrazo laco(std::nullopt);
    QObject::connect(calculo.get(), &QThread::finished, &laco.Laco(), &QEventLoop::quit);
    calculo->start();
    laco.Executa();
    calculo->wait();
    return resumo;
}

void MostraBytes(QProgressBar* Gauge, qint64 Bytes, qint64 Total) {
    const qint64 passo = PassoGauge(Total);
    Gauge->setValue(static_cast<int>(std::min(Bytes, Total) / passo));
}

} // namespace

void TFormRenovexMain::BaixaAtualizacoes() {
    if (Cancelou()) {
        return;
    }
    if (FExecucao.Itens.empty()) {
        ShowErro(QStringLiteral("Não foi identificado nenhum sistema instalado!"));
        CancelaAtualizacao();
        return;
    }
    ButtonAvancar2->setEnabled(false);
    FExecucao.Baixado = 0;
    Log(QStringLiteral("Peparado para baixar arquivos"));
    QDir().mkpath(FExecucao.PastaTemp);
    TotalDownloads = 0;
    for (const TItemAtualizacao& item : FExecucao.Itens) {
        TotalDownloads += item.Tamanho;
    }
    GaugeGeral->setRange(0, static_cast<int>(TotalDownloads / PassoGauge(TotalDownloads)));
    for (std::size_t i = 0; i < FExecucao.Itens.size(); ++i) {
        QCoreApplication::processEvents();
        if (Cancelou() || !BaixaItem(i)) {
            return;
        }
        QCoreApplication::processEvents();
    }
    TerminaDownloads();
}

// The package of one item, repeated while it fails and the mode allows; false
// when the phase must stop (the run was cancelled or ended here).
bool TFormRenovexMain::BaixaItem(std::size_t Indice) {
    TItemAtualizacao& item = FExecucao.Itens[Indice];
    ListDownloads->setCurrentItem(ListDownloads->topLevelItem(static_cast<int>(Indice)));
    ListDownloads->setFocus();
    LabelBaixando->setText(QStringLiteral("Atualização: ") + item.Pacote);
    int tentativas = 0;
    for (;;) {
        LogSistema(item.Sistema, QStringLiteral("Baixando arquivo ") + item.Pacote);
        QCoreApplication::processEvents();
        if (BaixaPacote(item, Junta(FExecucao.PastaTemp, item.Pacote))) {
            item.Status = TStatusItem::Pendente;
            MostraItem(Indice);
            return true;
        }
        // Cancelled during the transfer: the run is ending, nothing more is asked.
        if (Cancelou()) {
            return false;
        }
        if (!RepeteDownload(item.Sistema, item.Pacote, tentativas)) {
            return !Cancelou();
        }
    }
}

// After a failed transfer: whether to try again. Automatic mode repeats up
// to six attempts in all, manual mode asks. The run ends when the attempts are
// spent or the user says No; a question closed without an answer leaves the
// package out and the phase goes on.
bool TFormRenovexMain::RepeteDownload(TOrvSistema Sistema, const QString& Arquivo, int& Tentativas) {
    if (CheckBoxAutoUpdate->isChecked()) {
        if (++Tentativas < TentativasAutomaticas) {
            return true;
        }
        LogErro(QStringLiteral("Atualização cancelada. Foram efetuadas %1 tentativas de baixar o arquivo sem "
                               "sucesso. O programa será fechado!")
                    .arg(Tentativas));
        CancelaAtualizacao();
        return false;
    }
    const int resposta = MsgConfirma(QStringLiteral("Erro ao baixar arquivo ") + Arquivo +
                                         QStringLiteral(" do site. Deseja repetir a operação?"),
                                     {mbYes, mbNo});
    if (resposta == mrYes) {
        LogSistema(Sistema, QStringLiteral("Repetindo download de ") + Arquivo);
        return true;
    }
    if (resposta == mrNo) {
        LogErro(QStringLiteral(
            "Atualização cancelada. Erro ao baixar arquivo de atualização. O programa será encerrado!"));
        CancelaAtualizacao();
    }
    return false;
}

void TFormRenovexMain::TerminaDownloads() {
    ButtonCancelar->hide();
    ButtonAvancar2->setEnabled(true);
    if (CheckBoxAutoUpdate->isChecked()) {
        ButtonAvancar2->click();
    }
}

bool TFormRenovexMain::BaixaPacote(const TItemAtualizacao& Item, const QString& Destino) {
    P = std::make_unique<TInternetObj>();
    P->SetURL(OrvServidor::URLDownload(Sigla(Item.Sistema), EmpresaSelecionada()));
    P->SetArquivo(Destino);
    P->SetTimeout(TempoPacote);
    P->SetCancelado([this] { return Cancelou(); });
    P->SetCallback([this] { ProgressoDownload(); });
    const int resultado = P->Download();
    const QString erro = P->Error();
    P.reset();
    if (resultado != DownloadConcluido) {
        LogSistema(Item.Sistema, QStringLiteral("Falha ao baixar ") + QFileInfo(Destino).fileName() +
                                     QStringLiteral(": ") + erro);
        return false;
    }
    if (!ConfereDigesto(Item, Destino)) {
        return false;
    }
    // The file's own size, not the announced length: a server that announced
    // none (or only the rest of a resumed transfer) still counts the whole package.
    FExecucao.Baixado += QFileInfo(Destino).size();
    return true;
}

// A package whose digest differs from the published one never reaches the
// installation: it is removed and the transfer counts as failed.
bool TFormRenovexMain::ConfereDigesto(const TItemAtualizacao& Item, const QString& Destino) {
    if (Item.Sha256.isEmpty()) {
        return true;
    }
    const std::optional<QString> resumo = ResumoEmSegundoPlano(Destino);
    if (resumo == Item.Sha256) {
        return true;
    }
    LogSistema(Item.Sistema,
               QStringLiteral("Falha ao baixar ") + QFileInfo(Destino).fileName() +
                   QStringLiteral(": resumo SHA-256 diferente do publicado (recebido %1, publicado %2)")
                       .arg(resumo.value_or(QStringLiteral("ilegível")), Item.Sha256));
    QFile::remove(Destino);
    return false;
}

// Runs inside the transfer's own wait, which keeps the window alive.
void TFormRenovexMain::ProgressoDownload() {
    GaugeDownload->setRange(1, 100);
    GaugeDownload->setValue(std::max<int>(P->Progresso(), 1));
    MostraBytes(GaugeGeral, FExecucao.Baixado + P->Atual(), TotalDownloads);
}
