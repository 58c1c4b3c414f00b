#pragma once

#include "ui/uTaskBarList.h"

#include <QPointer>
#include <QProgressBar>

// The state a progress bar shows besides its value. Qt's bar has none of its
// own, so it is kept on the bar itself, where every component bound to the
// bar sees it change.
enum TProgressBarState { pbsNormal = 0, pbsError = 1, pbsPaused = 2 };

TProgressBarState ProgressBarState(const QProgressBar& Bar);
void SetProgressBarState(QProgressBar& Bar, TProgressBarState State);

// Mirrors one progress bar on the program's launcher entry: the entry fills
// in step with the bar, asks for attention in the bar's error state, and
// shows the busy look while the bar does (a range of 0..0).
//
// Every change of the bar's range, position or state, and every switch to
// and from the busy look, queues one update; the update reads the bar as it
// stands then. While the last live component goes, it clears the entry.
class TTaskbarListProgress : public TTaskBarListComponent {
    Q_OBJECT

public:
    explicit TTaskbarListProgress(QObject* AOwner = nullptr);
    ~TTaskbarListProgress() override;

    // The values shown. With a bar bound they are the bar's own, read again
    // at every update, so values written here last only until then.
    qint64 Min() const { return FMin; }
    void SetMin(qint64 Value);
    qint64 Max() const { return FMax; }
    void SetMax(qint64 Value);
    qint64 Position() const { return FPosition; }
    void SetPosition(qint64 Value);
    bool Marquee() const { return FMarquee; }
    void SetMarquee(bool Value);
    TProgressBarState State() const { return FState; }
    // Passed on to the bound bar as well.
    void SetState(TProgressBarState Value);

    // The bar mirrored; not owned. A bar that is destroyed leaves the
    // component working on its own values.
    QProgressBar* ProgressBar() const { return FProgressbar; }
    void SetProgressBar(QProgressBar* Value);

protected:
    void DoUpdate() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The values as one reading, to compare with what the bar shows.
    struct TLeitura {
        qint64 Min;
        qint64 Max;
        qint64 Position;
        TProgressBarState State;
        bool Marquee;
        bool operator==(const TLeitura&) const = default;
    };
    static TLeitura LeBarra(const QProgressBar& Bar);
    TLeitura Valores() const { return {FMin, FMax, FPosition, FState, FMarquee}; }
    TTaskbarState EstadoDaEntrada() const;

    qint64 FMin = 0;
    qint64 FMax = 100;
    qint64 FPosition = 0;
    QPointer<QProgressBar> FProgressbar;
    TProgressBarState FState = pbsNormal;
    bool FMarquee = false;
};
