#include "support/Tinyproxy.h"

#include "support/Portas.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QThread>
#include <stdexcept>

namespace suporte {

Tinyproxy::Tinyproxy(const QString& Usuario, const QString& Senha) : FPorta(PortaLivre()) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("tinyproxy"));
    QString configuracao = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                                          "MaxClients 20\nLogLevel Info\nLogFile \"%2/tinyproxy.log\"\n"
                                          "ViaProxyName \"%3\"\n")
                               .arg(FPorta)
                               .arg(pasta, QLatin1String(NomeVia));
    // With no user, no BasicAuth line is written and the proxy serves any client on 127.0.0.1.
    if (!Usuario.isEmpty())
        configuracao += QStringLiteral("BasicAuth %1 %2\n").arg(Usuario, Senha);
    QFile arquivo(pasta + QStringLiteral("/tinyproxy.conf"));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(configuracao.toUtf8()) < 0)
        throw std::runtime_error("configuração do proxy não gravada");
    arquivo.close();
    // tinyproxy's standard error shows in the test's own output.
    FProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -d keeps tinyproxy in the foreground, so QProcess tracks the proxy itself rather than a
    // parent that exits.
    FProcesso.start(QStringLiteral("tinyproxy"),
                    {QStringLiteral("-d"), QStringLiteral("-c"), arquivo.fileName()});
    if (!FProcesso.waitForStarted())
        throw std::runtime_error("tinyproxy não iniciou");
    // Ready once it accepts connections; a proxy that dies on its
    // configuration ends the wait at once.
    while (!PortaAtende(FPorta)) {
        // Polls every 20 ms with no overall limit. Only an exit of the process ends the wait
        // early.
        if (FProcesso.state() != QProcess::Running)
            throw std::runtime_error("tinyproxy terminou ao iniciar");
        QThread::msleep(20);
    }
}

Tinyproxy::~Tinyproxy() {
    FProcesso.terminate();
    // waitForFinished waits its default 30 seconds before the kill.
    if (!FProcesso.waitForFinished())
        FProcesso.kill();
    FProcesso.waitForFinished();
}

} // namespace suporte
