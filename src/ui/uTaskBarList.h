#pragma once

#include <QObject>
#include <QString>
#include <memory>

// What the program's button on the desktop's launcher or task bar can show,
// numbered as the taskbar services of other desktops number them.
enum class TTaskbarState {
    NoProgress = 0,
    Indeterminate = 1,
    Normal = 2,
    Error = 4,
    Paused = 8,
};

// Base of the components that drive the program's button on the desktop's
// launcher. The desktop learns of every change through the launcher-entry
// signal ("com.canonical.Unity.LauncherEntry", understood by KDE Plasma, Dash
// to Dock and others) on the session bus; without a session bus nothing is
// sent and the component stays silent.
//
// Changes are never applied where they happen: PostUpdateMessage queues one
// DoUpdate on the event loop, which reads the values current by then.
class TTaskBarListComponent : public QObject {
    Q_OBJECT

public:
    explicit TTaskBarListComponent(QObject* AOwner = nullptr);
    ~TTaskBarListComponent() override;

    // The launcher entry driven: "application://" + the program's desktop
    // entry name + ".desktop".
    QString TaskBarEntry() const;

protected:
    // Queues one DoUpdate.
    void PostUpdateMessage();
    // Applies the component's values to the entry.
    virtual void DoUpdate() = 0;

    // Shows Estado on the entry; Fracao (0..1) is the part done, used by the
    // states that show a value.
    void SetProgressState(TTaskbarState Estado, double Fracao = 0);

private:
    class TLauncherEntry;
    std::unique_ptr<TLauncherEntry> FLauncher; // none without a session bus
};
