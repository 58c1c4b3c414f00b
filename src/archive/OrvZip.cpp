/*
 * Extracts a zip archive on a worker thread while the GUI thread shows the progress. Descompacta
 * checks that the file exists, builds a TCompressProgress worker and opens the archive with the
 * password through Lista. It then hands out the entry names and the worker, and AguardaWorker runs
 * the thread while the GUI thread waits. The thread's run calls ExtraiSemJanela, which writes a
 * percentage to an atomic the waiting loop reads. It also turns the failures it catches into a
 * TResultadoDescompacta. A cancel seen by the waiting loop stops and joins the worker, then raises
 * EOrvErro.
 */
#include "archive/OrvZip.h"

#include "platform/OrvExcecoes.h"
#include "ui/OrvDialogs.h"
#include "ui/UnitFormMessageProgress.h"
#include "zip/VerificaMotor.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace {

// How often the waiting loop wakes to move the bar and ask about a cancel
// when the worker has nothing to say.
constexpr int IntervaloEspera = 50;

const QString TextoAtividade = QStringLiteral("Descompactando...");

} // namespace

TCompressProgress::TCompressProgress(const QString& FileName, QProgressBar* AProgressBar,
                                     QLabel* AStatusLabel, TBooleanFunction ACancelStatus,
                                     TOnProgressUpdate AOnProgress)
    : FArquivoNome(FileName), FProgressBar(AProgressBar), FStatusLabel(AStatusLabel),
      FCancelStat(std::move(ACancelStatus)), FOnProgress(std::move(AOnProgress)) {
    // Given neither a bar nor a label, the worker makes its own progress window. The window's
    // cancel flag becomes the cancel test, through a pointer to the window that FWin keeps alive.
    if (!FProgressBar && !FStatusLabel) {
        FWin = CriaProgresso(QStringLiteral("Compactação"), QStringLiteral("Compactando arquivo..."), true,
                             true);
        FProgressBar = FWin->ProgressBar();
        FStatusLabel = FWin->Message();
        TFormMessageProgress* janela = FWin.get();
        FCancelStat = [janela] { return janela->ProcessCanceled(); };
    }
    // The window's own refresh sets its bar's range, so the text goes first.
    if (FWin) {
        FWin->SetMensagem(TextoAtividade);
    } else if (FStatusLabel) {
        FStatusLabel->setText(TextoAtividade);
    }
    if (FProgressBar) {
        // The range matches the percentage the extraction stores, from 0 to 100.
        FProgressBar->setRange(0, 100);
        FProgressBar->setValue(0);
    }
}

TCompressProgress::~TCompressProgress() {
    Para();
    // Joining the thread here keeps run from using the archive or the result after the worker is
    // gone.
    wait();
}

void TCompressProgress::Lista(const QString& Senha) {
    FArquivo = compactacao::ArquivoZip::Abre(FArquivoNome);
    FArquivo->DefineSenha(Senha);
}

void TCompressProgress::run() {
    FResultado = ExtraiSemJanela(*FArquivo, FDiretorio, FCriaDirs, FPercentual, FParar);
}

TResultadoDescompacta ExtraiSemJanela(const compactacao::ArquivoZip& Arquivo, const QString& Diretorio,
                                      bool CriaDirs, std::atomic<qint32>& Percentual,
                                      const std::atomic<bool>& Parar) {
    using compactacao::MotivoFalha;
    // Each failure is caught here because run has no caller to catch it. std::bad_alloc is caught
    // before std::exception, which it derives from.
    try {
        Arquivo.ExtraiTudo(
            Diretorio, CriaDirs,
            [&Percentual](quint64 Feito, quint64 Total) {
                // An empty archive leaves the percentage at 0 and divides by nothing. Otherwise
                // the value is truncated, so 2 of 3 bytes gives 66.
                if (Total > 0) {
                    Percentual.store(qint32(double(Feito) * 100.0 / double(Total)),
                                     std::memory_order_relaxed);
                }
            },
            Parar);
        return {};
    } catch (const compactacao::EFalhaExtracao& erro) {
        return {erro.Motivo(), erro.Mensagem()};
    } catch (const compactacao::EOperacaoInterrompida&) {
        return {MotivoFalha::Interrompida, QStringLiteral("Operação cancelada pelo usuário")};
    } catch (const std::bad_alloc&) {
        return {MotivoFalha::LimiteExcedido, QStringLiteral("Memória insuficiente para descompactar")};
    } catch (const std::exception& erro) {
        return {MotivoFalha::ArquivoDanificado, QString::fromLocal8Bit(erro.what())};
    }
}

namespace {

void MostraProgresso(const TCompressProgress& worker) {
    const int percentual = worker.Percentual();
    if (worker.ProgressBar()) {
        worker.ProgressBar()->setValue(percentual);
    }
    if (worker.OnProgress()) {
        worker.OnProgress()(worker.Arquivo(), percentual);
    }
}

// Sleeps in the event loop until the worker ends, waking at its end or on a
// short timer to show the progress and ask about a cancel.
void AguardaWorker(TCompressProgress& worker) {
    QEventLoop laco;
    QTimer relogio;
    relogio.setInterval(IntervaloEspera);
    QObject::connect(&relogio, &QTimer::timeout, &laco, &QEventLoop::quit);
    // The end of the thread wakes the loop at once instead of waiting for the timer.
    QObject::connect(&worker, &QThread::finished, &laco, &QEventLoop::quit);
    worker.start();
    relogio.start();
    for (;;) {
        if (worker.CancelStat() && worker.CancelStat()()) {
            worker.Para();
            worker.wait();
            throw EOrvErro(QStringLiteral("Operação cancelada pelo usuário"));
        }
        MostraProgresso(worker);
        // The finish is tested after the bar is moved, so the last percentage is always shown.
        if (worker.isFinished()) {
            break;
        }
        laco.exec();
    }
}

} // namespace

TResultadoDescompacta Descompacta(const TOpcoesDescompacta& Opcoes) {
    GarantePacote7z();
    if (!QFileInfo::exists(Opcoes.Arquivo)) {
        const QString naoExiste =
            QStringLiteral("O arquivo ") + Opcoes.Arquivo + QStringLiteral(" já não existe.");
        ShowErro(naoExiste + QStringLiteral("\r\r") + QStringLiteral("Operação cancelada!"));
        // A missing file returns before a worker or thread exists.
        return {compactacao::MotivoFalha::ArquivoInexistente, naoExiste};
    }
    auto worker = std::make_unique<TCompressProgress>(Opcoes.Arquivo, Opcoes.ProgressBar, Opcoes.StatusLabel,
                                                      Opcoes.CancelStatus, Opcoes.OnProgress);
    worker->SetDiretorio(Opcoes.Diretorio);
    worker->SetCriaDirs(Opcoes.CriaDirs);
    try {
        worker->Lista(Opcoes.Senha);
    } catch (const compactacao::EFalhaExtracao& erro) {
        // A damaged archive is a failed extraction like damaged data inside it.
        return {erro.Motivo(), erro.Mensagem()};
    }
    if (Opcoes.Itens) {
        // The names are read from the opened archive before extraction starts.
        Opcoes.Itens->append(worker->Arquivo().Nomes());
    }
    if (Opcoes.OnStart) {
        Opcoes.OnStart(*worker);
    }
    // A cancel raises out of here. The worker's destructor then stops the thread and joins it.
    AguardaWorker(*worker);
    return worker->Resultado();
}

void GarantePacote7z() {
    compactacao::VerificaMotor();
}
