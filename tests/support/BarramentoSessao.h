#pragma once

#include <QProcess>
#include <QString>

namespace suporte {

// A private session bus for one test process: starts a dbus-daemon of its
// own, listening inside the sandbox, and points DBUS_SESSION_BUS_ADDRESS at
// it. Qt connects to the session bus on first use, so a bus made before the
// code under test first asks for it is the one that code uses. The daemon
// ends with the object. Throws when the daemon cannot be started.
class BarramentoSessao {
public:
    BarramentoSessao();
    ~BarramentoSessao();
    BarramentoSessao(const BarramentoSessao&) = delete;
    BarramentoSessao& operator=(const BarramentoSessao&) = delete;

    const QString& Endereco() const { return FEndereco; }

private:
    QProcess FDaemon;
    QString FEndereco;
};

} // namespace suporte
