// renovex-servidor under load and under requests no honest client sends: on
// 127.0.0.1 only, bounded in count and in time.
#include "sistemas/TokenAcesso.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using suporte::ServidorRenovex;
using Relogio = std::chrono::steady_clock;

namespace {

const QByteArray Chave = "chave-da-carga";

// A client speaking raw HTTP on loopback, from 127.0.0.1 or from another
// loopback address (Origem), with the system's receive buffer or a small one
// of its own (Recepcao bytes, a reader the server must wait for); every
// wait ends at its deadline.
class ClienteBruto {
public:
    ClienteBruto(int Porta, Relogio::time_point Prazo, const char* Origem = nullptr, int Recepcao = 0)
        : FPrazo(Prazo) {
        FSoquete = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (Origem) {
            sockaddr_in origem{};
            origem.sin_family = AF_INET;
            ::inet_pton(AF_INET, Origem, &origem.sin_addr);
            ::bind(FSoquete, reinterpret_cast<sockaddr*>(&origem), sizeof origem);
        }
        if (Recepcao > 0) {
            ::setsockopt(FSoquete, SOL_SOCKET, SO_RCVBUF, &Recepcao, sizeof Recepcao);
        }
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_port = htons(static_cast<uint16_t>(Porta));
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        FConectado = ::connect(FSoquete, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) == 0;
    }
    ~ClienteBruto() { ::close(FSoquete); }
    ClienteBruto(const ClienteBruto&) = delete;
    ClienteBruto& operator=(const ClienteBruto&) = delete;

    bool Envia(const QByteArray& Bytes) {
        return FConectado && ::send(FSoquete, Bytes.constData(), static_cast<size_t>(Bytes.size()),
                                    MSG_NOSIGNAL) == Bytes.size();
    }
    // Up to Maximo bytes, as soon as any arrive; nothing once the server has
    // closed or the deadline has passed.
    QByteArray Le(size_t Maximo = 65536) {
        const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(FPrazo - Relogio::now());
        pollfd espera{FSoquete, POLLIN, 0};
        if (resta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(resta.count())) <= 0) {
            return {};
        }
        QByteArray bloco(static_cast<qsizetype>(Maximo), Qt::Uninitialized);
        const ssize_t lidos = ::recv(FSoquete, bloco.data(), Maximo, 0);
        return lidos > 0 ? bloco.left(lidos) : QByteArray();
    }
    // Whether the server has closed the connection (what it sent before is
    // read and dropped); waits at most Espera for it.
    bool Fechada(std::chrono::milliseconds Espera) {
        for (const Relogio::time_point fim = Relogio::now() + Espera;;) {
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now());
            pollfd espera{FSoquete, POLLIN, 0};
            if (::poll(&espera, 1, static_cast<int>(std::max<qint64>(resta.count(), 0))) <= 0) {
                return false;
            }
            char bloco[4096];
            if (::recv(FSoquete, bloco, sizeof bloco, MSG_DONTWAIT) <= 0) {
                return true;
            }
        }
    }
    // Everything until the server closes or the deadline passes.
    QByteArray LeTudo() {
        QByteArray recebido;
        char bloco[65536];
        for (;;) {
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(FPrazo - Relogio::now());
            pollfd espera{FSoquete, POLLIN, 0};
            if (resta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(resta.count())) <= 0) {
                return recebido;
            }
            const ssize_t lidos = ::recv(FSoquete, bloco, sizeof bloco, 0);
            if (lidos <= 0) {
                return recebido;
            }
            recebido.append(bloco, lidos);
        }
    }

private:
    int FSoquete = -1;
    bool FConectado = false;
    Relogio::time_point FPrazo;
};

// How many answers a stream of bytes holds.
qsizetype Respostas(const QByteArray& Bytes) {
    return Bytes.count("HTTP/1.1 ");
}

int StatusDe(const QByteArray& Resposta) {
    return Resposta.startsWith("HTTP/1.") ? Resposta.mid(9, 3).toInt() : 0;
}

QByteArray CorpoDe(const QByteArray& Resposta) {
    const qsizetype fim = Resposta.indexOf("\r\n\r\n");
    return fim < 0 ? QByteArray() : Resposta.mid(fim + 4);
}

int PortaDe(const ServidorRenovex& Servidor) {
    return Servidor.Url().section(QLatin1Char(':'), -1).toInt();
}

// One request on a connection of its own, closed after the answer.
QByteArray Pede(int Porta, const QByteArray& Pedido, std::chrono::seconds Limite = std::chrono::seconds(20)) {
    ClienteBruto cliente(Porta, Relogio::now() + Limite);
    return cliente.Envia(Pedido) ? cliente.LeTudo() : QByteArray();
}

QByteArray Get(const QByteArray& Alvo, const QByteArray& Cabecalhos = {}) {
    return "GET " + Alvo + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + Cabecalhos + "\r\n";
}

struct Site {
    QString pasta;
    QByteArray pacote = QByteArray(100 * 1024, 'p');
    Site() {
        pasta = suporte::Sandbox::NovaPasta(QStringLiteral("site"));
        suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacote);
        suporte::GravaArquivo(pasta + QStringLiteral("/versoes.ini"),
                              "[KTR]\r\nVersao=1.0\r\nDB=1\r\nData=2024-05-17 10:30:05\r\n");
    }
    QByteArray Download() const {
        return "/download.asp?tipo=windows&sistema=KTR&app=" +
               TokenAcesso(QDate::currentDate(), 1, Chave).toLatin1();
    }
};

} // namespace

// Twelve clients that send their heads a header at a time hold nobody up:
// 200 requests, 50 clients at a time, all get the whole package.
TEST(ServidorSobCarga, SlowClientsHoldNobodyUp) {
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
    const int porta = PortaDe(servidor);
    const Relogio::time_point prazo = Relogio::now() + std::chrono::seconds(20);

    std::atomic<bool> fim{false};
    std::vector<std::thread> lentos;
    for (int i = 0; i < 12; ++i) {
        lentos.emplace_back([&, i] {
            ClienteBruto cliente(porta, prazo);
            cliente.Envia("GET /versoes.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            for (int linha = 0; !fim && Relogio::now() < prazo; ++linha) {
                cliente.Envia("X-Lento-" + QByteArray::number(i) + ": " + QByteArray::number(linha) + "\r\n");
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the slow ones are connected first

    std::atomic<int> servidos{0};
    std::vector<std::thread> honestos;
    for (int i = 0; i < 50; ++i) {
        // Each from an address of its own: the slow ones' address holds its
        // share of the connections, and no more.
        const QByteArray origem = "127.0.0." + QByteArray::number(10 + i);
        honestos.emplace_back([&, origem] {
            for (int pedido = 0; pedido < 4; ++pedido) {
                ClienteBruto cliente(porta, prazo, origem.constData());
                cliente.Envia(Get(site.Download()));
                const QByteArray resposta = cliente.LeTudo();
                if (StatusDe(resposta) == 200 && CorpoDe(resposta) == site.pacote) {
                    ++servidos;
                }
            }
        });
    }
    for (std::thread& honesto : honestos) {
        honesto.join();
    }
    fim = true;
    for (std::thread& lento : lentos) {
        lento.join();
    }
    EXPECT_EQ(servidos, 200);
}

// Heads beyond a few kilobytes are refused unread, however they are made up;
// the server goes on serving.
TEST(ServidorSobCarga, HeadsAreBounded) {
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta});
    const int porta = PortaDe(servidor);
    QByteArray muitos;
    for (int i = 0; i < 5000; ++i) {
        muitos += "X-Cabecalho-" + QByteArray::number(i) + ": valor\r\n";
    }
    const QByteArray grande = "X-Grande: " + QByteArray(100 * 1024, 'g') + "\r\n";
    for (const QByteArray& cabecalhos : {muitos, grande}) {
        const QByteArray resposta = Pede(porta, Get("/versoes.asp", cabecalhos));
        EXPECT_NE(StatusDe(resposta), 200) << resposta.left(200).toStdString();
    }
    EXPECT_EQ(StatusDe(Pede(porta, Get("/versoes.asp"))), 200);
}

// No Range makes the answer larger than the file; one past its end is 416.
TEST(ServidorSobCarga, RangesAreBounded) {
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
    const int porta = PortaDe(servidor);
    QByteArray milFaixas = "Range: bytes=0-99999";
    for (int i = 1; i < 1000; ++i) {
        milFaixas += ",0-99999";
    }
    const QByteArray resposta = Pede(porta, Get(site.Download(), milFaixas + "\r\n"));
    EXPECT_EQ(StatusDe(resposta), 200);
    EXPECT_TRUE(CorpoDe(resposta) == site.pacote) << CorpoDe(resposta).size();

    const QByteArray depois = Pede(porta, Get(site.Download(), "Range: bytes=102400-\r\n"));
    EXPECT_EQ(StatusDe(depois), 416);
    EXPECT_TRUE(depois.contains("Content-Range: bytes */102400")) << depois.toStdString();
}

// A link inside the published folders to a file elsewhere is not published,
// whichever way it is asked for.
TEST(ServidorSobCarga, LinksOutOfTheFolderAreNotFollowed) {
    const Site site;
    const QString fora = suporte::Sandbox::NovaPasta(QStringLiteral("fora"));
    suporte::GravaArquivo(fora + QStringLiteral("/segredo.txt"), "segredo");
    QDir().mkpath(fora + QStringLiteral("/dlls"));
    suporte::GravaArquivo(fora + QStringLiteral("/dlls/7z.dll"), "segredo");
    ASSERT_TRUE(
        QFile::link(fora + QStringLiteral("/segredo.txt"), site.pasta + QStringLiteral("/AT-BQ.EXE")));
    ASSERT_TRUE(
        QFile::link(fora + QStringLiteral("/segredo.txt"), site.pasta + QStringLiteral("/ligacao.txt")));
    ASSERT_TRUE(QFile::link(fora + QStringLiteral("/dlls"), site.pasta + QStringLiteral("/dlls")));
    suporte::GravaArquivo(site.pasta + QStringLiteral("/versoes.ini"),
                          "[KTR]\r\nVersao=1.0\r\nDB=1\r\nData=2024-05-17 10:30:05\r\n"
                          "[BQ]\r\nVersao=1.0\r\nDB=1\r\nData=2024-05-17 10:30:05\r\n");
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
    const int porta = PortaDe(servidor);
    const QByteArray token = TokenAcesso(QDate::currentDate(), 1, Chave).toLatin1();
    for (const QByteArray& alvo :
         {"/download.asp?tipo=windows&sistema=BQ&app=" + token, "/arquivos/win32/ligacao.txt?app=" + token,
          QByteArray("/win32/dlls/7z.dll")}) {
        const QByteArray resposta = Pede(porta, Get(alvo));
        EXPECT_EQ(StatusDe(resposta), 404) << alvo.toStdString();
        EXPECT_FALSE(resposta.contains("segredo")) << alvo.toStdString();
    }
    const QByteArray catalogo = CorpoDe(Pede(porta, Get("/versoes.asp")));
    EXPECT_TRUE(catalogo.contains(R"(Sigla="KTR")"));
    EXPECT_FALSE(catalogo.contains(R"(Sigla="BQ")")) << catalogo.toStdString();
    EXPECT_EQ(StatusDe(Pede(porta, Get(site.Download()))), 200);
}

// What a request line carries reaches the log escaped: no control character
// of the client's can forge or break a log line.
TEST(ServidorSobCarga, ControlCharactersAreEscapedInTheLog) {
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta});
    const int porta = PortaDe(servidor);
    Pede(porta, Get("/versoes.asp?x=\x1b[2J\x7f\x01"
                    "fim"));
    const QString log = servidor.Encerra().log;
    EXPECT_TRUE(log.contains(QStringLiteral("/versoes.asp?x=\\x1b[2J\\x7f\\x01fim"))) << log.toStdString();
    for (const QChar c : log) {
        EXPECT_TRUE(c == QLatin1Char('\n') || c.unicode() >= 0x20) << int(c.unicode());
    }
}

// The access key comes from a file only its owner may read, or from the
// environment; on the command line it still works, with a warning.
TEST(ServidorSobCarga, AccessKeyOffTheCommandLine) {
    const Site site;
    const QString arquivo = suporte::Sandbox::NovaPasta(QStringLiteral("chave")) + QStringLiteral("/chave");
    suporte::GravaArquivo(arquivo, Chave + "\n");
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    {
        ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso-arquivo", arquivo});
        EXPECT_EQ(StatusDe(Pede(PortaDe(servidor), Get(site.Download()))), 200);
        EXPECT_FALSE(servidor.Encerra().log.contains(QStringLiteral("AVISO")));
    }
    {
        qputenv("RENOVEX_CHAVE_ACESSO", Chave);
        ServidorRenovex servidor({"--pasta", site.pasta});
        qunsetenv("RENOVEX_CHAVE_ACESSO");
        EXPECT_EQ(StatusDe(Pede(PortaDe(servidor), Get(site.Download()))), 200);
    }
    {
        ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
        EXPECT_EQ(StatusDe(Pede(PortaDe(servidor), Get(site.Download()))), 200);
        EXPECT_TRUE(servidor.Encerra().log.contains(
            QStringLiteral("AVISO: --chave-acesso deixa a chave visível a todos os usuários")));
    }
    ASSERT_TRUE(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QProcess processo;
    processo.start(ServidorRenovex::Programa(), {"--pasta", site.pasta, "--chave-acesso-arquivo", arquivo});
    ASSERT_TRUE(processo.waitForFinished(60000));
    EXPECT_EQ(processo.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(processo.readAllStandardError())
                    .contains(QStringLiteral("pode ser lida por outros usuários; use o modo 0600")));
}

// One client address holds a bounded share of the connections: past it, its
// connections are closed at once, and a client at another address is still
// served while the first one holds its share.
TEST(ServidorSobCarga, OneAddressHoldsABoundedShareOfTheConnections) {
    constexpr int PorCliente = 64; // as renovex-servidor --help says
    constexpr int Alem = 16;
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
    const int porta = PortaDe(servidor);
    const Relogio::time_point prazo = Relogio::now() + std::chrono::seconds(20);

    std::vector<std::unique_ptr<ClienteBruto>> ocupantes;
    for (int i = 0; i < PorCliente + Alem; ++i) {
        ocupantes.push_back(std::make_unique<ClienteBruto>(porta, prazo));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the server has seen them all
    int fechadas = 0;
    for (const auto& ocupante : ocupantes) {
        fechadas += ocupante->Fechada(std::chrono::milliseconds(10)) ? 1 : 0;
    }
    EXPECT_EQ(fechadas, Alem);

    ClienteBruto outro(porta, prazo, "127.0.0.2");
    ASSERT_TRUE(outro.Envia(Get(site.Download())));
    const QByteArray resposta = outro.LeTudo();
    EXPECT_EQ(StatusDe(resposta), 200);
    EXPECT_TRUE(CorpoDe(resposta) == site.pacote);
}

// A request head sent a byte at a time, each byte well within the idle
// limit, is cut off at the head's deadline; an answer that a slow client
// takes longer than that to read is sent whole.
TEST(ServidorSobCarga, TheHeadHasADeadlineAndTheAnswerHasNone) {
    constexpr auto PrazoCabecalho = std::chrono::seconds(10); // as renovex-servidor --help says
    const Site site;
    // Read at 1.25 MiB/s, it takes the server well past the head's deadline
    // to send, even with megabytes waiting in the sockets' buffers.
    constexpr qint64 Ritmo = 1280 * 1024; // bytes a second
    const QByteArray grande = QByteArray(20 * 1024 * 1024, 'g');
    suporte::GravaArquivo(site.pasta + QStringLiteral("/GRANDE.EXE"), grande);
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", QString::fromLatin1(Chave)});
    const int porta = PortaDe(servidor);
    const Relogio::time_point inicio = Relogio::now();
    const Relogio::time_point prazo = inicio + PrazoCabecalho + std::chrono::seconds(25);

    std::thread leitorLento([&] {
        ClienteBruto cliente(porta, prazo, nullptr, 64 * 1024);
        cliente.Envia(
            Get("/arquivos/win32/GRANDE.EXE?app=" + TokenAcesso(QDate::currentDate(), 1, Chave).toLatin1()));
        QByteArray resposta;
        for (QByteArray bloco = cliente.Le(); !bloco.isEmpty(); bloco = cliente.Le()) {
            resposta += bloco;
            std::this_thread::sleep_until(inicio + std::chrono::milliseconds(resposta.size() * 1000 / Ritmo));
        }
        EXPECT_GT(Relogio::now() - inicio, PrazoCabecalho);
        EXPECT_EQ(StatusDe(resposta), 200);
        EXPECT_TRUE(CorpoDe(resposta) == grande) << CorpoDe(resposta).size() << " bytes";
    });

    ClienteBruto gotejante(porta, prazo);
    gotejante.Envia("GET /versoes.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Gota: ");
    while (!gotejante.Fechada(std::chrono::seconds(1)) && Relogio::now() < prazo) {
        gotejante.Envia("g");
    }
    const auto cortado = Relogio::now() - inicio;
    EXPECT_GE(cortado, PrazoCabecalho);
    EXPECT_LT(cortado, PrazoCabecalho + std::chrono::seconds(3));
    leitorLento.join();
}

// A request whose end a proxy in front could read otherwise than the server
// is answered 400 and its connection closed, so what follows it is never
// taken for a request; a single "Content-Length: 0" declares no body and is
// served as usual.
TEST(ServidorSobCarga, AmbiguousFramingIsRefusedAndTheConnectionClosed) {
    const Site site;
    ServidorRenovex servidor({"--pasta", site.pasta});
    const int porta = PortaDe(servidor);
    const QByteArray seguinte = Get("/versoes.asp");
    const auto pedido = [](const char* metodo, const QByteArray& cabecalhos, const QByteArray& corpo = {}) {
        return QByteArray(metodo) + " /versoes.asp HTTP/1.1\r\nHost: 127.0.0.1\r\n" + cabecalhos + "\r\n" +
               corpo;
    };
    const struct {
        const char* caso;
        QByteArray pedido;
        int status;
    } casos[] = {
        {"two Content-Length", pedido("GET", "Content-Length: 0\r\nContent-Length: 0\r\n"), 400},
        {"two different Content-Length", pedido("GET", "Content-Length: 5\r\nContent-Length: 0\r\n", "GET /"),
         400},
        {"GET with a body", pedido("GET", "Content-Length: 5\r\n", "GET /"), 400},
        {"GET chunked", pedido("GET", "Transfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"HEAD chunked", pedido("HEAD", "Transfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"Content-Length and Transfer-Encoding",
         pedido("GET", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400},
        {"POST with two Content-Length", pedido("POST", "Content-Length: 1\r\nContent-Length: 1\r\n", "x"),
         400},
        {"GET with Content-Length 0", pedido("GET", "Content-Length: 0\r\n"), 200},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const Relogio::time_point inicio = Relogio::now();
        const QByteArray resposta = Pede(porta, caso.pedido + seguinte, std::chrono::seconds(5));
        EXPECT_EQ(StatusDe(resposta), caso.status) << resposta.left(300).toStdString();
        // A refused request ends its connection: the one after it gets no answer.
        EXPECT_EQ(Respostas(resposta), caso.status == 400 ? 1 : 2) << resposta.left(300).toStdString();
        EXPECT_LT(Relogio::now() - inicio, std::chrono::seconds(4));
    }
}
