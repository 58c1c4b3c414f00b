// Download jobs and the download window against real servers on 127.0.0.1:
// small HTTP servers of the tests, a server of raw bytes for answers no
// server library sends, and the real renovex-servidor.
#include "net/OrvInternet.h"

#include "net/OrvHTTPClient.h"
#include "net/OrvInternetProxy.h"
#include "net/OrvServidor.h"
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

using suporte::Sandbox;
using suporte::ServidorBruto;
using suporte::ServidorHttp;

namespace {

const QString TextoTimeout = QStringLiteral("Operação cancelada por timeout.");
const QString TextoCancelado = QStringLiteral("Operação cancelada pelo usuário.");

QByteArray BytesAleatorios(qsizetype Tamanho, quint32 Semente) {
    QRandomGenerator gerador(Semente);
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = static_cast<char>(gerador.bounded(256));
    return bytes;
}

QString Destino(const QString& Nome = QStringLiteral("baixado.bin")) {
    return Sandbox::NovaPasta(QStringLiteral("destino")) + QLatin1Char('/') + Nome;
}

// A gate a server's answer waits at; opened by the test, or at the latest
// when the test ends, so the server can always stop.
class Portao {
public:
    void Abre() {
        const std::lock_guard trava(FTrava);
        FAberto = true;
        FSinal.notify_all();
    }
    void Espera() {
        std::unique_lock trava(FTrava);
        FSinal.wait(trava, [this] { return FAberto; });
    }

private:
    std::mutex FTrava;
    std::condition_variable FSinal;
    bool FAberto = false;
};

// A server whose "/arquivo" sends Corpo with its length announced: the first
// Primeira bytes at once, the rest once the gate is open.
class ServidorComPortao {
public:
    ServidorComPortao(QByteArray Corpo, qsizetype Primeira) : FCorpo(std::move(Corpo)) {
        FServidor.Rotas().Get("/arquivo", [this, Primeira](const httplib::Request&,
                                                           httplib::Response& resposta) {
            resposta.set_content_provider(static_cast<size_t>(FCorpo.size()), "application/octet-stream",
                                          [this, Primeira](size_t inicio, size_t, httplib::DataSink& saida) {
                                              const auto ate = static_cast<size_t>(
                                                  inicio < static_cast<size_t>(Primeira) ? Primeira
                                                                                         : FCorpo.size());
                                              if (inicio >= static_cast<size_t>(Primeira))
                                                  FPortao->Espera();
                                              return saida.write(FCorpo.constData() + inicio, ate - inicio);
                                          });
        });
    }
    ~ServidorComPortao() { FPortao->Abre(); }

    QString Url() const { return FServidor.Url(QStringLiteral("/arquivo")); }
    const QByteArray& Corpo() const { return FCorpo; }
    void Abre() { FPortao->Abre(); }

private:
    QByteArray FCorpo;
    std::shared_ptr<Portao> FPortao = std::make_shared<Portao>();
    ServidorHttp FServidor;
};

// What a callback saw, and on which thread.
struct Andamento {
    qint64 Atual;
    qint64 Tamanho;
    quint8 Progresso;
    bool NaLinhaDaInterface;
};

void RegistraAndamento(TInternetObj& Obj, std::vector<Andamento>& Lista) {
    Obj.SetCallback([&Obj, &Lista] {
        Lista.push_back({Obj.Atual(), Obj.Tamanho(), Obj.Progresso(),
                         QThread::currentThread() == QCoreApplication::instance()->thread()});
    });
}

} // namespace

TEST(Download, BaixaOCorpoInteiroMostrandoOAndamentoNaLinhaDaInterface) {
    ServidorHttp servidor;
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
    EXPECT_EQ(obj.Tamanho(), corpo.size());
    EXPECT_EQ(obj.Progresso(), 100);

    ASSERT_FALSE(andamento.empty());
    for (std::size_t i = 0; i < andamento.size(); ++i) {
        EXPECT_TRUE(andamento[i].NaLinhaDaInterface);
        EXPECT_EQ(andamento[i].Tamanho, corpo.size());
        EXPECT_EQ(andamento[i].Progresso, andamento[i].Atual * 100 / corpo.size());
        if (i > 0) {
            EXPECT_GE(andamento[i].Atual, andamento[i - 1].Atual);
        }
    }
    EXPECT_EQ(andamento.back().Atual, corpo.size());

    const std::vector<suporte::PedidoRecebido> pedidos = servidor.Pedidos();
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].Cabecalho("User-Agent"), "Renovex/teste");
    EXPECT_EQ(pedidos[0].Cabecalho("Accept-Encoding"), "identity");
}

TEST(Download, PacoteDoServidorDoFabricantePeloTokenDoDia) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("publicados"));
    const QByteArray pacote = BytesAleatorios(2 * 1024 * 1024 + 3, 3);
    suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacote);
    suporte::ServidorRenovex servidor({"--pasta", pasta, "--chave-acesso", "chave-do-fabricante"});

    const struct {
        const char* chave;
        bool recebePacote;
    } casos[] = {{"chave-do-fabricante", true}, {"outra-chave", false}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.chave);
        TOrvRegistry registro;
        ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true));
        registro.WriteString(QStringLiteral("Servidor"), servidor.Url());
        registro.WriteString(QStringLiteral("ChaveAcesso"), QString::fromUtf8(caso.chave));

        TInternetObj obj;
        obj.SetURL(OrvServidor::URLDownload(QStringLiteral("KTR"), 1));
        obj.SetArquivo(Destino(QStringLiteral("AT-KTR.EXE")));
        obj.SetTimeout(60000);
        // A refused token gets an error page, which counts as obtained: the
        // step after the download finds it is no package.
        EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
        EXPECT_EQ(suporte::LeArquivo(obj.Arquivo()) == pacote, caso.recebePacote);
    }
}

TEST(Download, AnswersOfAnyStatusAreObtainedAsSent) {
    const QByteArray lixo = BytesAleatorios(700, 4);
    const struct {
        const char* nome;
        QByteArray resposta;
        QByteArray gravado;
    } casos[] = {
        {"página 404", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nsem pacot", "sem pacot"},
        {"catálogo de lixo", "HTTP/1.1 200 OK\r\nContent-Length: 700\r\n\r\n" + lixo, lixo},
        {"erro 500 com lixo", "HTTP/1.1 500 Erro\r\nConnection: close\r\n\r\n" + lixo, lixo},
        {"corpo maior que o anunciado", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789" + lixo,
         "0123456789"},
    };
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

    chamadas = 0;
    obj.SetURL(servidor.Url(QStringLiteral("/sumiu")));
    EXPECT_EQ(obj.Download(), DownloadConcluido);
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(obj.Atual(), 4);
    EXPECT_EQ(obj.Tamanho(), 4);
    EXPECT_EQ(obj.Progresso(), 100);
    EXPECT_EQ(suporte::LeArquivo(obj.Arquivo()), "página de erro");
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
        const qsizetype primeira = 512 * 1024;
        ServidorComPortao servidor(BytesAleatorios(8 * 1024 * 1024, 5), primeira);
        TInternetObj obj;
        obj.SetURL(servidor.Url());
        obj.SetArquivo(Destino());
        obj.SetTimeout(600000);
        std::atomic<bool> cancelado{false};
        obj.SetCancelado([&] { return cancelado.load(); });
        qint64 vistoAoCancelar = 0;
        obj.SetCallback([&] {
            if (cancelado || obj.Atual() == 0)
                return;
            vistoAoCancelar = obj.Atual();
            cancelado = true;
            if (servidorContinua)
                servidor.Abre();
        });

        EXPECT_EQ(obj.Download(), DownloadCancelado);
        EXPECT_EQ(obj.Error(), TextoCancelado);
        const QByteArray gravado = suporte::LeArquivo(obj.Arquivo());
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
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TInternetObj obj;
        obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
        obj.SetArquivo(caso.arquivo);
        obj.SetTimeout(10000);
        EXPECT_EQ(obj.Download(), DownloadFalhou);
        EXPECT_EQ(obj.Error(), caso.erro);
    }
    EXPECT_EQ(suporte::LeArquivo(pastaNoDestino + QStringLiteral("/dentro")), "intocado");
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
    ASSERT_TRUE(QFile::link(alvo, destino));

    TInternetObj obj;
    obj.SetURL(servidor.Url(QStringLiteral("/pacote")));
    obj.SetArquivo(destino);
    obj.SetTimeout(10000);
    EXPECT_EQ(obj.Download(), DownloadConcluido) << obj.Error().toStdString();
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
    EXPECT_TRUE(obj.Error().startsWith(QStringLiteral("Error sending data: (7) ")))
        << obj.Error().toStdString();
}

TEST(TDownloadObj, RefusesAMissingRecord) {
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
    return rotulo ? rotulo->text() : QStringLiteral("<sem %1>").arg(QLatin1String(Rotulo));
}

// Exactly 1024 kb is not above 1024: it stays in kb. No thousands separator.
const QString MetadeBaixada = QStringLiteral("1024,00 kb de 2,00 mb  (50%)");

class JanelaDeDownload : public ::testing::Test {
protected:
    void SetUp() override { plataforma::AplicaLocaleBr(); }
    ServidorComPortao FServidor{BytesAleatorios(2 * 1024 * 1024, 6), 1024 * 1024};
};

} // namespace

TEST_F(JanelaDeDownload, ShowsTheTransferAndCancelKeepsThePartialFile) {
    const QString destino = Destino();
    bool visto = false;
    QuandoAbrir(QStringLiteral("FormDownload"), [&](QWidget* janela) {
        QuandoMostrar(
            janela, [](QWidget* j) { return Texto(j, "LabelProgress") == MetadeBaixada; },
            [&](QWidget* j) {
                visto = true;
                EXPECT_EQ(j->windowTitle(), QStringLiteral("Efetuando download..."));
                EXPECT_EQ(Texto(j, "LabelMsg"), QStringLiteral("Baixando arquivo..."));
                EXPECT_EQ(Texto(j, "LabelArquivo"), FServidor.Url());
                EXPECT_EQ(j->findChild<QProgressBar*>(QStringLiteral("ProgressBar"))->value(), 50);
                j->grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormDownload.png"));
                // The server stays silent: the cancel must not wait for it.
                suporte::Clica(j, QStringLiteral("Cancelar"));
                EXPECT_FALSE(suporte::Botao(j, QStringLiteral("Cancelar"))->isEnabled());
            });
    });

    EXPECT_EQ(BaixaArquivo(FServidor.Url(), destino, true, 600000), DownloadCancelado);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(suporte::LeArquivo(destino) == FServidor.Corpo().left(1024 * 1024));
}

TEST_F(JanelaDeDownload, WithoutCancelTheTransferRunsToItsEnd) {
    const QString destino = Destino();
    bool visto = false;
    QuandoAbrir(QStringLiteral("FormDownload"), [&](QWidget* janela) {
        QuandoMostrar(
            janela, [](QWidget* j) { return Texto(j, "LabelProgress") == MetadeBaixada; },
            [&](QWidget* j) {
                visto = true;
                EXPECT_FALSE(suporte::Botao(j, QStringLiteral("Cancelar"))->isEnabled());
                suporte::Tecla(j, Qt::Key_Escape);
                EXPECT_FALSE(j->close());
                EXPECT_TRUE(j->isVisible());
                FServidor.Abre();
            });
    });

    EXPECT_EQ(BaixaArquivo(FServidor.Url(), destino, false, 600000), DownloadConcluido);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(suporte::LeArquivo(destino) == FServidor.Corpo());
}

TEST_F(JanelaDeDownload, FailureIsShownWithTheAddressAndTheReason) {
    const QString destino = Sandbox::NovaPasta(QStringLiteral("d")) + QStringLiteral("/nenhuma/AT-KTR.EXE");
    QString mensagem;
    QuandoAbrir(QStringLiteral("MessageForm"), [&](QWidget* dialogo) {
        mensagem = Texto(dialogo, "Message");
        EXPECT_EQ(dialogo->windowTitle(), QStringLiteral("Erro"));
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });

    EXPECT_EQ(BaixaArquivo(FServidor.Url(), destino, true, 10000), DownloadFalhou);
    EXPECT_EQ(mensagem, QStringLiteral("Erro ao efetuar download do arquivo %1.\n\n%2")
                            .arg(FServidor.Url(), ErroSistemaCodigo(ENOENT)));
}
