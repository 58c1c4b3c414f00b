/*
 * Starts a private dbus-daemon on a Unix socket in a fresh sandbox folder, reads the address it
 * prints, and exports it as the session bus address; the destructor stops the daemon.
 */
#include "support/BarramentoSessao.h"

#include "support/Sandbox.h"

#include <QFile>
#include <cstdlib>
#include <stdexcept>

namespace suporte {

BarramentoSessao::BarramentoSessao() {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("dbus"));
    FDaemon.setProgram(QStringLiteral("dbus-daemon"));
    FDaemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                          QStringLiteral("--print-address"), QStringLiteral("--address=unix:dir=") + pasta});
    FDaemon.start(QIODevice::ReadOnly);
    if (!FDaemon.waitForStarted())
        throw std::runtime_error("dbus-daemon did not start: " + FDaemon.errorString().toStdString());
    // The daemon prints its address once it listens; it ends the line.
    while (!FDaemon.canReadLine())
        if (!FDaemon.waitForReadyRead(30000))
            throw std::runtime_error("dbus-daemon gave no address");
    // trimmed drops the line end, so the variable holds just the address.
    FEndereco = QString::fromUtf8(FDaemon.readLine()).trimmed();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", QFile::encodeName(FEndereco).constData(), 1);
}

BarramentoSessao::~BarramentoSessao() {
    // terminate sends SIGTERM, and waitForFinished waits up to its default of 30 s.
    FDaemon.terminate();
    FDaemon.waitForFinished();
}

} // namespace suporte
