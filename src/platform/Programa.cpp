/*
 * Reports the path of the running executable and turns SIGTERM and SIGINT into a Qt signal through
 * a self-pipe. The handler writes one byte to a non-blocking socket pair. A socket notifier on the
 * read end wakes the event loop, which drains the bytes and emits Pedido. The handler reaches the
 * write end only through a global, which the constructor sets and the destructor clears after
 * restoring the previous actions.
 */
#include "platform/Programa.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace plataforma {

QString CaminhoPrograma() {
    std::array<char, 4096> caminho{};
    // readlink writes no terminator, so the text is bounded by the length it returns, not by a
    // zero.
    const ssize_t tamanho = ::readlink("/proc/self/exe", caminho.data(), caminho.size() - 1);
    // A failed read or an empty link yields an empty string.
    if (tamanho <= 0) {
        return {};
    }
    return QFile::decodeName(QByteArray(caminho.data(), static_cast<int>(tamanho)));
}

namespace {

constexpr std::array<int, 2> SinaisTermino{SIGTERM, SIGINT};

// Write end of the pair, for the handler; only what is async-signal-safe runs there.
volatile sig_atomic_t EscritaPedido = -1;

extern "C" void AoSinalTermino(int) {
    // write can change errno, so it is restored for the code the signal interrupted.
    const int erroSalvo = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t escrito = ::write(EscritaPedido, &byte, 1);
    errno = erroSalvo;
}

std::array<int, 2> ParDeSockets() {
    std::array<int, 2> fds{-1, -1};
    // Non-blocking, so when the buffer is full the handler's write fails instead of blocking; the
    // bytes already queued still wake the loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds.data()) != 0) {
        throw EOrvErro(QStringLiteral("Erro ao preparar o tratamento dos pedidos de término do programa!"));
    }
    return fds;
}

} // namespace

struct PedidoTermino::Estado {
    explicit Estado(const std::array<int, 2>& fds) : leitura(fds[0]), escrita(fds[1]) {}
    Descritor leitura;
    Descritor escrita;
    std::array<struct sigaction, SinaisTermino.size()> anteriores{};
    std::unique_ptr<QSocketNotifier> aviso;
};

PedidoTermino::PedidoTermino(QObject* parent)
    : QObject(parent), FEstado(std::make_unique<Estado>(ParDeSockets())) {
    EscritaPedido = FEstado->escrita.Fd();
    FEstado->aviso = std::make_unique<QSocketNotifier>(FEstado->leitura.Fd(), QSocketNotifier::Read);
    connect(FEstado->aviso.get(), &QSocketNotifier::activated, this, [this] {
        std::array<char, 64> descarte{};
        // Reads until nothing is left, so several signals that arrive before the loop runs give a
        // single Pedido.
        while (::read(FEstado->leitura.Fd(), descarte.data(), descarte.size()) > 0) {
        }
        emit Pedido();
    });

    struct sigaction acao {};
    acao.sa_handler = AoSinalTermino;
    sigemptyset(&acao.sa_mask);
    // SA_RESTART resumes system calls the handler interrupted instead of failing them with EINTR.
    acao.sa_flags = SA_RESTART;
    sigset_t bloqueados;
    sigemptyset(&bloqueados);
    for (std::size_t i = 0; i < SinaisTermino.size(); ++i) {
        ::sigaction(SinaisTermino[i], &acao, &FEstado->anteriores[i]);
        sigaddset(&bloqueados, SinaisTermino[i]);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &bloqueados, nullptr);
}

PedidoTermino::~PedidoTermino() {
    for (std::size_t i = 0; i < SinaisTermino.size(); ++i) {
        ::sigaction(SinaisTermino[i], &FEstado->anteriores[i], nullptr);
    }
    EscritaPedido = -1;
}

} // namespace plataforma
