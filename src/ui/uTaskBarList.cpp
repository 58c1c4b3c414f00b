#include "ui/uTaskBarList.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

// The program's launcher entry on the session bus. The docks listen for the
// signal on any object path; ours is fixed, one for the whole program, since
// every component drives the same button.
class TTaskBarListComponent::TLauncherEntry {
public:
    explicit TLauncherEntry(QDBusConnection Barramento) : FBarramento(std::move(Barramento)) {}

    void Update(const QString& Entrada, TTaskbarState Estado, double Fracao) {
        // The entry has a bar and an attention mark, no colours and no moving
        // look: an error asks for attention, the moving look shows an empty
        // bar, paused shows its value as normal does.
        const bool visivel = Estado != TTaskbarState::NoProgress;
        const bool comValor = visivel && Estado != TTaskbarState::Indeterminate;
        QDBusMessage sinal = QDBusMessage::createSignal(
            QStringLiteral("/com/canonical/unity/launcherentry/renovex"),
            QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
        sinal << Entrada
              << QVariantMap{{QStringLiteral("progress"), comValor ? Fracao : 0.0},
                             {QStringLiteral("progress-visible"), visivel},
                             {QStringLiteral("urgent"), Estado == TTaskbarState::Error}};
        FBarramento.send(sinal);
    }

private:
    QDBusConnection FBarramento;
};

TTaskBarListComponent::TTaskBarListComponent(QObject* AOwner) : QObject(AOwner) {
    QDBusConnection barramento = QDBusConnection::sessionBus();
    if (barramento.isConnected())
        FLauncher = std::make_unique<TLauncherEntry>(std::move(barramento));
}

TTaskBarListComponent::~TTaskBarListComponent() = default;

QString TTaskBarListComponent::TaskBarEntry() const {
    QString nome = QGuiApplication::desktopFileName();
    if (nome.isEmpty())
        nome = QStringLiteral("renovex");
    return QStringLiteral("application://%1.desktop").arg(nome);
}

void TTaskBarListComponent::PostUpdateMessage() {
    // Queued against this object, so an update still pending when the
    // component goes is dropped with it.
    QMetaObject::invokeMethod(
        this, [this] { DoUpdate(); }, Qt::QueuedConnection);
}

void TTaskBarListComponent::SetProgressState(TTaskbarState Estado, double Fracao) {
    if (FLauncher)
        FLauncher->Update(TaskBarEntry(), Estado, Fracao);
}
