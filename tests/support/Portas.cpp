/*
 * Two loopback TCP checks: finding a free port by binding to port 0, and testing a port by trying
 * to connect to it.
 */
#include "support/Portas.h"

#include "platform/Descritor.h"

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
    // The loopback address and the port are both put in network byte order.
    endereco.sin_port = htons(static_cast<uint16_t>(Porta));
    return endereco;
}

} // namespace

int PortaLivre() {
    const plataforma::Descritor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in endereco = Loopback(0);
    socklen_t tamanho = sizeof endereco;
    // Binding to port 0 lets the kernel choose a free port, and getsockname reads back the one it
    // chose.
    if (!s || ::bind(s.Fd(), reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
        ::getsockname(s.Fd(), reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
        throw std::runtime_error("sem porta livre em 127.0.0.1");
    return ntohs(endereco.sin_port);
}

bool PortaAtende(int Porta) {
    const plataforma::Descritor s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in endereco = Loopback(Porta);
    // Answers false when the socket could not be made or the connect fails, for instance when it
    // is refused.
    return s && ::connect(s.Fd(), reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0;
}

} // namespace suporte
