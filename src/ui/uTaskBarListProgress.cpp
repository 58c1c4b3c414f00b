#include "ui/uTaskBarListProgress.h"

#include <QDynamicPropertyChangeEvent>
#include <QProgressBar>
#include <algorithm>
#include <vector>

namespace {

constexpr char PropriedadeEstado[] = "State";

// Every live component, oldest first: the last one to go clears the entry.
std::vector<TTaskbarListProgress*>& Instancias() {
    static std::vector<TTaskbarListProgress*> instancias;
    return instancias;
}

} // namespace

TProgressBarState ProgressBarState(const QProgressBar& Bar) {
    switch (Bar.property(PropriedadeEstado).toInt()) {
    case pbsError:
        return pbsError;
    case pbsPaused:
        return pbsPaused;
    default:
        return pbsNormal;
    }
}

void SetProgressBarState(QProgressBar& Bar, TProgressBarState State) {
    Bar.setProperty(PropriedadeEstado, static_cast<int>(State));
}

TTaskbarListProgress::TTaskbarListProgress(QObject* AOwner) : TTaskBarListComponent(AOwner) {
    Instancias().push_back(this);
}

TTaskbarListProgress::~TTaskbarListProgress() {
    std::erase(Instancias(), this);
    SetProgressBar(nullptr);
    if (Instancias().empty())
        SetProgressState(TTaskbarState::NoProgress);
}

void TTaskbarListProgress::SetMin(qint64 Value) {
    FMin = Value;
    PostUpdateMessage();
}

void TTaskbarListProgress::SetMax(qint64 Value) {
    FMax = Value;
    PostUpdateMessage();
}

void TTaskbarListProgress::SetPosition(qint64 Value) {
    FPosition = Value;
    PostUpdateMessage();
}

void TTaskbarListProgress::SetMarquee(bool Value) {
    FMarquee = Value;
    PostUpdateMessage();
}

void TTaskbarListProgress::SetState(TProgressBarState Value) {
    FState = Value;
    if (FProgressbar)
        SetProgressBarState(*FProgressbar, Value);
    PostUpdateMessage();
}

void TTaskbarListProgress::SetProgressBar(QProgressBar* Value) {
    if (FProgressbar) {
        FProgressbar->removeEventFilter(this);
        disconnect(FProgressbar, nullptr, this, nullptr);
    }
    FProgressbar = Value;
    if (!Value)
        return;
    Value->installEventFilter(this);
    connect(Value, &QProgressBar::valueChanged, this, [this] { PostUpdateMessage(); });
    PostUpdateMessage();
}

bool TTaskbarListProgress::eventFilter(QObject* Watched, QEvent* Event) {
    // The cast fails once the bar is being destroyed, when nothing of it may
    // be read any more.
    const auto* barra = qobject_cast<const QProgressBar*>(Watched);
    if (!barra)
        return false;
    switch (Event->type()) {
    case QEvent::DynamicPropertyChange:
        if (static_cast<QDynamicPropertyChangeEvent*>(Event)->propertyName() == PropriedadeEstado)
            PostUpdateMessage();
        break;
    case QEvent::Paint:
        // The bar tells nobody when only its range changes, but it repaints:
        // a reading that differs from the one shown is a change still to show.
        if (LeBarra(*barra) != Valores())
            PostUpdateMessage();
        break;
    default:
        break;
    }
    return false;
}

TTaskbarListProgress::TLeitura TTaskbarListProgress::LeBarra(const QProgressBar& Bar) {
    // A bar that has been reset, or never given a value, reads one below its
    // minimum: it shows no progress, as a bar at its minimum does.
    return {Bar.minimum(), Bar.maximum(), std::max(Bar.value(), Bar.minimum()), ProgressBarState(Bar),
            Bar.minimum() == 0 && Bar.maximum() == 0};
}

TTaskbarState TTaskbarListProgress::EstadoDaEntrada() const {
    if (FState == pbsError)
        return TTaskbarState::Error;
    if (FState == pbsPaused)
        return TTaskbarState::Paused;
    if (FPosition == FMin)
        return TTaskbarState::NoProgress;
    // A full bar shows paused rather than normal: done, no longer running.
    if (FPosition == FMax)
        return TTaskbarState::Paused;
    return TTaskbarState::Normal;
}

void TTaskbarListProgress::DoUpdate() {
    if (FProgressbar) {
        const TLeitura barra = LeBarra(*FProgressbar);
        FMin = barra.Min;
        FMax = barra.Max;
        FPosition = barra.Position;
        FState = barra.State;
        FMarquee = barra.Marquee;
    }
    if (FMarquee) {
        SetProgressState(TTaskbarState::Indeterminate);
        return;
    }
    const qint64 total = FMax - FMin;
    const double fracao =
        total > 0 ? std::clamp(static_cast<double>(FPosition - FMin) / static_cast<double>(total), 0.0, 1.0)
                  : 0.0;
    SetProgressState(EstadoDaEntrada(), fracao);
}
