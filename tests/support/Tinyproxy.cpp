#include "support/Tinyproxy.h"

#include "platform/Descritor.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>

namespace suporte {

namespace {

sockaddr_in Loopback(int Porta) {
    sockaddr_in endereco = {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    endereco.sin_port = htons(static_cast<uint16_t>(Porta));
    return endereco;
}

// A port nobody listens on right now.
int PortaLivre() {
    const plataforma::Descritor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in endereco = Loopback(0);
    socklen_t tamanho = sizeof endereco;
    if (!s || ::bind(s.Fd(), reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
        ::getsockname(s.Fd(), reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
        throw std::runtime_error("sem porta livre para o proxy");
    return ntohs(endereco.sin_port);
}

bool Atende(int Porta) {
    const plataforma::Descritor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in endereco = Loopback(Porta);
    return s && ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
}

} // namespace

Tinyproxy::Tinyproxy(const QString& Usuario, const QString& Senha) : FPorta(PortaLivre()) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("tinyproxy"));
    QString configuracao = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\n"
                                          "MaxClients 20\nLogLevel Info\nLogFile \"%2/tinyproxy.log\"\n"
                                          "ViaProxyName \"%3\"\n")
                               .arg(FPorta)
                               .arg(pasta, QLatin1String(NomeVia));
    if (!Usuario.isEmpty())
        configuracao += QStringLiteral("BasicAuth %1 %2\n").arg(Usuario, Senha);
    QFile arquivo(pasta + QStringLiteral("/tinyproxy.conf"));
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(configuracao.toUtf8()) < 0)
        throw std::runtime_error("configuração do proxy não gravada");
    arquivo.close();
    FProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FProcesso.start(QStringLiteral("tinyproxy"),
                    {QStringLiteral("-d"), QStringLiteral("-c"), arquivo.fileName()});
    if (!FProcesso.waitForStarted())
        throw std::runtime_error("tinyproxy não iniciou");
    // Ready once it accepts connections; a proxy that dies on its
    // configuration ends the wait at once.
    while (!Atende(FPorta)) {
        if (FProcesso.state() != QProcess::Running)
            throw std::runtime_error("tinyproxy terminou ao iniciar");
        QThread::msleep(20);
    }
}

Tinyproxy::~Tinyproxy() {
    FProcesso.terminate();
    if (!FProcesso.waitForFinished())
        FProcesso.kill();
    FProcesso.waitForFinished();
}

} // namespace suporte
