#pragma once

#include "zip/ArquivoZip.h"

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

    // Opens the archive and lists it (on the calling thread); raises EOrvErro
    // when it cannot be read as an archive.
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
    bool Sucesso() const { return FSucesso; }
    const QString& Erro() const { return FErro; }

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
    bool FSucesso = false;
    QString FErro;
};

// Extracts the archive Arquivo into Diretorio on a worker thread while this
// thread shows the progress and answers the desktop. Answers true when every
// entry was extracted; false when the archive is damaged, the password is
// wrong or an entry cannot be written (what was extracted before stays).
// A missing archive is told to the user and answers false. A cancel raises
// EOrvErro "Operação cancelada pelo usuário" once the worker has ended.
bool Descompacta(const QString& Arquivo, const QString& Diretorio, const QString& Senha,
                 const TOnStartCompress& OnStart = {}, const TOnProgressUpdate& OnProgress = {},
                 const TBooleanFunction& CancelStatus = {}, QLabel* StatusLabel = nullptr,
                 QProgressBar* ProgressBar = nullptr, QStringList* Itens = nullptr, bool CriaDirs = false);

// The archive engine is linked into the program, so there is nothing to
// fetch: this makes sure it works, and raises EOrvErro when it does not.
void GarantePacote7z();
