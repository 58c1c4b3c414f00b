#pragma once

#include "ui/UnitFormOnTop.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

// Progress dialog of the long operations run on the interface thread: a
// title, a bar with a record counter, a short message and "Cancelar".
//
// The operation counts records with DoProgress; the bar never has more than
// about 1000 steps whatever the total, and the dialog repaints (pumps the
// event queue) at most about twice a second, so counting one record at a
// time costs little. The dialog never stops anything itself: the operation
// polls ProcessCanceled between its steps.
class TFormMessageProgress : public TFormOnTop {
    Q_OBJECT

public:
    // Asked before a cancel request is accepted; clearing CanCancel refuses it.
    using TCanCancelProc = std::function<void(TFormMessageProgress& Sender, bool& CanCancel)>;

    explicit TFormMessageProgress(QWidget* AOwner = nullptr);

    bool CanCancelProcess() const { return FCanCancelProc; }
    void SetCanCancelProcess(bool Value);

    QString Mensagem() const { return FMensagem; }
    // Shows the text at once.
    void SetMensagem(const QString& Value);
    // Keeps the text for the next refresh.
    void SetNextMensagem(const QString& Value) { FMensagem = Value; }

    bool ProcessCanceled() const { return FProcessCanceled; }
    void SetProcessCanceled(bool Value);

    // Number of records of the whole operation (at least 1 to move the bar).
    int ProgressCount() const { return Total; }
    void SetProgressCount(int Value);

    void SetOnCancelProc(TCanCancelProc Value) { FOnCancelProc = std::move(Value); }

    // Counters back to zero, the step detail kept.
    void ProgressReset();
    // Counts Value more records.
    void DoProgress(int Value);
    // Repaints when the last repaint is more than 500 ms ago.
    void ProcessMessages();
    void ForceUpdate() { RefreshProgress(false); }
    void HideCounting();

    // The bar and the message label, for operations that drive them directly.
    QProgressBar* ProgressBar() const { return FProgressBar; }
    QLabel* Message() const { return FMessage; }

private:
    void CalcDetailEtapas();
    void RefreshProgress(bool Throttled);
    void BtnCancelClick();

    QLabel* FLabelProgress;
    QProgressBar* FProgressBar;
    QLabel* FMessage;
    QPushButton* FBtnCancel;

    int Position = 0;
    int Total = 0;
    int InternalCount = 0;
    int InternalLoop = 0;
    int DetailEtapas = 0;
    int DetailEtapaRecs = 0;
    QString FMensagem;
    quint32 FLastTickCount = 0;
    bool FProcessing = false;
    TCanCancelProc FOnCancelProc;
    bool FCanCancelProc = false;
    bool FProcessCanceled = false;
};

// Creates a progress dialog centred on the main window with Titulo as its
// caption, Mensagem as its message and cancel allowed or not, shows it at once
// when Mostra is set, and lets the event queue run once. The caller ends the
// dialog when its operation ends.
std::unique_ptr<TFormMessageProgress> CriaProgresso(const QString& Titulo, const QString& Mensagem,
                                                    bool PodeCancelar, bool Mostra);
