#pragma once

#include "ui/UnitFormOnTop.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <memory>

class QEventLoop;
class QGroupBox;
class QLabel;
class QTimer;
class TAnimationThread;
class TConexaoBanco;

enum TAnimationType { atDBConnect, atDBDisconnect, atCustom };

// Where the magnifier stands for a value of the rotation counter: on a circle
// of 8 pixels around (35, 30), 50 steps to the turn.
QPoint PosicaoLupa(int Contador);
// The counter after one step of the magnifier: 2 more, a turn ending at 360
// and starting again at 0.
int ProximoContador(int Contador);

// The small window that moves while the program waits: for a database
// connection being opened (the magnifier circles over the database), a
// connection being closed (the unplugged sign blinks) or any other loading
// (the magnifier circles over a file). It has no close button: it goes
// away when the work ends.
class TFormOrvAnimation : public TFormOnTop {
    Q_OBJECT

public:
    TFormOrvAnimation(TAnimationType ATipo, const QString& AMessage, QWidget* AOwner = nullptr);
    ~TFormOrvAnimation() override;

    const TAnimationType Tipo;
    // The worker whose end the connecting mode waits for; owned.
    std::unique_ptr<TAnimationThread> Animation;

    // Shows the window and waits, in the event loop, until it closes; mrOk
    // or mrCancel.
    int ShowModal();

    QLabel* LabelMsg;
    QLabel* ImgFile;
    QLabel* ImgDB;
    QLabel* ImgLupa;
    QLabel* ImgDiscon;
    QTimer* TimerUpdate;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    void WMAfterShow();
    void AnimationStep();
    void CirculaLupa();
    void PiscaDesconexao();
    // Connecting mode: the worker has ended; report and close.
    void FimConexao();
    qint64 DesdeUltimoPasso() const { return FRelogio.elapsed() - FLastTick; }

    QGroupBox* FGrupo;
    QElapsedTimer FRelogio;
    qint64 FLastTick = 0;
    bool FUpdating = false;
    int FContador = 0;
    int FModalResult = 0;
    QEventLoop* FLaco = nullptr;
};

// Opens the connection on a worker thread behind the connecting animation;
// a failure is shown to the user with the database's own message. True when
// the connection is open on return.
bool ConectaComAnimacao(TConexaoBanco& Connection);
