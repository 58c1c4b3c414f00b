#include "ui/UnitFormMessageProgress.h"

#include "ui/OrvJanelas.h"
#include "ui/uTaskBarListProgress.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Milliseconds of a monotonic clock, wrapping like a 32-bit tick count: only
// unsigned differences of two readings are used.
quint32 TickCount() {
    using namespace std::chrono;
    return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

constexpr quint32 IntervaloRepintura = 500;
constexpr double MaximoEtapas = 1000;

QLabel* CriaRotulo(const QString& nome, const QString& texto, QWidget* pai) {
    auto* rotulo = new QLabel(texto, pai);
    rotulo->setObjectName(nome);
    // Shown as given: "&" is no accelerator prefix here.
    rotulo->setTextFormat(Qt::PlainText);
    return rotulo;
}

} // namespace

TFormMessageProgress::TFormMessageProgress(QWidget* AOwner) : TFormOnTop(AOwner) {
    setObjectName(QStringLiteral("FormMessageProgress"));
    // A dialog border without the title bar's buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(305, 164);
    QFont fonte = FonteTahoma();
    fonte.setPointSize(8);
    setFont(fonte);
    setCursor(Qt::WaitCursor);

    auto* grupo = new QGroupBox(this);
    grupo->setObjectName(QStringLiteral("GroupBox1"));
    grupo->setGeometry(8, 6, 289, 103);

    CriaRotulo(QStringLiteral("Label2"), QStringLiteral("Progresso:"), grupo)->move(16, 20);

    FLabelProgress = CriaRotulo(QStringLiteral("LabelProgress"), QStringLiteral("00000/00000"), grupo);
    FLabelProgress->setGeometry(144, 20, 129, 13);
    FLabelProgress->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    FProgressBar = new QProgressBar(grupo);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(16, 40, 257, 17);
    FProgressBar->setTextVisible(false);
    FProgressBar->setValue(0);

    FMessage = CriaRotulo(QStringLiteral("Message"), QString(), grupo);
    FMessage->setGeometry(16, 64, 257, 28);
    FMessage->setAlignment(Qt::AlignCenter);
    FMessage->setWordWrap(true);
    FMessage->setAutoFillBackground(true);

    FBtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    DefineBotaoEsc(FBtnCancel);
    FBtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    FBtnCancel->setGeometry(108, 124, 89, 25);
    FBtnCancel->setEnabled(false);
    FBtnCancel->setAutoDefault(false);
    FBtnCancel->setCursor(Qt::BusyCursor);
    connect(FBtnCancel, &QPushButton::clicked, this, &TFormMessageProgress::BtnCancelClick);

    // The program's launcher entry follows the bar.
    auto* taskbar = new TTaskbarListProgress(this);
    taskbar->setObjectName(QStringLiteral("TaskbarListProgress1"));
    taskbar->SetProgressBar(FProgressBar);

    CentraNaJanela(*this, AOwner ? AOwner->window() : JanelaPrincipal());
}

void TFormMessageProgress::SetCanCancelProcess(bool Value) {
    if (Value == FCanCancelProc)
        return;
    FCanCancelProc = Value;
    FBtnCancel->setEnabled(Value);
    QCoreApplication::processEvents();
}

void TFormMessageProgress::SetMensagem(const QString& Value) {
    if (Value == FMensagem)
        return;
    FMensagem = Value;
    RefreshProgress(false);
}

void TFormMessageProgress::SetProcessCanceled(bool Value) {
    FProcessCanceled = Value;
    if (Value) {
        FBtnCancel->setEnabled(false);
        FBtnCancel->setText(QStringLiteral("Cancelando"));
        SetMensagem(QStringLiteral("Cancelando..."));
    } else {
        // Withdrawn: the button offers cancelling again, as far as allowed.
        FBtnCancel->setText(QStringLiteral("Cancelar"));
        FBtnCancel->setEnabled(FCanCancelProc);
    }
}

void TFormMessageProgress::SetProgressCount(int Value) {
    Total = Value;
    CalcDetailEtapas();
    RefreshProgress(true);
}

void TFormMessageProgress::CalcDetailEtapas() {
    // Without a total there are no steps: counting then moves only the counter.
    if (Total <= 0) {
        DetailEtapaRecs = 0;
        DetailEtapas = 0;
        return;
    }
    DetailEtapaRecs = static_cast<int>(std::ceil(Total / MaximoEtapas));
    DetailEtapas = static_cast<int>(std::ceil(static_cast<double>(Total) / DetailEtapaRecs));
}

void TFormMessageProgress::ProgressReset() {
    Position = 0;
    Total = 0;
    InternalCount = 0;
    InternalLoop = 0;
    RefreshProgress(false);
}

void TFormMessageProgress::DoProgress(int Value) {
    InternalCount += Value;
    InternalLoop += Value;
    // The last records seldom fill a whole step; once every record is
    // counted the bar is full and the counter reads the total all the same.
    const bool completo = Total > 0 && InternalCount >= Total;
    if (InternalLoop < DetailEtapaRecs && !completo)
        return;
    if (completo) {
        Position = DetailEtapas;
        InternalLoop = 0;
    } else if (DetailEtapaRecs > 0) {
        Position += InternalLoop / DetailEtapaRecs;
        InternalLoop %= DetailEtapaRecs;
    }
    RefreshProgress(true);
}

void TFormMessageProgress::RefreshProgress(bool Throttled) {
    // A bar without steps keeps one, so that it reads as empty: a range of
    // 0..0 would show the busy look instead.
    FProgressBar->setMaximum(std::max(DetailEtapas, 1));
    FProgressBar->setValue(std::clamp(Position, 0, FProgressBar->maximum()));
    FLabelProgress->setText(QString::asprintf("%.5d/%.5d", InternalCount, Total));
    FMessage->setText(FMensagem);
    if (Throttled) {
        ProcessMessages();
    } else {
        FLastTickCount = TickCount();
        QCoreApplication::processEvents();
    }
}

void TFormMessageProgress::ProcessMessages() {
    // A refresh asked for from inside the pump is left to the one running.
    if (FProcessing)
        return;
    FProcessing = true;
    const auto libera = qScopeGuard([this] { FProcessing = false; });
    if (TickCount() - FLastTickCount > IntervaloRepintura)
        RefreshProgress(false);
}

void TFormMessageProgress::HideCounting() {
    FLabelProgress->hide();
    QCoreApplication::processEvents();
}

void TFormMessageProgress::BtnCancelClick() {
    bool podeCancelar = true;
    if (FOnCancelProc)
        FOnCancelProc(*this, podeCancelar);
    if (podeCancelar)
        SetProcessCanceled(true);
}

std::unique_ptr<TFormMessageProgress> CriaProgresso(const QString& Titulo, const QString& Mensagem,
                                                    bool PodeCancelar, bool Mostra) {
    auto form = std::make_unique<TFormMessageProgress>();
    form->setWindowTitle(Titulo);
    form->SetMensagem(Mensagem);
    form->SetCanCancelProcess(PodeCancelar);
    if (Mostra)
        form->show();
    QCoreApplication::processEvents();
    return form;
}
