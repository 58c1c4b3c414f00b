#include "support/ServidorBruto.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace suporte {

ServidorBruto::ServidorBruto(QByteArray Resposta, bool MantemAberta)
    : ServidorBruto(QList<QByteArray>{std::move(Resposta)}, MantemAberta) {}

ServidorBruto::ServidorBruto(QList<QByteArray> Respostas) : ServidorBruto(std::move(Respostas), false) {}

ServidorBruto::ServidorBruto(QList<QByteArray> Respostas, bool MantemAberta)
    : FRespostas(std::move(Respostas)), FMantemAberta(MantemAberta),
      FEscuta(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), FParada(::eventfd(0, EFD_CLOEXEC)) {
    // sin_port stays zero, so bind takes any free port and getsockname then reports which one.
    sockaddr_in endereco = {};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    // Every failure throws before the thread starts, so no thread is left running on a half-built
    // object.
    if (!FEscuta || !FParada || ::bind(FEscuta.Fd(), reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
        ::listen(FEscuta.Fd(), 16) != 0 ||
        ::getsockname(FEscuta.Fd(), reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0)
        throw std::runtime_error("servidor bruto sem porta");
    FPorta = ntohs(endereco.sin_port);
    // The thread starts last, once FPorta and every descriptor are set.
    FLinha = std::thread([this] { Atende(); });
}

ServidorBruto::~ServidorBruto() {
    const uint64_t um = 1;
    // The eventfd counter stays nonzero once written. Every later Espera sees it readable, not
    // only the wait blocked now.
    [[maybe_unused]] const ssize_t escritos = ::write(FParada.Fd(), &um, sizeof um);
    FLinha.join();
}

QList<QByteArray> ServidorBruto::Pedidos() const {
    const std::lock_guard trava(FTrava);
    return FPedidos;
}

QString ServidorBruto::Url(const QString& Caminho) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPorta).arg(Caminho);
}

bool ServidorBruto::Espera(int Fd) const {
    pollfd fds[2] = {{Fd, POLLIN, 0}, {FParada.Fd(), POLLIN, 0}};
    // poll is retried when it fails (for example on EINTR). With no timeout, only readiness ends
    // the wait.
    while (::poll(fds, 2, -1) < 0) {
    }
    // When the socket and the stop signal are both ready, stopping wins.
    return (fds[1].revents & POLLIN) == 0;
}

void ServidorBruto::Atende() {
    while (Espera(FEscuta.Fd())) {
        const plataforma::Descritor conexao(::accept4(FEscuta.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
        // With three answers, connections 0, 1 and 2 get them in order, and connection 3 onward
        // gets index min(3, 2) = 2, the last. A failed accept4 does not advance the count.
        if (conexao)
            AtendeConexao(conexao, FRespostas.at(std::min<qsizetype>(FConexoes++, FRespostas.size() - 1)));
    }
}

void ServidorBruto::AtendeConexao(const plataforma::Descritor& Conexao, const QByteArray& Resposta) {
    // The request head is read (and forgotten) before the answer goes out.
    QByteArray pedido;
    // Reads in 4 KiB blocks until the blank line that ends the head, or until 64 KiB have arrived
    // without one.
    while (!pedido.contains("\r\n\r\n") && pedido.size() < 65536) {
        if (!Espera(Conexao.Fd()))
            return;
        char bloco[4096];
        const ssize_t lidos = ::recv(Conexao.Fd(), bloco, sizeof bloco, 0);
        if (lidos <= 0)
            return;
        pedido.append(bloco, lidos);
    }
    {
        const std::lock_guard trava(FTrava);
        // Keeps the head through its blank line and drops any body bytes that came in the same
        // reads.
        FPedidos.append(pedido.left(pedido.indexOf("\r\n\r\n") + 4));
    }
    qsizetype enviados = 0;
    while (enviados < Resposta.size()) {
        // MSG_NOSIGNAL makes a client that left early produce an error return instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(Conexao.Fd(), Resposta.constData() + enviados,
                                 static_cast<size_t>(Resposta.size() - enviados), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        enviados += n;
    }
    if (!FMantemAberta)
        return;
    // Reads and discards whatever the client sends until it closes or the server stops. Meanwhile
    // this single thread accepts no other connection.
    char descarte[4096];
    while (Espera(Conexao.Fd()) && ::recv(Conexao.Fd(), descarte, sizeof descarte, 0) > 0) {
    }
}

} // namespace suporte
