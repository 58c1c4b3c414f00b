// Download jobs and the download window against real servers on 127.0.0.1:
// small HTTP servers of the tests, a server of raw bytes for answers no
// server library sends, and the real renovex-servidor.
#include "net/OrvInternet.h"

#include "net/OrvHTTPClient.h"
#include "net/OrvInternetProxy.h"
#include "net/OrvServidor.h"
#include "net/UnitDownload.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/ServidorBruto.h"
#include "support/ServidorHttp.h"
#include "support/ServidorRenovex.h"
#include "support/Tinyproxy.h"
#include "ui/OrvDialogs.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

using suporte::Sandbox;
using suporte::ServidorBruto;
using suporte::ServidorHttp;

namespace {

// The exact texts Error() must hold when a transfer ends by its time-out and when the cancel hook
// answers true. The tests compare them whole, so any change of wording in the client shows up
// here.
const QString TextoTimeout = QStringLiteral("Operação cancelada por timeout.");
const QString TextoCancelado = QStringLiteral("Operação cancelada pelo usuário.");

// Fills Tamanho bytes from a generator seeded with Semente, each byte drawn from 0 to 255, so a
// body is the same on every run and a failure can be replayed. Tests pass different seeds so that,
// for instance, the old file written before a download never equals the new body by chance.
QByteArray BytesAleatorios(qsizetype Tamanho, quint32 Semente) {
    QRandomGenerator gerador(Semente);
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(gerador.bounded(256));
    return bytes;
}

// Builds the destination path inside a folder from Sandbox::NovaPasta. The tests that list that
// folder afterwards expect nothing but what the transfer left, so no two destinations are meant to
// share it.
QString Destino(const QString& Nome = QStringLiteral("baixado.bin")) {
    return Sandbox::NovaPasta(QStringLiteral("destino")) + QLatin1Char('/') + Nome;
}

// A gate a server's answer waits at; opened by the test, or at the latest
// when the test ends, so the server can always stop.
class Portao {
public:
    // Sets the flag under the lock and wakes every waiter. Nothing closes the gate again, so once
    // it is open every later Espera returns at once. That is why the destructor of
    // ServidorComPortao can open it a second time without harm.
    void Abre() {
        const std::lock_guard trava(FTrava);
        FAberto = true;
        FSinal.notify_all();
    }
    // The predicate form checks FAberto again after each wake-up, so a spurious wake-up does not
    // release the answer early. An Abre that came before Espera is not lost either.
    void Espera() {
        std::unique_lock trava(FTrava);
        FSinal.wait(trava, [this] { return FAberto; });
    }

private:
    std::mutex FTrava;
    std::condition_variable FSinal;
    // Guarded by FTrava: false until the first Abre and true from then on.
    bool FAberto = false;
};

// A server whose "/arquivo" sends Corpo with its length announced: the first
// Primeira bytes at once, the rest once the gate is open.
class ServidorComPortao {
public:
    // The handler announces the full FCorpo size and hands httplib a provider that is called with
    // the offset already sent. Below Primeira it writes only up to Primeira; from Primeira on it
    // waits at the gate and then writes the rest. With an 8 MiB body and Primeira of 512 KiB, the
    // first call writes bytes 0 to 524287. The next call, at offset 524288, blocks until Abre and
    // then sends the remaining 7.5 MiB in one write.
    ServidorComPortao(QByteArray Corpo, qsizetype Primeira) : FCorpo(std::move(Corpo)) {
        FServidor.Rotas().Get("/arquivo", [this, Primeira](const httplib::Request&,
                                                           httplib::Response& resposta) {
            resposta.set_content_provider(static_cast<size_t>(FCorpo.size()), "application/octet-stream",
                                          [this, Primeira](size_t inicio, size_t, httplib::DataSink& saida) {
                                              // Upper end of this write: Primeira while the offset
                                              // is still before it, the end of the body after.
                                              const auto ate = static_cast<size_t>(
                                                  inicio < static_cast<size_t>(Primeira) ? Primeira
                                                                                         : FCorpo.size());
                                              if (inicio >= static_cast<size_t>(Primeira))
                                                  FPortao->Espera();
                                              // The result of write goes back to httplib, and a
                                              // false result ends the answer instead of sending
                                              // on, as when the client has already closed the
                                              // connection after a cancel.
                                              return saida.write(FCorpo.constData() + inicio, ate - inicio);
                                          });
        });
    }
    // Opens the gate before the members are destroyed, so a provider still waiting in Espera
    // returns and does not hold up the stopping of FServidor that follows. This covers the tests
    // that never call Abre themselves.
    ~ServidorComPortao() { FPortao->Abre(); }

    QString Url() const { return FServidor.Url(QStringLiteral("/arquivo")); }
    const QByteArray& Corpo() const { return FCorpo; }
    void Abre() { FPortao->Abre(); }

private:
    QByteArray FCorpo;
    // One gate shared by every request to /arquivo: opening it releases all answers waiting at it,
    // not just one.
    std::shared_ptr<Portao> FPortao = std::make_shared<Portao>();
    // Declared last so it is destroyed first, while FCorpo and FPortao, which its handler reads,
    // still exist.
    ServidorHttp FServidor;
};

// What a callback saw, and on which thread.
struct Andamento {
    // A snapshot of the object's counters taken inside the callback, kept so the test can check
    // their order after Download returns.
    qint64 Atual;
    qint64 Tamanho;
    quint8 Progresso;
    // True when the callback ran on the thread of the application object, which is where the tests
    // require progress to be reported.
    bool NaLinhaDaInterface;
};

// Installs a callback that appends one Andamento per call. Obj and Lista are taken by reference,
// so both must outlive every call, that is, the whole Download.
void RegistraAndamento(TInternetObj& Obj, std::vector<Andamento>& Lista) {
    Obj.SetCallback([&Obj, &Lista] {
        Lista.push_back({Obj.Atual(), Obj.Tamanho(), Obj.Progresso(),
                         QThread::currentThread() == QCoreApplication::instance()->thread()});
    });
}

} // namespace

TEST(Download, BaixaOCorpoInteiroMostrandoOAndamentoNaLinhaDaInterface) {
    ServidorHttp servidor;
    // Three MiB and five bytes, so the size is no round number and a lost tail would show in the
    // size checks.
    const QByteArray corpo = BytesAleatorios(3 * 1024 * 1024 + 5, 1);
    servidor.Rotas().Get("/pacote", [&](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content(corpo.toStdString(), "application/octet-stream");
    });
    const QString destino = Destino();
    // What was there before is replaced, not written over.
    suporte::GravaArquivo(destino, BytesAleatorios(corpo.size() * 2, 2));

    TInternetObj obj;
    obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
    obj.SetArquivo(destino);
    obj.SetTimeout(10000);
    obj.SetUserAgent(QStringLiteral("Renovex/teste"));
    obj.SetAcceptEnc(QStringLiteral("identity"));
    std::vector<Andamento> andamento;
    RegistraAndamento(obj, andamento);

    EXPECT_EQ(obj.Download(), DownloadConcluido);
    EXPECT_TRUE(obj.Error().isEmpty()) << obj.Error().toStdString();
    EXPECT_TRUE(suporte::LeArquivo(destino) == corpo);
    EXPECT_EQ(obj.Atual(), corpo.size());
    // Tamanho comes from the announced length, and Progresso reaches exactly 100 only when Atual
    // equals it.
    EXPECT_EQ(obj.Tamanho(), corpo.size());
    EXPECT_EQ(obj.Progresso(), 100);

    ASSERT_FALSE(andamento.empty());
    // Every report must come from the interface thread, carry the full size and give a percentage
    // truncated from Atual. At Atual 1048576 of 3145733 bytes that is 104857600 / 3145733, which
    // is 33.
    for (std::size_t i = 0; i < andamento.size(); ++i) {
        EXPECT_TRUE(andamento[i].NaLinhaDaInterface);
        EXPECT_EQ(andamento[i].Tamanho, corpo.size());
        EXPECT_EQ(andamento[i].Progresso, andamento[i].Atual * 100 / corpo.size());
        if (i > 0) {
            // Atual never goes back between two reports.
            EXPECT_GE(andamento[i].Atual, andamento[i - 1].Atual);
        }
    }
    // The last report covers the whole body, so a gauge fed by these values ends full.
    EXPECT_EQ(andamento.back().Atual, corpo.size());

    // One request only: the client neither repeats a successful transfer nor sends anything before
    // it. The two headers must carry exactly the values set on the object.
    const std::vector<suporte::PedidoRecebido> pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Cabecalho("User-Agent"), "Renovex/teste");
    EXPECT_EQ(pedidos[0].Cabecalho("Accept-Encoding"), "identity");
}

TEST(Download, PacoteDoServidorDoFabricantePeloTokenDoDia) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("publicados"));
    const QByteArray pacote = BytesAleatorios(2 * 1024 * 1024 + 3, 3);
    suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacote);
    // A server process of the test support that publishes the files of pasta and, as the cases
    // show, serves them only for the given access key.
    suporte::ServidorRenovex servidor({"--pasta", pasta, "--chave-acesso", "chave-do-fabricante"});

    const struct {
        const char* chave;
        int resultado;
        int status;
    } casos[] = {{"chave-do-fabricante", DownloadConcluido, 200}, {"outra-chave", DownloadFalhou, 403}};
    // The right key must bring the package with status 200, while another key gets 403 and the
    // download fails.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.chave);
        TOrvRegistry registro;
        // The key is created when missing, as the second argument is true. The server address and
        // access key written here are what URLDownload is expected to use just below, since
        // nothing else tells it this server's port.
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true));
        registro.WriteString(QStringLiteral("Servidor"), servidor.Url());
        registro.WriteString(QStringLiteral("ChaveAcesso"), QString::fromUtf8(caso.chave));

        TInternetObj obj;
        obj.SetURL(OrvServidor::URLDownload(QStringLiteral("KTR"), 1));
        obj.SetArquivo(Destino(QStringLiteral("AT-KTR.EXE")));
        obj.SetTimeout(60000);
        EXPECT_EQ(obj.Download(), caso.resultado) << obj.Error().toStdString();
        EXPECT_EQ(obj.StatusHTTP(), caso.status);
        // A refused token's error page is never stored as the package.
        EXPECT_EQ(QFile::exists(obj.Arquivo()), caso.resultado == DownloadConcluido);
        if (caso.resultado == DownloadConcluido) {
            EXPECT_TRUE(suporte::LeArquivo(obj.Arquivo()) == pacote);
        }
    }
}

TEST(Download, SuccessfulAnswersAreObtainedAsSent) {
    // Seven hundred random bytes make a body that is no valid catalogue: the client must store it
    // as sent, without judging its content.
    const QByteArray lixo = BytesAleatorios(700, 4);
    const struct {
        const char* nome;
        QByteArray resposta;
        QByteArray gravado;
    } casos[] = {
        {"catálogo de lixo", "HTTP/1.1 200 OK\r\nContent-Length: 700\r\n\r\n" + lixo, lixo},
        {"corpo maior que o anunciado", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789" + lixo,
         "0123456789"},
        {"sem conteúdo", "HTTP/1.1 204 No Content\r\n\r\n", ""},
    };
    // ServidorBruto sends each answer byte for byte. This lets the cases include a body longer
    // than its Content-Length, where only the 10 announced bytes are written, and a 204 without
    // body, which gives an empty file.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorBruto servidor(caso.resposta);
        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/versoes.asp")));
        obj.SetArquivo(Destino());
        obj.SetTimeout(10000);
        EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
        EXPECT_TRUE(obj.Error().isEmpty());
        EXPECT_TRUE(suporte::LeArquivo(obj.Arquivo()) == caso.gravado);
        // Only what lies in the destination's folder was written.
        EXPECT_EQ(QDir(QFileInfo(obj.Arquivo()).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QFileInfo(obj.Arquivo()).fileName()});
    }
}

TEST(Download, ErrorAnswerFailsNamingItsStatusAndKeepsNoErrorPage) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/sumiu", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 404;
        resposta.set_content("página de erro", "text/html");
    });
    servidor.Rotas().Get("/quebrado", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 500;
        // A long error page of 100000 bytes, which must still not reach the destination.
        resposta.set_content(std::string(100000, 'x'), "text/html");
    });
    // Redirects to /proibido, so the status reported is that of the answer at the end of the
    // redirect, 403, not the redirect's own.
    servidor.Rotas().Get("/antigo", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_redirect("/proibido");
    });
    servidor.Rotas().Get("/proibido", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 403;
        resposta.set_content("sem token", "text/plain");
    });
    const struct {
        const char* caminho;
        bool soCabecalhos;
        int status;
        const char* erro;
    } casos[] = {
        {"/sumiu", false, 404, "O servidor respondeu com o status HTTP 404 (Not Found)."},
        {"/quebrado", false, 500, "O servidor respondeu com o status HTTP 500 (Internal Server Error)."},
        {"/antigo", false, 403, "O servidor respondeu com o status HTTP 403 (Forbidden)."},
        {"/antigo", true, 403, "O servidor respondeu com o status HTTP 403 (Forbidden)."},
    };
    // Each case expects the same message in Error() and Falha().Texto(), no progress callback at
    // all, and the status of the final answer.
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.caminho << (caso.soCabecalhos ? " HEAD" : " GET"));
        const QString destino = Destino();
        // What stood under the name before is gone too, as with any transfer.
        suporte::GravaArquivo(destino, "anterior");
        TInternetObj obj;
        obj.SetURL(servidor.Url(QString::fromLatin1(caso.caminho)));
        obj.SetArquivo(destino);
        obj.SetTimeout(10000);
        obj.SetOnlyMeta(caso.soCabecalhos);
        int chamadas = 0;
        obj.SetCallback([&] { ++chamadas; });
        EXPECT_EQ(obj.Download(), DownloadFalhou);
        EXPECT_EQ(obj.Error(), QString::fromUtf8(caso.erro));
        // The cause is StatusHTTP whatever the code.
        EXPECT_EQ(obj.Falha().Causa, TCausaFalha::StatusHTTP);
        EXPECT_EQ(obj.Falha().Texto(), QString::fromUtf8(caso.erro));
        EXPECT_EQ(obj.StatusHTTP(), caso.status);
        EXPECT_EQ(chamadas, 0);
        // When only headers are asked for, no file is touched and the earlier content remains. A
        // GET that ends in an error status leaves the folder empty, without the old file or the
        // error page.
        if (caso.soCabecalhos) {
            EXPECT_EQ(suporte::LeArquivo(destino), "anterior");
        } else {
            EXPECT_TRUE(QDir(QFileInfo(destino).path()).isEmpty());
        }
    }
}

TEST(Download, ErrorAnswerLeavesTheCountersOfTheLastTransfer) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/ok", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("1234", "text/plain");
    });
    servidor.Rotas().Get("/sumiu", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 404;
        resposta.set_content("página de erro", "text/html");
    });
    TInternetObj obj;
    obj.SetURL(servidor.Url(QStringLiteral("/ok")));
    obj.SetArquivo(Destino());
    obj.SetTimeout(10000);
    int chamadas = 0;
    obj.SetCallback([&] { ++chamadas; });
    ASSERT_EQ(obj.Download(), DownloadConcluido);
    ASSERT_GT(chamadas, 0);
    EXPECT_EQ(obj.StatusHTTP(), 200);

    // A second Download on the same object, with its callback still counting. The counters must
    // stay at the first transfer's 4 of 4 bytes and 100%, since the error answer reports no
    // progress.
    chamadas = 0;
    obj.SetURL(servidor.Url(QStringLiteral("/sumiu")));
    EXPECT_EQ(obj.Download(), DownloadFalhou);
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(obj.Atual(), 4);
    EXPECT_EQ(obj.Tamanho(), 4);
    EXPECT_EQ(obj.Progresso(), 100);
    // The first transfer's file is gone even though this transfer failed.
    EXPECT_FALSE(QFile::exists(obj.Arquivo()));
}

TEST(Download, ServerThatStopsSendingEndsWithTheTimeOut) {
    const struct {
        const char* nome;
        QByteArray resposta;
        QByteArray gravado;
    } casos[] = {
        {"sem resposta", "", ""},
        {"parado no meio do corpo", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\ncomeco", "comeco"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // With the second argument true, the test expects the connection to stay open after the
        // canned bytes. Only the 1500 ms time-out can then end either case: one with no answer at
        // all, one with 6 of the 1000 announced bytes.
        ServidorBruto servidor(caso.resposta, true);
        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
        obj.SetArquivo(Destino());
        obj.SetTimeout(1500);
        EXPECT_EQ(obj.Download(), DownloadFalhou);
        EXPECT_EQ(obj.Error(), TextoTimeout);
        // The partial file stays as far as it was written.
        EXPECT_TRUE(suporte::LeArquivo(obj.Arquivo()) == caso.gravado);
    }
}

TEST(Download, CancelStopsTheTransferAndKeepsThePartialFile) {
    // Whether the server goes on sending after the cancel or stays silent,
    // the transfer ends at once, well before its time-out.
    for (const bool servidorContinua : {true, false}) {
        SCOPED_TRACE(servidorContinua ? "dados seguem" : "servidor parado");
        // The first 512 KiB arrive at once, and the rest of the 8 MiB body only after Abre.
        const qsizetype primeira = 512 * 1024;
        ServidorComPortao servidor(BytesAleatorios(8 * 1024 * 1024, 5), primeira);
        TInternetObj obj;
        obj.SetURL(servidor.Url());
        obj.SetArquivo(Destino());
        // Ten minutes: a transfer that ended only by its time-out would stall the test, so a
        // prompt end shows the cancel took effect.
        obj.SetTimeout(600000);
        std::atomic<bool> cancelado{false};
        // The cancel hook reads the flag that the callback below sets.
        obj.SetCancelado([&] { return cancelado.load(); });
        qint64 vistoAoCancelar = 0;
        // On the first report with bytes, it records how far the transfer had got and asks to
        // cancel; later reports change nothing. In the first case the gate opens right after, so
        // data keeps coming while the cancel is pending.
        obj.SetCallback([&] {
            if (cancelado || obj.Atual() == 0)
                return;
            vistoAoCancelar = obj.Atual();
            cancelado = true;
            if (servidorContinua)
                servidor.Abre();
        });

        // A cancel gives its own result, not a failure, with TextoCancelado in Error().
        EXPECT_EQ(obj.Download(), DownloadCancelado);
        EXPECT_EQ(obj.Error(), TextoCancelado);
        const QByteArray gravado = suporte::LeArquivo(obj.Arquivo());
        // The file holds at least what was reported when cancelling and less than the full body,
        // and it is an exact prefix of the body: what was written is kept, not discarded.
        EXPECT_GE(gravado.size(), vistoAoCancelar);
        EXPECT_LT(gravado.size(), servidor.Corpo().size());
        EXPECT_TRUE(gravado == servidor.Corpo().left(gravado.size()));
    }
}

TEST(Download, DestinationThatCannotBeWrittenFailsWithTheSystemMessage) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("pacote", "application/octet-stream");
    });
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("ocupado"));
    const QString pastaNoDestino = pasta + QStringLiteral("/AT-KTR.EXE");
    // A folder under the destination's name, with a file inside, so the destination cannot simply
    // be replaced.
    ASSERT_TRUE(QDir().mkpath(pastaNoDestino));
    suporte::GravaArquivo(pastaNoDestino + QStringLiteral("/dentro"), "intocado");
    const struct {
        const char* nome;
        QString arquivo;
        QString erro;
    } casos[] = {
        {"sem destino", QString(),
         QStringLiteral("Destino de gravação arquivo não informado para download.")},
        {"pasta com o nome do destino", pastaNoDestino, ErroSistemaCodigo(EISDIR)},
        {"pasta que não existe", pasta + QStringLiteral("/nenhuma/AT-KTR.EXE"), ErroSistemaCodigo(ENOENT)},
    };
    // An empty name, a folder at the name and a missing parent folder must each fail with its own
    // message. The system messages come from ErroSistemaCodigo for EISDIR and ENOENT.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
        obj.SetArquivo(caso.arquivo);
        obj.SetTimeout(10000);
        EXPECT_EQ(obj.Download(), DownloadFalhou);
        EXPECT_EQ(obj.Error(), caso.erro);
    }
    // The folder and the file in it survive the failed attempts.
    EXPECT_EQ(suporte::LeArquivo(pastaNoDestino + QStringLiteral("/dentro")), "intocado");
    // No case reached the server: each failure is found before any request is sent.
    EXPECT_TRUE(servidor.Pedidos().empty());
}

TEST(Download, LinkAtTheDestinationIsReplacedAndItsTargetUntouched) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("pacote novo", "application/octet-stream");
    });
    const QString alvo = Sandbox::NovaPasta(QStringLiteral("fora")) + QStringLiteral("/importante");
    suporte::GravaArquivo(alvo, "não mexa");
    const QString destino = Destino();
    // The destination is a symbolic link to a file in another folder.
    ASSERT_TRUE(QFile::link(alvo, destino));

    TInternetObj obj;
    obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
    obj.SetArquivo(destino);
    obj.SetTimeout(10000);
    EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
    // The link itself is replaced by a regular file holding the body, and the file it pointed to
    // keeps its content.
    EXPECT_FALSE(QFileInfo(destino).isSymLink());
    EXPECT_EQ(suporte::LeArquivo(destino), "pacote novo");
    EXPECT_EQ(suporte::LeArquivo(alvo), "não mexa");
}

TEST(Download, OnlyMetaTakesTheAnnouncedLengthAndTouchesNoFile) {
    const struct {
        const char* nome;
        QByteArray resposta;
        qint64 tamanho;
    } casos[] = {
        {"tamanho anunciado", "HTTP/1.1 200 OK\r\nContent-Length: 123456\r\n\r\n", 123456},
        {"sem tamanho", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", -1},
    };
    // Content-Length gives Tamanho, and with no length Tamanho is -1. Atual stays 0 because no
    // body is read, and the existing file is left as it was.
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorBruto servidor(caso.resposta);
        const QString destino = Destino();
        suporte::GravaArquivo(destino, "anterior");
        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
        obj.SetArquivo(destino);
        obj.SetTimeout(10000);
        obj.SetOnlyMeta(true);
        EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
        EXPECT_EQ(obj.Tamanho(), caso.tamanho);
        EXPECT_EQ(obj.Atual(), 0);
        EXPECT_EQ(suporte::LeArquivo(destino), "anterior");
    }
}

TEST(Download, GoesThroughTheProxyTheUserEnabled) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/versoes.asp", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("catalogo", "text/html");
    });
    // A proxy from the test support. A request through it carries its name in the Via header,
    // which is how the test tells the two routes apart.
    suporte::Tinyproxy tinyproxy;
    const struct {
        const char* nome;
        bool habilitado;
        QByteArray proxyDoSistema;
    } casos[] = {
        // The desktop's proxy is a closed port: only the user's settings can carry it.
        {"proxy habilitado", true, "http://127.0.0.1:1"},
        {"proxy desabilitado", false, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // In the disabled case the variable is removed, so a direct request is the only route
        // left.
        if (caso.proxyDoSistema.isEmpty())
            qunsetenv("http_proxy");
        else
            qputenv("http_proxy", caso.proxyDoSistema);
        TOrvHTTPLib::Reset();
        TOrvRegistry registro;
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Proxy"), true));
        registro.WriteBool(QStringLiteral("Verificado"), true);
        registro.WriteBool(QStringLiteral("Habilitado"), caso.habilitado);
        registro.WriteString(QStringLiteral("Servidor"), QStringLiteral("127.0.0.1"));
        registro.WriteInteger(QStringLiteral("Porta"), tinyproxy.Porta());
        // The settings as the program reads them at start-up.
        OrvProxy.reset();

        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/versoes.asp")));
        obj.SetArquivo(Destino());
        obj.SetTimeout(10000);
        EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
        EXPECT_EQ(suporte::LeArquivo(obj.Arquivo()), "catalogo");
        ASSERT_FALSE(servidor.Pedidos().empty());
        // The Via header holds the proxy's name exactly when the user's proxy was enabled.
        EXPECT_EQ(servidor.Pedidos().back().Cabecalho("Via").find(suporte::Tinyproxy::NomeVia) !=
                      std::string::npos,
                  caso.habilitado);
    }
}

TEST(Download, ServerThatIsNotThereFailsWithTheClientMessage) {
    // A port that was free a moment ago: nothing listens there.
    const QString endereco = ServidorBruto("").Url(QStringLiteral("/versoes.asp"));
    TInternetObj obj;
    obj.SetURL(endereco);
    obj.SetArquivo(Destino());
    obj.SetTimeout(10000);
    EXPECT_EQ(obj.Download(), DownloadFalhou);
    // The client's own message is kept. Code 7 is libcurl's failure to connect, and the text after
    // it is not checked.
    EXPECT_TRUE(obj.Error().startsWith(QStringLiteral("Error sending data: (7) ")))
        << obj.Error().toStdString();
    // No answer arrived, so the status is 0.
    EXPECT_EQ(obj.StatusHTTP(), 0);
}

namespace {

// The address of Caminho on a server of the test, as the wizard asks for a
// package: the day's token in its query and, for good measure, a user and a
// password in its user part. Neither may reach the cause of a failure.
const QString TokenSecreto = QStringLiteral("TOKEN-SECRETO");
const QString SenhaSecreta = QStringLiteral("SENHA-SECRETA");

// Keeps the scheme, host and port of Base and adds a user, the password, the path and a query that
// ends in the token, so every case's address carries both secrets.
QString ComSegredos(const QString& Base, const QString& Caminho) {
    QUrl url(Base);
    url.setUserName(QStringLiteral("renovex"));
    url.setPassword(SenhaSecreta);
    url.setPath(Caminho);
    url.setQuery(QStringLiteral("tipo=windows&sistema=KTR&app=") + TokenSecreto);
    return url.toString();
}

} // namespace

// Each cause a person can act on is named, with the server it is about, and
// the box of the download window keeps the client's message.
TEST(Download, FailureNamesItsCauseAndNeverTheTokenOrThePassword) {
    ServidorHttp autoassinado(suporte::GeraCertificado(QStringLiteral("127.0.0.1")));
    ServidorHttp outroNome(suporte::GeraCertificado(QStringLiteral("outro.exemplo")));
    ServidorHttp vencido(suporte::GeraCertificado(QStringLiteral("127.0.0.1"), -30, -1));
    ServidorHttp comErros;
    comErros.Rotas().Get("/proibido", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 403;
        resposta.set_content("sem token", "text/plain");
    });
    comErros.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("pacote", "application/octet-stream");
    });
    // Accepts connections and never answers. The case that uses it has a 1500 ms time-out.
    ServidorBruto calado("", true);
    // A port that was free a moment ago: nothing listens there.
    const QString enderecoFechado = ServidorBruto("").Url(QString());
    // The port of the free address goes into the expected texts of the closed-port case and of the
    // proxy case.
    const int portaFechada = QUrl(enderecoFechado).port();

    const QString certificado =
        QStringLiteral("Certificado do servidor não confiável para o nome \"%1\" (%2).");
    const struct {
        const char* nome;
        QString url;
        // The proxy the user enabled, "host:port"; none when empty.
        QString proxy;
        qint64 timeout;
        bool cancela;
        TCausaFalha causa;
        QString texto;
    } casos[] = {
        {"certificado autoassinado", ComSegredos(autoassinado.Url(QString()), "/pacote"), QString(), 10000,
         false, TCausaFalha::CertificadoNaoConfiavel,
         certificado.arg(QStringLiteral("127.0.0.1"), QStringLiteral("emissor não reconhecido"))},
        {"certificado de outro nome", ComSegredos(outroNome.Url(QString()), "/pacote"), QString(), 10000,
         false, TCausaFalha::CertificadoNaoConfiavel,
         certificado.arg(
             QStringLiteral("127.0.0.1"),
             QStringLiteral("emissor não reconhecido, emitido para outro nome \"outro.exemplo\""))},
        {"certificado vencido", ComSegredos(vencido.Url(QString()), "/pacote"), QString(), 10000, false,
         TCausaFalha::CertificadoNaoConfiavel,
         certificado.arg(QStringLiteral("127.0.0.1"),
                         QStringLiteral("emissor não reconhecido, fora do prazo de validade"))},
        {"nome que não existe", ComSegredos(QStringLiteral("https://renovex.invalid"), "/pacote"), QString(),
         10000, false, TCausaFalha::NomeNaoEncontrado,
         QStringLiteral("Nome do servidor \"renovex.invalid\" não encontrado.")},
        {"porta fechada", ComSegredos(enderecoFechado, "/pacote"), QString(), 10000, false,
         TCausaFalha::ConexaoRecusada,
         QStringLiteral("Conexão recusada por 127.0.0.1, porta %1.").arg(portaFechada)},
        {"servidor calado", ComSegredos(calado.Url(QString()), "/pacote"), QString(), 1500, false,
         TCausaFalha::TempoEsgotado,
         QStringLiteral("Tempo esgotado esperando resposta de 127.0.0.1, porta %1.").arg(calado.Porta())},
        {"status HTTP", ComSegredos(comErros.Url(QString()), "/proibido"), QString(), 10000, false,
         TCausaFalha::StatusHTTP, QStringLiteral("O servidor respondeu com o status HTTP 403 (Forbidden).")},
        {"proxy com nome que não existe", ComSegredos(comErros.Url(QString()), "/pacote"),
         QStringLiteral("proxy.invalid:3128"), 10000, false, TCausaFalha::NomeNaoEncontrado,
         QStringLiteral("Nome do proxy \"proxy.invalid\" não encontrado.")},
        {"proxy em porta fechada", ComSegredos(comErros.Url(QString()), "/pacote"),
         QStringLiteral("127.0.0.1:%1").arg(portaFechada), 10000, false, TCausaFalha::ConexaoRecusada,
         QStringLiteral("Conexão recusada pelo proxy 127.0.0.1, porta %1.").arg(portaFechada)},
        {"cancelado", ComSegredos(comErros.Url(QString()), "/pacote"), QString(), 10000, true,
         TCausaFalha::Cancelada, QStringLiteral("Operação cancelada pelo usuário.")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TOrvRegistry registro;
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Proxy"), true));
        registro.WriteBool(QStringLiteral("Verificado"), true);
        // Habilitado is false when the case has no proxy. The host is then empty and Porta is 0,
        // since section of an empty string is empty and toInt of it gives 0.
        registro.WriteBool(QStringLiteral("Habilitado"), !caso.proxy.isEmpty());
        registro.WriteString(QStringLiteral("Servidor"), caso.proxy.section(QLatin1Char(':'), 0, 0));
        registro.WriteInteger(QStringLiteral("Porta"), caso.proxy.section(QLatin1Char(':'), 1).toInt());
        OrvProxy.reset(); // the settings as the program reads them at start-up
        TInternetObj obj;
        obj.SetURL(caso.url);
        obj.SetArquivo(Destino());
        obj.SetTimeout(caso.timeout);
        // A hook that always answers true cancels at its first check.
        if (caso.cancela)
            obj.SetCancelado([] { return true; });
        EXPECT_EQ(obj.Download(), caso.cancela ? DownloadCancelado : DownloadFalhou);
        EXPECT_EQ(obj.Falha().Causa, caso.causa);
        EXPECT_EQ(obj.Falha().Texto(), caso.texto);
        // Neither secret may appear in the cause text or in Error().
        for (const QString& segredo : {TokenSecreto, SenhaSecreta}) {
            EXPECT_FALSE(obj.Falha().Texto().contains(segredo));
            EXPECT_FALSE(obj.Error().contains(segredo)) << obj.Error().toStdString();
        }
    }
    // Nothing was asked of a server whose certificate nobody trusted, nor of
    // one behind a proxy that could not be reached.
    EXPECT_TRUE(autoassinado.Pedidos().empty());
    EXPECT_TRUE(outroNome.Pedidos().empty());
    EXPECT_TRUE(vencido.Pedidos().empty());
    // Of the cases aimed at comErros, the two with proxies never reach it. That leaves the 403
    // case and the cancelled one, two requests in all, so the cancel came only after its request
    // was sent.
    EXPECT_EQ(comErros.Pedidos().size(), 2u);
}

// --- Continuing a transfer that broke off -------------------------------------------

namespace {

constexpr qint64 GiB = 1024LL * 1024 * 1024;

// Builds the head of a raw answer: the status line, Connection: close so the connection ends with
// the answer, then the given headers, each ending in CRLF, and the blank line.
QByteArray Cabeca(const QByteArray& Status, const QByteArray& Cabecalhos) {
    return "HTTP/1.1 " + Status + "\r\nConnection: close\r\n" + Cabecalhos + "\r\n";
}

// Finds a header in a raw request by comparing the start of each line without regard to case.
// Trimming the value also removes the trailing carriage return. The first match wins, and an
// absent header gives an empty array, the same as an empty value.
QByteArray Cabecalho(const QByteArray& Pedido, const QByteArray& Nome) {
    for (const QByteArray& linha : Pedido.split('\n')) {
        if (linha.toLower().startsWith(Nome.toLower() + ':'))
            return linha.mid(Nome.size() + 1).trimmed();
    }
    return {};
}

// One attempt of the wizard: a new record for the same destination.
int Tentativa(const QString& URL, const QString& Destino, std::vector<Andamento>* Andamentos = nullptr,
              TInternetObj* Obj = nullptr) {
    // A fresh object unless Obj is given, so only the files on disk, the partial file and its
    // .retomada note, link one attempt to the next. Only the URL, the file and a 10 s time-out are
    // set here; any other setting of a given Obj, such as a size bound, is kept.
    TInternetObj proprio;
    TInternetObj& obj = Obj ? *Obj : proprio;
    obj.SetURL(URL);
    obj.SetArquivo(Destino);
    obj.SetTimeout(10000);
    if (Andamentos)
        RegistraAndamento(obj, *Andamentos);
    return obj.Download();
}

} // namespace

TEST(Download, RetryContinuesFromTheBytesOnDiskOnlyWhenTheServerAllowsIt) {
    const QByteArray corpo = BytesAleatorios(2000, 7);
    const QByteArray novo = BytesAleatorios(3000, 8);
    const QByteArray data = "Sun, 13 Dec 2026 10:00:00 GMT";
    const QByteArray faixas = "Accept-Ranges: bytes\r\n";
    const QByteArray etiqueta = "ETag: \"v1\"\r\n";
    // The first answer announces 2000 bytes, sends 1000 and closes, so the attempt fails with half
    // the body on disk. Validador is the ETag or Last-Modified line the retry must send back.
    const auto cortada = [&](const QByteArray& Validador) {
        return Cabeca("200 OK", "Content-Length: 2000\r\n" + faixas + Validador) + corpo.left(1000);
    };
    // A 206 with the given Content-Range that carries bytes 1000 to 1999 and the given validator.
    const auto resto = [&](const QByteArray& Faixa, const QByteArray& Validador) {
        return Cabeca("206 Partial Content",
                      "Content-Range: bytes " + Faixa + "\r\nContent-Length: 1000\r\n" + faixas + Validador) +
               corpo.mid(1000);
    };
    // The whole body, for retries that start anew.
    const QByteArray inteiro = Cabeca("200 OK", "Content-Length: 2000\r\n" + faixas + etiqueta) + corpo;
    const QByteArray versaoNova =
        Cabeca("200 OK", "Content-Length: 3000\r\n" + faixas + "ETag: \"v2\"\r\n") + novo;
    const struct {
        const char* nome;
        QList<QByteArray> respostas;
        QByteArray pedeFaixa;
        QByteArray condicao;
        QByteArray final;
        int pedidos;
    } casos[] = {
        {"mesma etiqueta",
         {cortada(etiqueta), resto("1000-1999/2000", etiqueta)},
         "bytes=1000-",
         "\"v1\"",
         corpo,
         2},
        {"mesma data",
         {cortada("Last-Modified: " + data + "\r\n"),
          resto("1000-1999/2000", "Last-Modified: " + data + "\r\n")},
         "bytes=1000-",
         data,
         corpo,
         2},
        {"servidor sem faixas",
         {Cabeca("200 OK", "Content-Length: 2000\r\n" + etiqueta) + corpo.left(1000), inteiro},
         "",
         "",
         corpo,
         2},
        {"etiqueta fraca", {cortada("ETag: W/\"v1\"\r\n"), inteiro}, "", "", corpo, 2},
        // A server that honours If-Range sends the new version whole.
        {"versão nova inteira", {cortada(etiqueta), versaoNova}, "bytes=1000-", "\"v1\"", novo, 2},
        // One that ignores it sends a range of another version: refused.
        {"faixa de outra versão",
         {cortada(etiqueta), resto("1000-1999/2000", "ETag: \"v2\"\r\n"), versaoNova},
         "bytes=1000-",
         "\"v1\"",
         novo,
         3},
        {"faixa que não foi pedida",
         {cortada(etiqueta), resto("0-999/2000", etiqueta), inteiro},
         "bytes=1000-",
         "\"v1\"",
         corpo,
         3},
        {"faixa recusada",
         {cortada(etiqueta), Cabeca("416 Range Not Satisfiable", "Content-Range: bytes */900\r\n"), inteiro},
         "bytes=1000-",
         "\"v1\"",
         corpo,
         3},
        // A range must bring exactly its bytes: more, announced or not, is no
        // part of the file, which starts anew.
        {"faixa com bytes a mais",
         {cortada(etiqueta),
          Cabeca("206 Partial Content", "Content-Range: bytes 1000-1999/2000\r\n" + faixas + etiqueta) +
              corpo.mid(1000) + "lixo",
          inteiro},
         "bytes=1000-",
         "\"v1\"",
         corpo,
         3},
        {"tamanho diferente da faixa",
         {cortada(etiqueta),
          Cabeca("206 Partial Content",
                 "Content-Range: bytes 1000-1999/2000\r\nContent-Length: 1004\r\n" + faixas + etiqueta) +
              corpo.mid(1000) + "lixo",
          inteiro},
         "bytes=1000-",
         "\"v1\"",
         corpo,
         3},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorBruto servidor(caso.respostas);
        const QString url = servidor.Url(QStringLiteral("/download.asp?sistema=KTR"));
        const QString destino = Destino(QStringLiteral("AT-KTR.EXE"));

        // The first attempt always fails and keeps the 1000 bytes that arrived.
        EXPECT_EQ(Tentativa(url, destino), DownloadFalhou);
        EXPECT_TRUE(suporte::LeArquivo(destino) == corpo.left(1000));
        // The note beside the file exists only when a range will be asked for: the server offered
        // ranges and a strong validator. A weak ETag or a missing Accept-Ranges leaves no note,
        // and the retry asks for the whole file.
        EXPECT_EQ(QFile::exists(destino + QStringLiteral(".retomada")), !caso.pedeFaixa.isEmpty());

        std::vector<Andamento> andamento;
        // The second attempt always succeeds. When the range answer is refused, the client starts
        // anew inside this same Download, which makes the third request.
        EXPECT_EQ(Tentativa(url, destino, &andamento), DownloadConcluido);
        EXPECT_TRUE(suporte::LeArquivo(destino) == caso.final);
        // The note goes with the finished file.
        EXPECT_EQ(QDir(QFileInfo(destino).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList{QFileInfo(destino).fileName()});
        ASSERT_FALSE(andamento.empty());
        // The gauges end on the final file's size, whether the file was continued or replaced by
        // the 3000-byte version.
        EXPECT_EQ(andamento.back().Atual, caso.final.size());
        EXPECT_EQ(andamento.back().Tamanho, caso.final.size());
        EXPECT_EQ(andamento.back().Progresso, 100);

        const QList<QByteArray> pedidos = servidor.Pedidos();
        ASSERT_EQ(pedidos.size(), caso.pedidos);
        EXPECT_EQ(Cabecalho(pedidos[0], "Range"), "");
        // The retry asks from byte 1000, the size on disk, and sends the validator back as
        // If-Range: the ETag with its quotes, or the Last-Modified value.
        EXPECT_EQ(Cabecalho(pedidos[1], "Range"), caso.pedeFaixa);
        EXPECT_EQ(Cabecalho(pedidos[1], "If-Range"), caso.condicao);
        // Starting anew after a refused range asks for the whole file.
        if (caso.pedidos == 3) {
            EXPECT_EQ(Cabecalho(pedidos[2], "Range"), "");
        }
    }
}

// A range cut off before the end of the file, without a length to tell
// libcurl: no complete file, and what arrived is continued next time.
TEST(Download, AContinuedAnswerShortOfTheFileFailsAndKeepsWhatArrived) {
    const QByteArray corpo = BytesAleatorios(2000, 11);
    const QByteArray faixas = "Accept-Ranges: bytes\r\nETag: \"v1\"\r\n";
    // The second answer is a 206 without Content-Length that stops after 500 of its 1000 bytes.
    // Only Content-Range tells the client that the file should reach 2000.
    ServidorBruto servidor(
        QList<QByteArray>{Cabeca("200 OK", "Content-Length: 2000\r\n" + faixas) + corpo.left(1000),
                          Cabeca("206 Partial Content", "Content-Range: bytes 1000-1999/2000\r\n" + faixas) +
                              corpo.mid(1000, 500),
                          Cabeca("206 Partial Content",
                                 "Content-Range: bytes 1500-1999/2000\r\nContent-Length: 500\r\n" + faixas) +
                              corpo.mid(1500)});
    const QString url = servidor.Url(QStringLiteral("/pacote"));
    const QString destino = Destino();
    ASSERT_EQ(Tentativa(url, destino), DownloadFalhou);

    TInternetObj curta;
    EXPECT_EQ(Tentativa(url, destino, nullptr, &curta), DownloadFalhou);
    // The cause is RespostaIncompleta, and the text gives the server's port and the 2000 bytes of
    // the whole file.
    EXPECT_EQ(curta.Falha().Causa, TCausaFalha::RespostaIncompleta);
    EXPECT_EQ(
        curta.Falha().Texto(),
        QStringLiteral("Resposta de 127.0.0.1, porta %1 terminou antes do fim do arquivo de 2000 bytes.")
            .arg(servidor.Porta()));
    // The 500 bytes that did arrive are kept, 1500 in all on disk.
    EXPECT_TRUE(suporte::LeArquivo(destino) == corpo.left(1500));

    EXPECT_EQ(Tentativa(url, destino), DownloadConcluido);
    // The third attempt continues from those 1500 bytes.
    EXPECT_EQ(Cabecalho(servidor.Pedidos().value(2), "Range"), "bytes=1500-");
    EXPECT_TRUE(suporte::LeArquivo(destino) == corpo);
}

TEST(Download, ContinuedTransferCountsTheWholeFileSoTheGaugesGoOn) {
    const QByteArray corpo = BytesAleatorios(2000, 9);
    ServidorBruto servidor(QList<QByteArray>{
        Cabeca("200 OK", "Content-Length: 2000\r\nAccept-Ranges: bytes\r\nETag: \"v1\"\r\n") +
            corpo.left(1000),
        Cabeca("206 Partial Content", "Content-Range: bytes 1000-1999/2000\r\nContent-Length: 1000\r\n") +
            corpo.mid(1000)});
    const QString url = servidor.Url(QStringLiteral("/pacote"));
    const QString destino = Destino();
    TInternetObj primeira;
    ASSERT_EQ(Tentativa(url, destino, nullptr, &primeira), DownloadFalhou);
    // The first attempt counts 1000 of 2000 bytes, which is 50%.
    EXPECT_EQ(primeira.Atual(), 1000);
    EXPECT_EQ(primeira.Tamanho(), 2000);
    EXPECT_EQ(primeira.Progresso(), 50);
    EXPECT_EQ(primeira.StatusHTTP(), 200);

    std::vector<Andamento> andamento;
    TInternetObj segunda;
    ASSERT_EQ(Tentativa(url, destino, &andamento, &segunda), DownloadConcluido)
        << segunda.Error().toStdString();
    // The continued answer's status, 206, is what StatusHTTP reports.
    EXPECT_EQ(segunda.StatusHTTP(), 206);
    // The continued transfer counts from the bytes already on disk and takes its total from
    // Content-Range. Atual therefore starts at 1000, and for example 1500 bytes gives 150000 /
    // 2000, which is 75%.
    for (const Andamento& passo : andamento) {
        EXPECT_GE(passo.Atual, 1000);
        EXPECT_EQ(passo.Tamanho, 2000);
        EXPECT_EQ(passo.Progresso, passo.Atual * 100 / 2000);
    }
    EXPECT_TRUE(suporte::LeArquivo(destino) == corpo);
}

TEST(Download, CountsPastFourGigabytesFromTheHeadersToTheGauges) {
    // Nothing near that size travels: the first answer announces 6 GiB and
    // breaks off, the partial file grows (sparse) to 5 GiB as if they had
    // arrived, and the continued answer breaks off again.
    const qint64 total = 6 * GiB;
    // 5 GiB is 5368709120 bytes, past the 4294967296 that fit in 32 bits; the total of 6 GiB is
    // 6442450944.
    const qint64 inicio = 5 * GiB;
    ServidorBruto servidor(
        QList<QByteArray>{Cabeca("200 OK", "Content-Length: " + QByteArray::number(total) +
                                               "\r\nAccept-Ranges: bytes\r\n" + "ETag: \"grande\"\r\n") +
                              "0123456789",
                          Cabeca("206 Partial Content",
                                 "Content-Range: bytes " + QByteArray::number(inicio) + "-" +
                                     QByteArray::number(total - 1) + "/" + QByteArray::number(total) +
                                     "\r\nContent-Length: " + QByteArray::number(total - inicio) + "\r\n") +
                              "abcdefghij"});
    const QString url = servidor.Url(QStringLiteral("/pacote"));
    const QString destino = Destino();

    TInternetObj primeira;
    ASSERT_EQ(Tentativa(url, destino, nullptr, &primeira), DownloadFalhou);
    EXPECT_EQ(primeira.Atual(), 10);
    EXPECT_EQ(primeira.Tamanho(), total);
    // 10 * 100 / 6442450944 truncates to 0.
    EXPECT_EQ(primeira.Progresso(), 0);

    QFile parcial(destino);
    // The partial file is grown to 5 GiB without sending those bytes, so the retry asks from
    // there.
    ASSERT_TRUE(parcial.resize(inicio));
    TInternetObj segunda;
    EXPECT_EQ(Tentativa(url, destino, nullptr, &segunda), DownloadFalhou);
    EXPECT_EQ(Cabecalho(servidor.Pedidos().value(1), "Range"), "bytes=" + QByteArray::number(inicio) + "-");
    EXPECT_EQ(segunda.Atual(), inicio + 10);
    EXPECT_EQ(segunda.Tamanho(), total);
    // (5368709120 + 10) * 100 / 6442450944 is 83.33, shown as 83.
    EXPECT_EQ(segunda.Progresso(), 83);
    // The 10 new bytes follow the 5 GiB already on disk.
    EXPECT_EQ(QFileInfo(destino).size(), inicio + 10);
}

// --- Bounds of a transfer ---------------------------------------------------------

// A file bounded by what was announced for it: an answer that announces or
// sends more fails at once, whatever its status, and nothing of it is kept;
// one of exactly the bound arrives.
TEST(Download, AnAnswerPastTheFilesBoundFailsAndNothingIsKept) {
    const QByteArray corpo = BytesAleatorios(5000, 12);
    const struct {
        const char* nome;
        QByteArray resposta;
        QByteArray faixa; // a partial file to continue first, when not empty
        bool chega;
    } casos[] = {
        {"tamanho anunciado maior", Cabeca("200 OK", "Content-Length: 5000\r\n") + corpo, "", false},
        {"sem tamanho anunciado", Cabeca("200 OK", "") + corpo, "", false},
        {"página de erro sem fim", Cabeca("500 Internal Server Error", "") + corpo, "", false},
        {"faixa de um arquivo maior",
         Cabeca("206 Partial Content",
                "Content-Range: bytes 1000-4999/5000\r\nContent-Length: 4000\r\nAccept-Ranges: bytes\r\n") +
             corpo.mid(1000),
         corpo.left(1000), false},
        {"exatamente o limite", Cabeca("200 OK", "Content-Length: 4000\r\n") + corpo.left(4000), "", true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        ServidorBruto servidor(caso.resposta);
        const QString url = servidor.Url(QStringLiteral("/pacote"));
        const QString destino = Destino();
        // For the range case, this writes a 1000-byte partial file and a note with the ETag, made
        // by TextoDaNota, as a broken-off first attempt would leave them.
        if (!caso.faixa.isEmpty()) {
            suporte::GravaArquivo(destino, caso.faixa);
            suporte::GravaArquivo(destino + QStringLiteral(".retomada"),
                                  TextoDaNota(url, {QStringLiteral("ETag"), QStringLiteral("\"v1\"")}));
        }
        TInternetObj obj;
        // The 4000-byte bound is set on obj before Tentativa, which does not change it.
        obj.SetTamanhoMaximo(4000);
        if (caso.chega) {
            // Exactly 4000 bytes is within the bound and arrives whole.
            EXPECT_EQ(Tentativa(url, destino, nullptr, &obj), DownloadConcluido);
            EXPECT_TRUE(suporte::LeArquivo(destino) == corpo.left(4000));
            continue;
        }
        EXPECT_EQ(Tentativa(url, destino, nullptr, &obj), DownloadFalhou);
        // The cause is TamanhoExcedido, and the text gives the bound, not the size the server
        // announced.
        EXPECT_EQ(obj.Falha().Causa, TCausaFalha::TamanhoExcedido);
        EXPECT_EQ(obj.Falha().Texto(),
                  QStringLiteral("Resposta de 127.0.0.1, porta %1 maior que o esperado: mais de 4000 bytes.")
                      .arg(servidor.Porta()));
        // The folder ends empty: in the range case the partial file and the note are removed too.
        EXPECT_EQ(QDir(QFileInfo(destino).path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                  QStringList());
    }
}

// A server that trickles: one byte every tenth of a second would hold the
// transfer for as long as it likes, never silent long enough for the time-out.
TEST(Download, ATransferBelowTheMinimumSpeedFails) {
    ServidorHttp servidor;
    servidor.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        // A chunked answer with no length. Every call sleeps 100 ms and sends one byte, ending
        // after 150 calls, about 15 seconds.
        resposta.set_chunked_content_provider("application/octet-stream",
                                              [enviados = 0](size_t, httplib::DataSink& saida) mutable {
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                                  if (++enviados > 150) {
                                                      saida.done();
                                                      return true;
                                                  }
                                                  return saida.write("x", 1);
                                              });
    });
    TInternetObj obj;
    obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
    obj.SetArquivo(Destino());
    obj.SetTimeout(10000);
    // Fewer than 1000 bytes a second for 2 seconds fails. At about 10 bytes a second the server
    // stays below that from the start, while the steady trickle keeps the 10 s time-out from
    // firing.
    obj.SetVelocidadeMinima({1000, 2});
    EXPECT_EQ(obj.Download(), DownloadFalhou);
    EXPECT_EQ(obj.Falha().Causa, TCausaFalha::TransferenciaLenta);
    EXPECT_EQ(
        obj.Falha().Texto(),
        QStringLiteral("Transferência de 127.0.0.1, porta %1 abaixo da velocidade mínima: menos de 1000 "
                       "bytes por segundo durante 2 segundos.")
            .arg(servidor.Porta()));
    // What arrived stays for the next attempt.
    const QByteArray recebido = suporte::LeArquivo(obj.Arquivo());
    EXPECT_FALSE(recebido.isEmpty());
    // Some bytes arrived, but fewer than the 150 the server would send.
    EXPECT_LT(recebido.size(), 150);
}

TEST(TDownloadObj, RefusesAMissingRecord) {
    // A null record must make the constructor throw EOrvErro; reaching the next line means it did
    // not.
    try {
        TDownloadObj job(nullptr);
        ADD_FAILURE() << "created without a record";
    } catch (const EOrvErro& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Params not assigned!"));
    }
}

// --- The download window -------------------------------------------------------------

namespace {

// Runs Acao on the first modal window named Nome once it is on screen.
void QuandoAbrir(const QString& Nome, std::function<void(QWidget*)> Acao) {
    // RespondeModal handles one modal window. When that window is not the named one, the helper
    // registers itself again for the next window and leaves this one alone.
    suporte::RespondeModal([Nome, Acao](QWidget* janela) {
        if (janela->objectName() == Nome)
            Acao(janela);
        else
            QuandoAbrir(Nome, Acao);
    });
}

// Runs Acao once Condicao holds for the window, looking again on every turn
// of the event loop.
void QuandoMostrar(QPointer<QWidget> Janela, std::function<bool(QWidget*)> Condicao,
                   std::function<void(QWidget*)> Acao) {
    // Checks every 10 ms on the event loop and arms itself again until the condition holds. The
    // QPointer turns null when the window is destroyed first, and the polling then stops.
    QTimer::singleShot(10, [=] {
        if (!Janela)
            return;
        if (Condicao(Janela))
            Acao(Janela);
        else
            QuandoMostrar(Janela, Condicao, Acao);
    });
}

QString Texto(const QWidget* Janela, const char* Rotulo) {
    const auto* rotulo = Janela->findChild<QLabel*>(QLatin1String(Rotulo));
    // A missing label gives a placeholder text instead of a crash, so the comparison fails showing
    // which label was absent.
    return rotulo ? rotulo->text() : QStringLiteral("<sem %1>").arg(QLatin1String(Rotulo));
}

// Exactly 1024 kb is not above 1024: it stays in kb. No thousands separator.
const QString MetadeBaixada = QStringLiteral("1024,00 kb de 2,00 mb  (50%)");

class JanelaDeDownload : public ::testing::Test {
protected:
    void SetUp() override { plataforma::AplicaLocaleBr(); }
};

} // namespace

TEST_F(JanelaDeDownload, ShowsTheTransferUntilItIsCancelledOrEnds) {
    // Half the body arrives at once, the rest once the gate opens.
    constexpr qsizetype Metade = 1024 * 1024;
    const struct {
        const char* nome;
        bool podeCancelar;
        // What a person does once half is shown.
        std::function<void(QWidget* Janela, ServidorComPortao& Servidor)> acao;
        int resultado;
        qsizetype gravados;
    } casos[] = {
        {"cancelada", true,
         [](QWidget* j, ServidorComPortao&) {
             // Saves a picture of the window at the half-way point into the folder for screen
             // pictures.
             j->grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormDownload.png"));
             // The server stays silent: the cancel must not wait for it.
             suporte::Clica(j, QStringLiteral("Cancelar"));
             // The button is disabled at once, while the transfer still waits on the silent
             // server.
             EXPECT_FALSE(suporte::Botao(j, QStringLiteral("Cancelar"))->isEnabled());
         },
         DownloadCancelado, Metade},
        {"sem poder cancelar", false,
         [](QWidget* j, ServidorComPortao& servidor) {
             // With cancelling not allowed, Escape and close are both refused and the window
             // stays. Only then is the gate opened to let the transfer finish.
             suporte::Tecla(j, Qt::Key_Escape);
             EXPECT_FALSE(j->close());
             EXPECT_TRUE(j->isVisible());
             servidor.Abre();
         },
         DownloadConcluido, 2 * Metade},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Each case has its own server: the first MiB arrives at once, the second after Abre.
        ServidorComPortao servidor(BytesAleatorios(2 * Metade, 6), Metade);
        const QString destino = Destino();
        bool visto = false;
        // The handlers are registered before BaixaArquivo, which shows the window as a modal and
        // returns only when the transfer ends.
        QuandoAbrir(QStringLiteral("FormDownload"), [&](QWidget* janela) {
            // The test waits for the label, which reaches the half-way text only after the first
            // MiB has arrived and stays there while the server waits at the gate.
            QuandoMostrar(
                janela, [](QWidget* j) { return Texto(j, "LabelProgress") == MetadeBaixada; },
                [&](QWidget* j) {
                    visto = true;
                    EXPECT_EQ(j->windowTitle(), QStringLiteral("Efetuando download..."));
                    EXPECT_EQ(Texto(j, "LabelMsg"), QStringLiteral("Baixando arquivo..."));
                    EXPECT_EQ(Texto(j, "LabelArquivo"), servidor.Url());
                    // The progress bar shows 50, the same truncated percentage as the label.
                    EXPECT_EQ(j->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 50);
                    EXPECT_EQ(suporte::Botao(j, QStringLiteral("Cancelar"))->isEnabled(), caso.podeCancelar);
                    caso.acao(j, servidor);
                });
        });

        // The third argument says whether the person may cancel. The last one, 600000, is far
        // beyond the test's length, so only the cancel or the end of the body stops the transfer.
        EXPECT_EQ(BaixaArquivo(servidor.Url(), destino, caso.podeCancelar, 600000), caso.resultado);
        EXPECT_TRUE(visto);
        // In the cancelled case the gate was never opened, so exactly the first MiB is on disk.
        EXPECT_TRUE(suporte::LeArquivo(destino) == servidor.Corpo().left(caso.gravados));
    }
}

TEST_F(JanelaDeDownload, FailureIsShownWithTheAddressAndTheReason) {
    ServidorHttp proibido;
    proibido.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 403;
        resposta.set_content("sem token", "text/plain");
    });
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("d"));
    const struct {
        const char* nome;
        QString url;
        QString destino;
        QString erro;
    } casos[] = {
        {"pasta que não existe", proibido.Url(QStringLiteral("/pacote")),
         pasta + QStringLiteral("/nenhuma/AT-KTR.EXE"), ErroSistemaCodigo(ENOENT)},
        {"resposta de erro", proibido.Url(QStringLiteral("/pacote")), pasta + QStringLiteral("/AT-KTR.EXE"),
         QStringLiteral("O servidor respondeu com o status HTTP 403 (Forbidden).")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QString mensagem;
        // The error box is answered by clicking OK after its text has been taken.
        QuandoAbrir(QStringLiteral("MessageForm"), [&](QWidget* dialogo) {
            mensagem = Texto(dialogo, "Message");
            EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Erro"));
            suporte::Clica(dialogo, QStringLiteral("OK"));
        });

        EXPECT_EQ(BaixaArquivo(caso.url, caso.destino, true, 10000), DownloadFalhou);
        // The message names the address and then, after a blank line, the reason: the system's
        // ENOENT text or the HTTP status.
        EXPECT_EQ(mensagem,
                  QStringLiteral("Erro ao efetuar download do arquivo %1.\n\n%2").arg(caso.url, caso.erro));
        // Neither failure leaves a file at the destination.
        EXPECT_FALSE(QFile::exists(caso.destino));
    }
}
