// A minor release of one system over a slow link: the whole update run by
// the wizard in automatic mode, once with the release published with a delta
// from the installed program and once with the full package only, both from
// the real renovex-servidor behind a link of the benchmark's own limited to
// 10 Mbit/s. The two builds (ANTERIOR, NOVO) come from bench/delta.py.
//
//   bench_delta ANTERIOR NOVO [rounds]
#include "Medidas.h"
#include "app/UnitAtualizaMain.h"
#include "platform/ArquivoIni.h"
#include "sistemas/DeltasPublicados.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/SistemaConversor.h"
#include "support/db/BancoEmpresa.h"
#include "util/OrvRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <arpa/inet.h>
#include <cstdio>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace medidas;

// 10e6 / 8 is 1,250,000 bytes a second, so one full 16 KiB block read by Copia holds the link for
// 16384 / 1,250,000, about 13.1 ms.
constexpr double BytesPorSegundo = 10e6 / 8; // 10 Mbit/s
// Rounds for each of the two publications when no third argument is given.
constexpr int Rodadas = 2;
const QByteArray Chave = "chave-do-bench";
const QString Conexao = QStringLiteral("Matriz");

// A TCP relay on 127.0.0.1 in front of the server whose answers share one
// link of BytesPorSegundo: what a customer's line does to every transfer.
class LinkLimitado {
public:
    // The socket is bound to port zero on loopback, so the system picks a free port, which
    // getsockname reads back. Any failure ends the process. The accept thread starts only after
    // FPorta is set.
    explicit LinkLimitado(quint16 Destino) : FDestino(Destino) {
        FEscuta = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (::bind(FEscuta, reinterpret_cast<sockaddr*>(&endereco), tamanho) != 0 ||
            ::listen(FEscuta, 16) != 0 ||
            ::getsockname(FEscuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) {
            std::perror("link");
            std::exit(1);
        }
        FPorta = ntohs(endereco.sin_port);
        FAceita = std::thread([this] { Aceita(); });
    }
    // Shutting down the listening socket makes the blocked accept fail, which ends Aceita. That
    // thread is joined before the transfer threads because it is the only one that appends to
    // FTransferencias. Each transfer thread ends when its read sees end of stream or an error.
    ~LinkLimitado() {
        ::shutdown(FEscuta, SHUT_RDWR);
        ::close(FEscuta);
        FAceita.join();
        for (std::thread& t : FTransferencias) {
            t.join();
        }
    }
    quint16 Porta() const { return FPorta; }

private:
    void Aceita() {
        for (;;) {
            // For each client, a fresh connection to FDestino is opened. If it cannot be made,
            // both sockets are closed and the client just sees its connection end.
            const int cliente = ::accept(FEscuta, nullptr, nullptr);
            if (cliente < 0) {
                return;
            }
            const int servidor = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in endereco{};
            endereco.sin_family = AF_INET;
            endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            endereco.sin_port = htons(FDestino);
            if (::connect(servidor, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0) {
                ::close(cliente);
                ::close(servidor);
                continue;
            }
            // Two threads per connection. Requests go to the server at full speed. Only the
            // server-to-client direction is throttled, so only downloads pay for the link.
            FTransferencias.emplace_back([=, this] { Copia(cliente, servidor, false); });
            FTransferencias.emplace_back([=, this] { Copia(servidor, cliente, true); });
        }
    }
    // The server's bytes wait for their turn on the link.
    void Copia(int De, int Para, bool Limitado) {
        // The size of each read is what gets a slot on the link, so the block size caps a slot at
        // about 13.1 ms.
        std::vector<char> bloco(16 * 1024);
        for (;;) {
            const ssize_t lidos = ::read(De, bloco.data(), bloco.size());
            if (lidos <= 0) {
                break;
            }
            // FLivre is when the shared link is next free. Each block reserves its time after the
            // later of FLivre and now, so idle time is never banked as credit. Example: two
            // threads each read 16384 bytes at the same instant. The first is released at now +
            // 13.1 ms, the second at now + 26.2 ms.
            if (Limitado) {
                std::unique_lock<std::mutex> trava(FTrava);
                const Relogio::time_point agora = Relogio::now();
                FLivre =
                    std::max(FLivre, agora) + std::chrono::duration_cast<Relogio::duration>(
                                                  std::chrono::duration<double>(lidos / BytesPorSegundo));
                const Relogio::time_point quando = FLivre;
                // The lock is dropped before sleeping so other transfers can reserve their slots
                // meanwhile. The bytes go out at the end of their slot.
                trava.unlock();
                std::this_thread::sleep_until(quando);
            }
            // A short or failed send ends the copy. MSG_NOSIGNAL keeps a peer that has closed from
            // raising SIGPIPE.
            if (::send(Para, bloco.data(), static_cast<size_t>(lidos), MSG_NOSIGNAL) != lidos) {
                break;
            }
        }
        ::shutdown(Para, SHUT_WR);
        ::shutdown(De, SHUT_RD);
    }

    // Server port every accepted client is relayed to.
    quint16 FDestino;
    int FEscuta = -1;
    quint16 FPorta = 0;
    std::thread FAceita;
    std::vector<std::thread> FTransferencias;
    std::mutex FTrava;
    // Starts at the clock's epoch, so the first block's max picks now.
    Relogio::time_point FLivre{};
};

// renovex-pacote for KTR into Pasta, however long the deltas of a large
// program take; answers the package.
QString Pacote(const QString& Executavel, const QString& Pasta, const QStringList& Extras = {}) {
    // The run waits with no timeout and forwards renovex-pacote's errors. Any failure ends the
    // benchmark.
    QProcess pacote;
    pacote.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pacote.start(QStringLiteral(RENOVEX_BIN_DIR "/renovex-pacote"),
                 QStringList{"--sigla", "KTR", "--executavel", Executavel, "--saida", Pasta} + Extras);
    if (!pacote.waitForFinished(-1) || pacote.exitCode() != 0) {
        std::fprintf(stderr, "renovex-pacote falhou\n");
        std::exit(1);
    }
    return Pasta + QStringLiteral("/AT-KTR.EXE");
}

// The release published by renovex-pacote in its own folder: the full
// package only, or with the delta from the installed build.
QString Publica(const QString& Anterior, const QString& Novo, bool ComDelta) {
    // With a delta, the earlier build is first packed into a folder of its own. That package is
    // then given as --anterior when the new build is packed into the site folder.
    const QString pasta =
        suporte::Sandbox::NovaPasta(ComDelta ? QStringLiteral("site-delta") : QStringLiteral("site-pacote"));
    QStringList extras{"--db", "0"};
    if (ComDelta) {
        extras << "--anterior" << Pacote(Anterior, suporte::Sandbox::NovaPasta(QStringLiteral("anterior")));
    }
    Pacote(Novo, pasta, extras);
    return pasta;
}

struct Rodada {
    double segundos = 0;
    // Bytes the wizard reports having downloaded.
    qint64 baixado = 0;
    // Whether the installed program ends byte for byte equal to the new build.
    bool identico = false;
};

// One whole run of the wizard from "&Avançar" to its end, the installed
// program the earlier build.
Rodada PeloAssistente(const QString& Base, const QByteArray& Anterior, const QByteArray& Novo) {
    // Each round reinstalls the earlier build with the conversion program's permissions and
    // removes its log, so every round starts from the same state.
    const QString exe = Base + QStringLiteral("/KTR/KTR.EXE");
    suporte::GravaArquivo(exe, Anterior);
    QFile::setPermissions(exe, QFile::permissions(suporte::Conversor()));
    QFile::remove(Base + QStringLiteral("/KTR/conversoes.log"));
    Rodada rodada;
    // The clock starts before the window exists, so the time includes building it, the check and
    // the final information dialog.
    const Relogio::time_point inicio = Relogio::now();
    auto janela = std::make_unique<TFormRenovexMain>();
    janela->findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoUpdate"))->setChecked(true);
    janela->findChild<QPushButton*>(QStringLiteral("ButtonVerificar"))->click();
    suporte::ClicaNoModal(QStringLiteral("OK")); // the final information
    suporte::RodaNoLaco(
        [&janela] { janela->findChild<QPushButton*>(QStringLiteral("ButtonAvancar1"))->click(); });
    // Read before the window is destroyed. The clock stops after destruction, so teardown is
    // counted too.
    rodada.baixado = janela->Execucao().Baixado;
    janela.reset();
    rodada.segundos = Segundos(Relogio::now() - inicio);
    rodada.identico = suporte::LeArquivo(exe) == Novo;
    return rodada;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("RENOVEX_BIN_DIR", RENOVEX_BIN_DIR);
    suporte::Sandbox::Prepara();
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "uso: bench_delta ANTERIOR NOVO [rodadas]\n");
        return 1;
    }
    const QString anterior = QString::fromLocal8Bit(argv[1]);
    const QString novo = QString::fromLocal8Bit(argv[2]);
    const int rodadas = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : Rodadas;
    const QByteArray bytesAnterior = suporte::LeArquivo(anterior);
    const QByteArray bytesNovo = suporte::LeArquivo(novo);

    const QString banco = suporte::CriaConexaoEmpresa(Conexao, 1);
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 0, '1.0', 0)")});
    const QString base = suporte::Sandbox::NovaPasta(QStringLiteral("Sistemas"));
    // The key's default value points the wizard at the KTR folder where PeloAssistente writes the
    // program.
    TOrvRegistry sistema;
    sistema.OpenKey(QStringLiteral("Software\\Orvanta\\KTR"), true);
    sistema.WriteString(QString(), base + QStringLiteral("/KTR"));

    std::printf("pacote: %lld bytes\n", static_cast<long long>(QFileInfo(novo).size()));
    // Index 0 holds the full-package runs and index 1 the delta runs, indexed by the bool.
    std::vector<double> tempos[2];
    qint64 baixados[2] = {0, 0};
    // Each publication gets its own site, server and link. The link is declared after the server,
    // so it is destroyed first, at the end of each pass.
    for (const bool comDelta : {false, true}) {
        const QString site = Publica(anterior, novo, comDelta);
        const qint64 pacote = QFileInfo(site + QStringLiteral("/AT-KTR.EXE")).size();
        const std::vector<DeltaPublicado> deltas = LeDeltasIni(
            plataforma::ArquivoIni::Le(site + QStringLiteral("/versoes.ini")), QStringLiteral("KTR"));
        suporte::ServidorRenovex servidor({"--pasta", site, "--chave-acesso", QString::fromLatin1(Chave)},
                                          QStringLiteral(RENOVEX_BIN_DIR "/renovex-servidor"));
        // The server's port is the text after the last colon of its URL. The wizard is pointed at
        // the link's port, so every download passes through the throttle.
        const LinkLimitado link(static_cast<quint16>(servidor.Url().section(QLatin1Char(':'), -1).toUInt()));
        ConfiguraAssistente(QStringLiteral("http://127.0.0.1:%1").arg(link.Porta()), Chave, Conexao);
        std::printf(
            "%s: pacote %lld bytes%s\n", comDelta ? "com delta" : "sem delta", static_cast<long long>(pacote),
            deltas.empty() ? "" : qPrintable(QStringLiteral(", delta %1 bytes").arg(deltas[0].Tamanho)));
        for (int r = 1; r <= rodadas; ++r) {
            const Rodada rodada = PeloAssistente(base, bytesAnterior, bytesNovo);
            tempos[comDelta].push_back(rodada.segundos);
            // Only the last round's count is kept for the byte ratio.
            baixados[comDelta] = rodada.baixado;
            std::printf("  rodada %d: %8.3f s, %lld bytes baixados, programa instalado %s\n", r,
                        rodada.segundos, static_cast<long long>(rodada.baixado),
                        rodada.identico ? "idêntico ao novo" : "DIFERENTE");
        }
    }
    // Medians of each side's rounds. Example: 600,000 bytes with the delta against 20,000,000
    // without gives 0.03, within the 0.05 target.
    const double razaoTempo = Mediana(tempos[1]) / Mediana(tempos[0]);
    const double razaoBytes = static_cast<double>(baixados[1]) / static_cast<double>(baixados[0]);
    std::printf("bytes baixados com delta / pacote completo: %.4f (alvo <= 0,05)\n", razaoBytes);
    std::printf("execução completa com delta / com pacote:   %.4f (alvo <= 0,1)\n", razaoTempo);
    return 0;
}
