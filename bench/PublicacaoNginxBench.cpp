// The maker's publication at scale: 200 clients on loopback, each fetching a
// 20 MiB package with the day's token at the same time, through nginx with
// the edge check (renovex-servidor --autorizador behind auth_request) and
// from renovex-servidor alone, several rounds in alternating order. Prints
// the aggregate throughput and the 99th-percentile time to first byte of
// both, then the edge check's own cost per request: the time of one small
// request through nginx with the check, less the same request through nginx
// without it, on one kept-alive connection.
#include "Medidas.h"
#include "sistemas/TokenAcesso.h"
#include "support/Arquivos.h"
#include "support/Nginx.h"
#include "support/Portas.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace medidas;

constexpr qint64 TamanhoPacote = 20LL * 1024 * 1024;
constexpr int Clientes = 200;
constexpr int Rodadas = 9;
// Fewer than nginx serves on one connection before it closes it (1000).
constexpr int PedidosPequenos = 500;
const QByteArray Chave = "chave-do-bench";

// One client of the crowd: its socket, what it has still to send, and
// when the first byte and the last of the answer came.
struct Cliente {
    int soquete = -1;
    std::string pedido;
    size_t enviado = 0;
    qint64 recebido = 0;
    double primeiroByte = -1;
    bool fim = false;
};

// A socket to 127.0.0.1:Porta from 127.0.0.N, so that each client is an
// address of its own, as on the Internet; not yet connected when it returns.
// Its receive buffer is fixed at what a client across a network would
// hold: left to grow, 200 loopback sockets take more than the kernel allows
// all of TCP, and every transfer on the machine stalls.
int Conecta(int Porta, int N) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int recepcao = 256 * 1024;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &recepcao, sizeof recepcao);
    // The port is chosen at connect(), which avoids the connections of the
    // previous rounds still waiting out their close on the server's side.
    const int sim = 1;
    ::setsockopt(s, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &sim, sizeof sim);
    sockaddr_in origem{};
    origem.sin_family = AF_INET;
    origem.sin_addr.s_addr = htonl(0x7F000000u | static_cast<uint32_t>(N));
    ::bind(s, reinterpret_cast<sockaddr*>(&origem), sizeof origem);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(static_cast<uint16_t>(Porta));
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
    return s;
}

// Every byte an answer holds besides the package is in its head, well under this.
constexpr qint64 MaiorCabecalho = 4096;

struct Multidao {
    double segundos = 0;
    double mibPorSegundo = 0;
    double p99PrimeiroByte = 0;
    int completos = 0;
};

// The 200 clients at once, driven by one thread with poll(): the same client
// cost for both servers.
Multidao Multidao200(int Porta, const std::string& Alvo) {
    std::vector<Cliente> clientes(Clientes);
    std::vector<pollfd> esperas(Clientes);
    const Relogio::time_point inicio = Relogio::now();
    for (int i = 0; i < Clientes; ++i) {
        clientes[i].soquete = Conecta(Porta, 2 + i);
        clientes[i].pedido = "GET " + Alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    }
    static char bloco[256 * 1024];
    for (int restantes = Clientes; restantes > 0;) {
        for (int i = 0; i < Clientes; ++i) {
            const Cliente& c = clientes[i];
            esperas[i] = {c.fim ? -1 : c.soquete,
                          static_cast<short>(c.enviado < c.pedido.size() ? POLLOUT : POLLIN), 0};
        }
        if (::poll(esperas.data(), esperas.size(), 60000) <= 0) {
            break;
        }
        const double agora = Segundos(Relogio::now() - inicio);
        for (int i = 0; i < Clientes; ++i) {
            Cliente& c = clientes[i];
            if (c.fim || esperas[i].revents == 0) {
                continue;
            }
            if (c.enviado < c.pedido.size()) {
                const ssize_t n =
                    ::send(c.soquete, c.pedido.data() + c.enviado, c.pedido.size() - c.enviado, MSG_NOSIGNAL);
                if (n > 0) {
                    c.enviado += static_cast<size_t>(n);
                } else if (errno != EAGAIN && errno != EINPROGRESS) {
                    c.fim = true;
                    --restantes;
                }
                continue;
            }
            // The bytes are counted, not copied (MSG_TRUNC): a copy would make
            // this one thread the bottleneck and hide the servers' difference.
            const ssize_t n = ::recv(c.soquete, bloco, sizeof bloco, MSG_TRUNC);
            if (n > 0) {
                if (c.primeiroByte < 0) {
                    c.primeiroByte = agora;
                }
                c.recebido += n;
            } else if (n == 0 || errno != EAGAIN) {
                c.fim = true;
                --restantes;
            }
        }
    }
    Multidao resultado;
    resultado.segundos = Segundos(Relogio::now() - inicio);
    std::vector<double> primeiros;
    for (const Cliente& c : clientes) {
        ::close(c.soquete);
        primeiros.push_back(c.primeiroByte < 0 ? resultado.segundos : c.primeiroByte);
        resultado.completos += c.recebido > TamanhoPacote && c.recebido < TamanhoPacote + MaiorCabecalho;
    }
    std::sort(primeiros.begin(), primeiros.end());
    resultado.p99PrimeiroByte = primeiros[primeiros.size() * 99 / 100];
    resultado.mibPorSegundo =
        static_cast<double>(TamanhoPacote) * Clientes / (1024.0 * 1024) / resultado.segundos;
    return resultado;
}

// The mean time of one request for the package's first byte, on one
// kept-alive connection; -1 when an answer is not the one byte.
double PedidoPequeno(int Porta, const std::string& Alvo) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int sim = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    sockaddr_in destino{};
    destino.sin_family = AF_INET;
    destino.sin_port = htons(static_cast<uint16_t>(Porta));
    destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(s, reinterpret_cast<sockaddr*>(&destino), sizeof destino);
    const std::string pedido = "GET " + Alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=0-0\r\n\r\n";
    char bloco[4096];
    const Relogio::time_point inicio = Relogio::now();
    for (int i = 0; i < PedidosPequenos; ++i) {
        ::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL);
        std::string resposta;
        size_t fimCabecalho = std::string::npos;
        while (fimCabecalho == std::string::npos || resposta.size() < fimCabecalho + 4 + 1) {
            const ssize_t n = ::recv(s, bloco, sizeof bloco, 0);
            if (n <= 0) {
                ::close(s);
                return -1;
            }
            resposta.append(bloco, static_cast<size_t>(n));
            fimCabecalho = resposta.find("\r\n\r\n");
        }
        if (resposta.compare(0, 12, "HTTP/1.1 206") != 0) {
            ::close(s);
            return -1;
        }
    }
    const double segundos = Segundos(Relogio::now() - inicio) / PedidosPequenos;
    ::close(s);
    return segundos;
}

int PortaDe(const QString& Url) {
    return Url.section(QLatin1Char(':'), -1).toInt();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    suporte::Sandbox::Prepara();
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("publicacao"));
    QByteArray pacote(TamanhoPacote, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(pacote.data()), pacote.size() / 4);
    suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacote);
    suporte::GravaArquivo(pasta + QStringLiteral("/versoes.ini"),
                          "[KTR]\r\nVersao=1.0\r\nDB=1\r\nData=2024-05-17 10:30:05\r\n");

    const QString programa = QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor");
    const QStringList comum{"--pasta", pasta, "--chave-acesso", QString::fromLatin1(Chave)};
    suporte::ServidorRenovex sozinho(comum, programa);
    suporte::ServidorRenovex autorizador(comum + QStringList{"--autorizador"}, programa);
    // The same files from the same nginx without the check, to tell the
    // check's cost from nginx's own.
    const int portaSemVerificacao = suporte::PortaLivre();
    const suporte::Nginx nginx(pasta, PortaDe(autorizador.Url()),
                               QStringLiteral("    server {\n"
                                              "        listen 127.0.0.1:%1;\n"
                                              "        access_log off;\n"
                                              "        sendfile on;\n"
                                              "        tcp_nopush on;\n"
                                              "        location /arquivos/win32/ { alias %2/; }\n"
                                              "    }\n")
                                   .arg(portaSemVerificacao)
                                   .arg(pasta));
    const std::string alvo = "/download.asp?tipo=windows&sistema=KTR&app=" +
                             TokenAcesso(QDate::currentDate(), 1, Chave).toStdString();
    const int portaNginx = PortaDe(nginx.Url());
    const int portaSozinho = PortaDe(sozinho.Url());

    std::vector<double> vazaoNginx, vazaoSozinho, p99Nginx, p99Sozinho;
    std::printf("%d clientes × %lld MiB\n", Clientes, TamanhoPacote / (1024 * 1024));
    std::printf("rodada  nginx MiB/s  sozinho MiB/s  razão  p99 1º byte nginx(ms)  sozinho(ms)  completos\n");
    for (int rodada = 1; rodada <= Rodadas; ++rodada) {
        Multidao n{}, s{};
        if (rodada % 2) {
            n = Multidao200(portaNginx, alvo);
            s = Multidao200(portaSozinho, alvo);
        } else {
            s = Multidao200(portaSozinho, alvo);
            n = Multidao200(portaNginx, alvo);
        }
        vazaoNginx.push_back(n.mibPorSegundo);
        vazaoSozinho.push_back(s.mibPorSegundo);
        p99Nginx.push_back(n.p99PrimeiroByte * 1000);
        p99Sozinho.push_back(s.p99PrimeiroByte * 1000);
        std::printf("%6d  %11.0f  %13.0f  %5.2f  %21.1f  %11.1f  %d/%d\n", rodada, n.mibPorSegundo,
                    s.mibPorSegundo, n.mibPorSegundo / s.mibPorSegundo, p99Nginx.back(), p99Sozinho.back(),
                    n.completos, s.completos);
    }
    std::printf("mediana %11.0f  %13.0f  %5.2f  %21.1f  %11.1f  (alvo: razão >= 1,0)\n", Mediana(vazaoNginx),
                Mediana(vazaoSozinho), Mediana(vazaoNginx) / Mediana(vazaoSozinho), Mediana(p99Nginx),
                Mediana(p99Sozinho));

    std::vector<double> comVerificacao, semVerificacao;
    const std::string alvoArquivo =
        "/arquivos/win32/AT-KTR.EXE?app=" + TokenAcesso(QDate::currentDate(), 1, Chave).toStdString();
    for (int rodada = 0; rodada < Rodadas; ++rodada) {
        comVerificacao.push_back(PedidoPequeno(portaNginx, alvoArquivo) * 1e6);
        semVerificacao.push_back(PedidoPequeno(portaSemVerificacao, "/arquivos/win32/AT-KTR.EXE") * 1e6);
    }
    std::printf("\n%d pedidos de 1 byte numa conexão, µs por pedido (medianas de %d rodadas):\n",
                PedidosPequenos, Rodadas);
    std::printf("nginx com verificação %.0f, sem verificação %.0f: a verificação custa %.0f µs "
                "(alvo: < 1000 µs)\n",
                Mediana(comVerificacao), Mediana(semVerificacao),
                Mediana(comVerificacao) - Mediana(semVerificacao));
    return 0;
}
