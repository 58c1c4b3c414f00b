/*
 * A small on-top window that keeps moving while the program waits, in one of three modes chosen by
 * TAnimationType. A 10 ms timer calls AnimationStep, which either circles the magnifier or blinks
 * the offline sign, each move limited by times read from FRelogio. In connecting mode,
 * ConectaComAnimacao hands the window a TAnimationThread. showEvent queues WMAfterShow, which
 * starts the thread and the timer. The thread's end is caught both by its finished signal and by
 * polling on each tick; FimConexao then sets the result, shows any error and closes the window.
 * ShowModal waits in a local event loop that hideEvent quits.
 */
#include "db/UnitOrvAnimation.h"

#include "db/AnimationThread.h"
#include "db/ConexaoBanco.h"
#include "db/OrvFireDAC.h"
#include "ui/IconeTema.h"
#include "ui/OrvDialogs.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>
#include <cmath>
#include <numbers>

namespace {

// One turn of the magnifier: 2·π·8 steps rounded, so that each step moves it
// about one pixel along its circle.
constexpr int PassosPorVolta = 50;
// The counter wraps at this value. PosicaoLupa turns 7.2 degrees per counter unit, and
// ProximoContador adds 2, so each move is 14.4 degrees.
constexpr int FimDaVolta = 360;
constexpr int RaioLupa = 8;
// Milliseconds, as read from FRelogio. The magnifier moves at most once per 25 ms, and the offline
// sign stays shown for 350 ms and hidden for 100 ms.
constexpr qint64 IntervaloLupa = 25;
constexpr qint64 IntervaloVisivel = 350;
constexpr qint64 IntervaloOculto = 100;

// Each figure starts hidden, and the constructor shows the ones its mode needs. The pixmap is
// requested at the label's width.
QLabel* CriaFigura(const QString& Nome, const QString& Icone, const QRect& Area, QWidget* Pai) {
    auto* figura = new QLabel(Pai);
    figura->setObjectName(Nome);
    figura->setGeometry(Area);
    figura->setPixmap(FiguraTema(Icone, Area.width()));
    figura->setAttribute(Qt::WA_TranslucentBackground);
    figura->hide();
    return figura;
}

struct Modo {
    QString titulo;
    QString mensagem;
};

// atCustom, like any value not listed, gets the loading title. Its message falls back to the
// default text when the one given is empty.
Modo ModoDe(TAnimationType Tipo, const QString& Mensagem) {
    switch (Tipo) {
    case atDBConnect:
        return {QStringLiteral("Conectando ao banco de dados..."),
                QStringLiteral("Estabelecendo comunicação com banco de dados...")};
    case atDBDisconnect:
        return {QStringLiteral("Fechando conexão com banco de dados..."),
                QStringLiteral("Finalizando a comunicação com banco de dados...")};
    case atCustom:
        break;
    }
    return {QStringLiteral("Carregando informações..."),
            Mensagem.isEmpty() ? QStringLiteral("Carregando dados e \r\nconfigurações da empresa...")
                               : Mensagem};
}

} // namespace

// Example: counter 0 gives angle 0 and point (43, 30); counter 25 gives 180 degrees, cos -1, and
// point (27, 30).
QPoint PosicaoLupa(int Contador) {
    const double angulo = Contador * 360.0 / PassosPorVolta * std::numbers::pi / 180.0;
    return {35 + static_cast<int>(std::lround(RaioLupa * std::cos(angulo))),
            30 + static_cast<int>(std::lround(RaioLupa * std::sin(angulo)))};
}

// Example: 358 gives 360, which wraps to 0. An odd 359 is capped by min at 360 and also wraps to
// 0, so the result is never above 358.
int ProximoContador(int Contador) {
    const int proximo = std::min(Contador + 2, FimDaVolta);
    return proximo == FimDaVolta ? 0 : proximo;
}

TFormOrvAnimation::TFormOrvAnimation(TAnimationType ATipo, const QString& AMessage, QWidget* AOwner)
    : TFormOnTop(AOwner), Tipo(ATipo), TimerUpdate(new QTimer(this)), FGrupo(new QGroupBox(this)) {
    setObjectName(QStringLiteral("FormOrvAnimation"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(329, 113);
    QFont fonte = FonteTahoma();
    fonte.setPixelSize(11);
    setFont(fonte);

    FGrupo->setGeometry(8, 8, 313, 97);
    ImgFile =
        CriaFigura(QStringLiteral("ImgFile"), QStringLiteral("text-x-generic"), {12, 12, 64, 64}, FGrupo);
    ImgDB = CriaFigura(QStringLiteral("ImgDB"), QStringLiteral("drive-harddisk"), {12, 12, 64, 64}, FGrupo);
    ImgLupa =
        CriaFigura(QStringLiteral("ImgLupa"), QStringLiteral("system-search"), {40, 40, 48, 48}, FGrupo);
    ImgDiscon =
        CriaFigura(QStringLiteral("ImgDiscon"), QStringLiteral("network-offline"), {40, 43, 32, 32}, FGrupo);

    LabelMsg = new QLabel(FGrupo);
    LabelMsg->setObjectName(QStringLiteral("LabelMsg"));
    LabelMsg->setGeometry(88, 16, 209, 65);
    LabelMsg->setAlignment(Qt::AlignCenter);
    LabelMsg->setWordWrap(true);
    QFont negrito = fonte;
    negrito.setBold(true);
    LabelMsg->setFont(negrito);

    const Modo modo = ModoDe(Tipo, AMessage);
    setWindowTitle(modo.titulo);
    LabelMsg->setText(modo.mensagem);
    // The file figure shows only for atCustom. The magnifier is hidden only when disconnecting.
    // The offline sign stays hidden until PiscaDesconexao first toggles it.
    const bool comArquivo = Tipo == atCustom;
    ImgFile->setVisible(comArquivo);
    ImgDB->setVisible(!comArquivo);
    ImgLupa->setVisible(Tipo != atDBDisconnect);
    ImgLupa->raise();
    ImgDiscon->raise();

    TimerUpdate->setObjectName(QStringLiteral("TimerUpdate"));
    // The timer is started only by WMAfterShow. It ticks every 10 ms, while the figures move at
    // the slower rates set by the intervals.
    TimerUpdate->setInterval(10);
    connect(TimerUpdate, &QTimer::timeout, this, &TFormOrvAnimation::AnimationStep);
    // Time starts at construction, so the first move happens on the first tick at least 25 ms
    // after it.
    FRelogio.start();
    CentraNaJanela(*this, AOwner);
}

TFormOrvAnimation::~TFormOrvAnimation() = default;

// If show() leaves the window hidden, the loop is skipped. A window that closes without a result
// gives mrCancel. FLaco is cleared because the loop it points to is local.
int TFormOrvAnimation::ShowModal() {
    FModalResult = mrNone;
    QEventLoop laco;
    FLaco = &laco;
    show();
    if (isVisible()) {
        laco.exec();
    }
    FLaco = nullptr;
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TFormOrvAnimation::showEvent(QShowEvent* Event) {
    TFormOnTop::showEvent(Event);
    // Shows sent by the window system, such as restoring from minimized, do not queue WMAfterShow
    // again.
    if (!Event->spontaneous()) {
        // The work starts once the window has been painted.
        QMetaObject::invokeMethod(this, &TFormOrvAnimation::WMAfterShow, Qt::QueuedConnection);
    }
}

void TFormOrvAnimation::closeEvent(QCloseEvent* Event) {
    // The connection being opened belongs to the worker until it ends.
    if (Animation && Animation->isRunning() && !Animation->Terminado()) {
        Event->ignore();
        return;
    }
    TFormOnTop::closeEvent(Event);
}

// Any hide, closing included, stops the ticks and ends the loop in ShowModal.
void TFormOrvAnimation::hideEvent(QHideEvent* Event) {
    TFormOnTop::hideEvent(Event);
    TimerUpdate->stop();
    if (FLaco) {
        FLaco->quit();
    }
}

void TFormOrvAnimation::WMAfterShow() {
    // The thread is started only once: not while it runs and not after it has ended. Its finished
    // signal crosses to this window's thread and lands in FimConexao.
    if (Tipo == atDBConnect && Animation && !Animation->isRunning() && !Animation->Terminado()) {
        connect(Animation.get(), &QThread::finished, this, &TFormOrvAnimation::FimConexao);
        Animation->start();
    }
    TimerUpdate->start();
}

// Without the FUpdating guard, a tick arriving inside a nested loop would move the figures
// reentrantly.
void TFormOrvAnimation::AnimationStep() {
    // An error box opened at the end runs its own loop, in which ticks keep
    // coming.
    if (FUpdating) {
        return;
    }
    FUpdating = true;
    if (Tipo == atDBDisconnect) {
        PiscaDesconexao();
    } else {
        CirculaLupa();
    }
    FUpdating = false;
    // Polling on each tick catches the end even when the finished signal has not been delivered
    // yet.
    if (Tipo == atDBConnect && Animation && Animation->Terminado()) {
        FimConexao();
    }
}

void TFormOrvAnimation::CirculaLupa() {
    if (DesdeUltimoPasso() < IntervaloLupa) {
        return;
    }
    FContador = ProximoContador(FContador);
    ImgLupa->move(PosicaoLupa(FContador));
    FLastTick = FRelogio.elapsed();
}

void TFormOrvAnimation::PiscaDesconexao() {
    if (DesdeUltimoPasso() < (ImgDiscon->isVisible() ? IntervaloVisivel : IntervaloOculto)) {
        return;
    }
    ImgDiscon->setVisible(!ImgDiscon->isVisible());
    FLastTick = FRelogio.elapsed();
}

void TFormOrvAnimation::FimConexao() {
    // FModalResult leaves mrNone on the first pass, so the signal and the poll together still
    // report only once.
    if (!Animation || !Animation->Terminado() || FModalResult != mrNone || !isVisible()) {
        return;
    }
    TimerUpdate->stop();
    // Decided before the error box, whose own loop could bring this here again.
    const bool aberta = Animation->ReturnValue() == 0;
    FModalResult = aberta ? mrOk : mrCancel;
    if (!aberta) {
        const TConexaoBanco& conexao = *Animation->Connection;
        ShowErro(QStringLiteral("Não foi possível estabelecer conexão com o banco de dados ") +
                 conexao.ConnectionDefName() + QStringLiteral(" (") + ServidorBanco(conexao) +
                 QStringLiteral(").") + QStringLiteral("\r\n\r\n") + Animation->ErrorMsg());
    }
    // The worker has ended, so closeEvent lets the window close; hideEvent then quits ShowModal's
    // loop.
    close();
}

// The thread receives a pointer to the caller's connection. The window, and with it the thread, is
// destroyed on return.
bool ConectaComAnimacao(TConexaoBanco& Connection) {
    TFormOrvAnimation janela(atDBConnect, QString(), JanelaDona());
    janela.Animation = std::make_unique<TAnimationThread>(&Connection);
    return janela.ShowModal() == mrOk;
}
