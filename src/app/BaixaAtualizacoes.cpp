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
    if (ListDownloads->topLevelItemCount() == 0) {
        ShowErro(QStringLiteral("Não foi identificado nenhum sistema instalado!"));
        CancelaAtualizacao();
        return;
    }
    ButtonAvancar2->setEnabled(false);
    Baixado = 0;
    Log(QStringLiteral("Peparado para baixar arquivos"));
    QDir().mkpath(PastaTemp);
    {
        const AtualizacaoEmLote lote(ListInstala);
        TotalDownloads = 0;
        for (int i = 0; i < ListDownloads->topLevelItemCount(); ++i) {
            TotalDownloads += TamanhoTexto(ListDownloads->topLevelItem(i)->text(DownTamanho));
        }
        GaugeGeral->setRange(0, static_cast<int>(TotalDownloads / PassoGauge(TotalDownloads)));
        for (int i = 0; i < ListDownloads->topLevelItemCount(); ++i) {
            QCoreApplication::processEvents();
            if (Cancelou() || !BaixaLinha(i)) {
                return;
            }
            QCoreApplication::processEvents();
        }
    }
    TerminaDownloads();
}

// The package of one row, repeated while it fails and the mode allows; false
// when the phase must stop (the run was cancelled or ended here).
bool TFormRenovexMain::BaixaLinha(int Linha) {
    QTreeWidgetItem* download = ListDownloads->topLevelItem(Linha);
    ListDownloads->setCurrentItem(download);
    ListDownloads->setFocus();
    const QString arquivo = download->text(DownArquivo);
    const QString sigla = download->text(DownSigla);
    const TOrvSistema sistema = SistemaDaSigla(sigla);
    LabelBaixando->setText(QStringLiteral("Atualização: ") + arquivo);
    int tentativas = 0;
    for (;;) {
        LogSistema(sistema, QStringLiteral("Baixando arquivo ") + arquivo);
        QCoreApplication::processEvents();
        if (BaixaPacote(sigla, PastaTemp + arquivo)) {
            AdicionaInstala(*download);
            return true;
        }
        // Cancelled during the transfer: the run is ending, nothing more is asked.
        if (Cancelou()) {
            return false;
        }
        if (!RepeteDownload(sistema, arquivo, tentativas)) {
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

void TFormRenovexMain::AdicionaInstala(const QTreeWidgetItem& Download) {
    const QString sigla = Download.text(DownSigla);
    auto* linha = new QTreeWidgetItem;
    linha->setText(InstNumero, QString::number(ListInstala->topLevelItemCount() + 1));
    linha->setText(InstSistema, Download.text(DownAplicativo));
    linha->setText(InstVersao, Download.text(DownVersao));
    // The folder as the installation checks it: the base folder joined with
    // the acronym (one delimiter between them, however the base was given).
    const QString base = PastaBase.endsWith(QLatin1Char('/')) ? PastaBase.chopped(1) : PastaBase;
    linha->setText(InstLocal, base + QLatin1Char('/') + sigla);
    linha->setText(InstStatus, QStringLiteral("Pendente"));
    linha->setText(InstArquivo, Download.text(DownArquivo));
    linha->setText(InstSigla, sigla);
    ListInstala->addTopLevelItem(linha);
}

void TFormRenovexMain::TerminaDownloads() {
    ButtonCancelar->hide();
    ButtonAvancar2->setEnabled(true);
    if (CheckBoxAutoUpdate->isChecked()) {
        ButtonAvancar2->click();
    }
}

bool TFormRenovexMain::BaixaPacote(const QString& Sigla, const QString& Destino) {
    P = std::make_unique<TInternetObj>();
    P->SetURL(OrvServidor::URLDownload(Sigla, EmpresaSelecionada()));
    P->SetArquivo(Destino);
    P->SetTimeout(TempoPacote);
    P->SetCancelado([this] { return Cancelou(); });
    P->SetCallback([this] { ProgressoDownload(); });
    const int resultado = P->Download();
    const QString causa = P->Falha().Texto();
    P.reset();
    const TOrvSistema sistema = SistemaDaSigla(Sigla);
    if (resultado != DownloadConcluido) {
        LogSistema(sistema, QStringLiteral("Falha ao baixar ") + QFileInfo(Destino).fileName() +
                                QStringLiteral(": ") + causa);
        return false;
    }
    if (!ConfereDigesto(Sigla, Destino)) {
        return false;
    }
    // The file's own size, not the announced length: a server that announced
    // none (or only the rest of a resumed transfer) still counts the whole package.
    Baixado += QFileInfo(Destino).size();
    return true;
}

// A package whose digest differs from the published one never reaches the
// installation: it is removed and the transfer counts as failed.
bool TFormRenovexMain::ConfereDigesto(const QString& Sigla, const QString& Destino) {
    const TOrvAppReg* registro = RegistroDaSigla(Sigla);
    if (!registro || registro->Sha256.isEmpty()) {
        return true;
    }
    const std::optional<QString> resumo = ResumoEmSegundoPlano(Destino);
    if (resumo == registro->Sha256) {
        return true;
    }
    LogSistema(SistemaDaSigla(Sigla),
               QStringLiteral("Falha ao baixar ") + QFileInfo(Destino).fileName() +
                   QStringLiteral(": resumo SHA-256 diferente do publicado (recebido %1, publicado %2)")
                       .arg(resumo.value_or(QStringLiteral("ilegível")), registro->Sha256));
    QFile::remove(Destino);
    return false;
}

const TOrvAppReg* TFormRenovexMain::RegistroDaSigla(const QString& Sigla) const {
    const auto registro = std::find_if(ListaSistemas.begin(), ListaSistemas.end(),
                                       [&](const auto& r) { return ::Sigla(r->Sistema) == Sigla; });
    return registro == ListaSistemas.end() ? nullptr : registro->get();
}

// Runs inside the transfer's own wait, which keeps the window alive.
void TFormRenovexMain::ProgressoDownload() {
    GaugeDownload->setRange(1, 100);
    GaugeDownload->setValue(std::max<int>(P->Progresso(), 1));
    MostraBytes(GaugeGeral, Baixado + P->Atual(), TotalDownloads);
}
