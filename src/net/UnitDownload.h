#pragma once

#include "net/OrvInternet.h"
#include "ui/UnitFormOnTop.h"

#include <QString>
#include <atomic>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// Modal window of one transfer: the address, a progress bar mirrored on the
// program's launcher entry, the sizes and "Cancelar". The transfer starts
// once the window is on screen; the window cannot be closed until it ends.
class TFormDownload : public TFormOnTop {
    Q_OBJECT

public:
    TFormDownload(const QString& AURL, const QString& ADestino, int ATimeOut);

    QPushButton* BtnCancel() const { return FBtnCancel; }

    // Shows the window and waits, processing events, until the transfer has
    // ended: mrOk when done, mrAbort when cancelled, mrCancel when it failed
    // (after the error was shown).
    int ShowModal();

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void WMAfterShow();
    void BtnCancelClick();
    void DownFileCallBack();
    bool IsCancelledDown() const { return FCancelado; }
    void Termina(int Resultado);

    std::unique_ptr<TInternetObj> FParams;
    QLabel* FLabelArquivo;
    QProgressBar* FProgressBar;
    QLabel* FLabelProgress;
    QLabel* FLabelMsg;
    QPushButton* FBtnCancel;
    std::atomic<bool> FCancelado{false};
    bool FIniciado = false;
    bool FTransferindo = true;
    int FModalResult = 0;

signals:
    void Terminou();
};

// Fetches AURL into ADestino behind the download window: DownloadConcluido,
// DownloadCancelado, or DownloadFalhou for any other end (once the error
// dialog was closed).
int BaixaArquivo(const QString& AURL, const QString& ADestino, bool PodeCancelar, int ATimeOut);
