#pragma once

#include "zip/ArquivoZip.h"
#include "zip/FalhaExtracao.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TFormMessageProgress;

// Asked by the waiting loop; true: cancel.
using TBooleanFunction = std::function<bool()>;
// Told on the interface thread, on every pass of the waiting loop.
using TOnProgressUpdate = std::function<void(const compactacao::ArquivoZip& Arquivo, int Percentual)>;

class TCompressProgress;
// Told about the worker just before it starts.
using TOnStartCompress = std::function<void(TCompressProgress& Worker)>;

// How an extraction ended: nothing in Motivo when every entry arrived,
// otherwise why not, with the engine's text (which names the entry) in Erro.
struct TResultadoDescompacta {
    std::optional<compactacao::MotivoFalha> Motivo;
    QString Erro;

    explicit operator bool() const { return !Motivo; }
};

// The extraction worker. It runs the engine only: the bar, the label and the
// window belong to the interface thread, which reads Percentual (one value
// written and read indivisibly) while it waits.
class TCompressProgress : public QThread {
    Q_OBJECT

public:
    // With neither a bar nor a label the worker opens its own progress window
    // "Compactação", whose cancel button becomes the cancel query.
    TCompressProgress(const QString& FileName, QProgressBar* AProgressBar, QLabel* AStatusLabel,
                      TBooleanFunction ACancelStatus, TOnProgressUpdate AOnProgress);
    // Asks the engine to stop and waits for the thread.
    ~TCompressProgress() override;

    // Opens the archive and lists it (on the calling thread); raises
    // EFalhaExtracao with the reason when it cannot be read as an archive.
    void Lista(const QString& Senha);
    const compactacao::ArquivoZip& Arquivo() const { return *FArquivo; }
    int Percentual() const { return FPercentual.load(std::memory_order_relaxed); }

    void SetDiretorio(const QString& Diretorio) { FDiretorio = Diretorio; }
    void SetCriaDirs(bool CriaDirs) { FCriaDirs = CriaDirs; }

    QProgressBar* ProgressBar() const { return FProgressBar; }
    const TBooleanFunction& CancelStat() const { return FCancelStat; }
    const TOnProgressUpdate& OnProgress() const { return FOnProgress; }

    // Asks a running extraction to stop at its next block.
    void Para() { FParar = true; }
    // Read after the thread has finished.
    const TResultadoDescompacta& Resultado() const { return FResultado; }

protected:
    void run() override;

private:
    QString FArquivoNome;
    std::optional<compactacao::ArquivoZip> FArquivo;
    std::atomic<qint32> FPercentual{0};
    QString FDiretorio;
    bool FCriaDirs = false;
    std::unique_ptr<TFormMessageProgress> FWin;
    QPointer<QProgressBar> FProgressBar;
    QPointer<QLabel> FStatusLabel;
    TBooleanFunction FCancelStat;
    TOnProgressUpdate FOnProgress;
    std::atomic<bool> FParar{false};
    TResultadoDescompacta FResultado;
};

// Extracts the listed archive on the calling thread, with no window: the
// work of the extraction worker, for a caller that runs its own workers.
// Percentual follows the share written; Parar, once true, stops it at its
// next block. Answers as Descompacta answers; never throws.
TResultadoDescompacta ExtraiSemJanela(const compactacao::ArquivoZip& Arquivo, const QString& Diretorio,
                                      bool CriaDirs, std::atomic<qint32>& Percentual,
                                      const std::atomic<bool>& Parar);

// What Descompacta is asked to do: the archive, the destination and the
// password, and what the caller wants to see of the work (none of which is
// needed). Filled by name: Descompacta({.Arquivo = a, .Diretorio = d, .ProgressBar = b}).
struct TOpcoesDescompacta {
    QString Arquivo = {};
    QString Diretorio = {};
    QString Senha = {}; // empty for none
    TOnStartCompress OnStart = {};
    TOnProgressUpdate OnProgress = {};
    TBooleanFunction CancelStatus = {};
    QLabel* StatusLabel = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QStringList* Itens = nullptr; // receives the stored names of all items
    bool CriaDirs = false;        // create the folders of the stored paths
};

// Extracts the archive into the destination on a worker thread while this
// thread shows the progress and answers the desktop. Fails (with the reason)
// when the archive is damaged, the password is wrong, an entry is unsafe or
// cannot be written; what was extracted before stays. A missing archive is
// told to the user as well. A cancel raises EOrvErro "Operação cancelada pelo
// usuário" once the worker has ended.
TResultadoDescompacta Descompacta(const TOpcoesDescompacta& Opcoes);

// The archive engine is linked into the program, so there is nothing to
// fetch: this makes sure it works, and raises EOrvErro when it does not.
void GarantePacote7z();
