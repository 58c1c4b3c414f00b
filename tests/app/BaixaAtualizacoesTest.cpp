// The download phase against the real renovex-servidor on 127.0.0.1.
#include "app/Assistente.h"
#include "app/EstiloVisual.h"
#include "support/Arquivos.h"
#include "support/Listas.h"
#include "support/ObservaModais.h"
#include "support/ServidorHttp.h"
#include "support/SitePublicado.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>

using suporte::PacotePublicado;
using suporte::SitePublicado;

namespace {

// Texts are compared whole against what the dialogs show; this one is the message shown when the
// automatic mode gives up on a package after six failed attempts.
const QString SeisTentativas = QStringLiteral("Atualização cancelada. Foram efetuadas 6 tentativas de baixar "
                                              "o arquivo sem sucesso. O programa será fechado!");
// The message of the dialog that ends the run once No is answered to the repeat question;
// ManualModeNoEndsTheRun expects it second, after PerguntaKtr.
const QString RespostaNao = QStringLiteral(
    "Atualização cancelada. Erro ao baixar arquivo de atualização. O programa será encerrado!");
// The manual mode's question after a failed transfer of the KTR package: Yes repeats the transfer,
// No leads to RespostaNao.
const QString PerguntaKtr =
    QStringLiteral("Erro ao baixar arquivo AT-KTR.EXE do site. Deseja repetir a operação?");

// Content that is reproducible and not constant, so a package read back can be compared byte for
// byte with what was published; different seeds make packages of equal size differ.
QByteArray Bytes(qsizetype Tamanho, char Semente) {
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    for (qsizetype i = 0; i < Tamanho; ++i) {
        // Byte i is Semente + 7·i cast to char, e.g. Bytes(3, 1) gives 1, 8, 15; the tests compare
        // whole contents, never single values.
        bytes[i] = static_cast<char>(Semente + i * 7);
    }
    return bytes;
}

// Requests of the server's log for the package of a system, with their status.
QStringList PedidosDoPacote(const QString& Log, const QString& Sigla) {
    QStringList pedidos;
    // Captures the status that the server's log writes after the download path of one system, e.g.
    // a line with "app=*** 403 " adds "403"; the asterisks are matched literally and the space
    // after the status must be there.
    const QRegularExpression linha(
        QStringLiteral("GET /download\\.asp\\?tipo=windows&sistema=%1&app=\\*\\*\\* ([0-9]+) ").arg(Sigla));
    // globalMatch walks the matches in order, so the list keeps the order of the requests with one
    // entry per attempt; an empty list means the package was never requested.
    for (auto achado = linha.globalMatch(Log); achado.hasNext();) {
        pedidos << achado.next().captured(1);
    }
    return pedidos;
}

// Fixture for the download page: gauge lookup, the path where a package lands, and a way to stop
// between reading the catalogue and starting the transfers.
class Downloads : public suporte::Assistente {
protected:
    QProgressBar* Gauge(const QString& Nome) const { return Parte<QProgressBar>(Nome); }
    QString Baixado(TOrvSistema Sistema) const {
        // The run's temporary folder and the system's package name are joined directly, with no
        // separator added here.
        return janela->Execucao().PastaTemp + PacoteSistema(Sistema);
    }
    // "&Avançar" in two steps, so a test can change the site between the
    // catalogue and the downloads.
    void LeCatalogo() {
        // Installed systems are checked before the catalogue is fetched; the assert stops the test
        // at once if either step cancelled the run.
        janela->VerificaSistemas();
        janela->BuscaCatalogo();
        ASSERT_FALSE(janela->Cancelou());
    }
    int EntraEmDownloads() {
        // Shows the download page inside the event loop, so its transfers and any modal dialog are
        // served; the result has the same meaning as Avanca's.
        return suporte::RodaNoLaco([this] { janela->MostraPagina(TFormRenovexMain::PaginaDownloads); });
    }
};

} // namespace

// 1.000 + 2.000 + 3.000 bytes: the overall gauge ends at 6000 of 6000, every
// package lies whole in the work folder, one "Pendente" row per package.
TEST_F(Downloads, EveryPackageArrivesAndIsListedForInstallation) {
    // Three systems whose packages differ in size and seed, so a mix-up between them would show in
    // sizes and contents.
    Instala({TOrvSistema::KTR, TOrvSistema::BQ, TOrvSistema::DW});
    const std::vector<PacotePublicado> pacotes = {{TOrvSistema::KTR, Bytes(1000, 1)},
                                                  {TOrvSistema::BQ, Bytes(2000, 2)},
                                                  {TOrvSistema::DW, Bytes(3000, 3)}};
    SitePublicado site(pacotes);
    Cria();
    // Records every modal window from here on; the empty title list below proves that none was
    // shown.
    const suporte::ObservaModais modais;
    // LacoNaoEncerrado: the wizard stopped on the next page waiting for a click; the run did not
    // end.
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(modais.Titulos(), QStringList());
    // The overall gauge counts bytes across all packages, 1000 + 2000 + 3000 = 6000, while
    // GaugeDownload is the percentage of the current package and so ends at 100.
    EXPECT_EQ(Gauge(QStringLiteral("GaugeGeral"))->maximum(), 6000);
    EXPECT_EQ(Gauge(QStringLiteral("GaugeGeral"))->value(), 6000);
    EXPECT_EQ(Gauge(QStringLiteral("GaugeDownload"))->value(), 100);
    EXPECT_EQ(janela->Execucao().Baixado, 6000);
    for (const PacotePublicado& pacote : pacotes) {
        EXPECT_TRUE(suporte::LeArquivo(Baixado(pacote.sistema)) == pacote.bytes)
            << Sigla(pacote.sistema).toStdString();
    }
    const QString base = janela->Execucao().PastaBase;
    // Rows follow the order in which the systems were installed; every column is compared, hidden
    // ones included.
    EXPECT_EQ(
        Linhas(QStringLiteral("ListInstala")),
        (QStringList{
            QStringLiteral("1 | KTR - Sistema KTR | 0 | %1/KTR | Pendente | AT-KTR.EXE | KTR").arg(Base),
            QStringLiteral("2 | BQ - Sistema BQ | 0 | %1/BQ | Pendente | AT-BQ.EXE | BQ").arg(Base),
            QStringLiteral("3 | DW - Sistema DW | 0 | %1/DW | Pendente | AT-DW.EXE | DW").arg(Base)}));
    // Once the phase is over, the label still names the last package downloaded.
    EXPECT_EQ(Parte<QLabel>(QStringLiteral("LabelBaixando"))->text(),
              QStringLiteral("Atualização: AT-DW.EXE"));
    EXPECT_TRUE(Parte<QPushButton>(QStringLiteral("ButtonAvancar2"))->isEnabled());
    // isVisibleTo checks the button relative to the window, so the result does not depend on
    // whether the window itself is on screen.
    EXPECT_FALSE(Parte<QPushButton>(QStringLiteral("ButtonCancelar"))->isVisibleTo(janela.get()));
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
    const QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("Peparado para baixar arquivos")));
    // One "Baixando" line per package, each found anywhere in the log.
    for (const char* linha : {"[KTR] Baixando arquivo AT-KTR.EXE", "[BQ] Baixando arquivo AT-BQ.EXE",
                              "[DW] Baixando arquivo AT-DW.EXE"}) {
        EXPECT_TRUE(log.contains(QString::fromLatin1(linha))) << linha;
    }
}

TEST_F(Downloads, AutomaticModePressesInstalarItself) {
    Instala({TOrvSistema::KTR});
    SitePublicado site({{TOrvSistema::KTR, Bytes(1000, 1)}});
    // Automatic mode: with the checkbox set before the verification, the wizard goes past the
    // download page on its own.
    Cria(true);
    // The bytes published here are no update package: the installation that
    // "&Instalar" started on its own says so, naming the package, and that is
    // the only window the run shows.
    QString titulo;
    QString mensagem;
    // Armed before Avanca because the dialog opens inside its event loop; title and text are kept
    // for the checks below.
    suporte::LeEClicaNoModal(QStringLiteral("OK"), titulo, mensagem);
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);
    EXPECT_EQ(titulo, QStringLiteral("Erro"));
    EXPECT_TRUE(mensagem.contains(QStringLiteral("AT-KTR.EXE"))) << mensagem.toStdString();
    // The package still has its row, so the error came from the installation after a complete
    // download.
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")).size(), 1);
    EXPECT_EQ(Pagina(), QStringLiteral("Atualização"));
}

// A server that refuses every time: exactly six attempts, then the run ends.
TEST_F(Downloads, AutomaticModeGivesUpAfterSixAttempts) {
    // Two systems, so the test also shows that after giving up on KTR the wizard never requests
    // BQ.
    Instala({TOrvSistema::KTR, TOrvSistema::BQ});
    // With this second argument the test expects every package request to be answered 403.
    SitePublicado site({{TOrvSistema::KTR, Bytes(1000, 1)}, {TOrvSistema::BQ, Bytes(1000, 2)}},
                       "outra chave");
    Cria(true);
    // The answer is registered before the run starts; the returned string is filled in when the
    // dialog shows.
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, SeisTentativas);
    EXPECT_TRUE(janela->Cancelou());
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")), QStringList());
    const QString log = site.Encerra().log;
    // Six 403 entries: exactly six attempts, no seventh.
    EXPECT_EQ(PedidosDoPacote(log, QStringLiteral("KTR")), QStringList(6, QStringLiteral("403")))
        << log.toStdString();
    EXPECT_EQ(PedidosDoPacote(log, QStringLiteral("BQ")), QStringList());
    // Each attempt writes its own Baixando line, matching the six requests in the server's log.
    EXPECT_EQ(Log().filter(QStringLiteral("[KTR] Baixando arquivo AT-KTR.EXE")).size(), 6);
}

// Manual mode: the first transfer fails, Yes repeats it and it succeeds.
TEST_F(Downloads, ManualModeRepeatsOnYes) {
    Instala({TOrvSistema::KTR});
    const QByteArray pacote = Bytes(1000, 1);
    SitePublicado site({{TOrvSistema::KTR, pacote}});
    Cria();
    QString pergunta;
    // The handler runs while the question is on screen, before the repeat: it publishes the
    // package again and then presses Yes, so the second transfer finds the file.
    suporte::RespondeModal([&](QWidget* dialogo) {
        pergunta = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
        suporte::GravaArquivo(site.Arquivo(TOrvSistema::KTR), pacote); // published again
        suporte::Clica(dialogo, QStringLiteral("Yes"));
    });
    // The catalogue is read before the file is removed, so KTR is still listed while its first
    // transfer fails.
    LeCatalogo();
    // Gone once the catalogue is read: the first transfer finds nothing.
    ASSERT_TRUE(QFile::remove(site.Arquivo(TOrvSistema::KTR)));
    EXPECT_EQ(EntraEmDownloads(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(pergunta, PerguntaKtr);
    EXPECT_TRUE(Log().contains(QStringLiteral("[KTR] Repetindo download de AT-KTR.EXE")));
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")).size(), 1);
    EXPECT_TRUE(suporte::LeArquivo(Baixado(TOrvSistema::KTR)) == pacote);
    EXPECT_FALSE(janela->Cancelou());
}

TEST_F(Downloads, ManualModeNoEndsTheRun) {
    Instala({TOrvSistema::KTR});
    // Every request is refused with 403, so the question comes up after the first attempt.
    SitePublicado site({{TOrvSistema::KTR, Bytes(1000, 1)}}, "outra chave");
    Cria();
    QStringList mensagens;
    suporte::RespondeModal([&](QWidget* pergunta) {
        mensagens << pergunta->findChild<QLabel*>(QStringLiteral("Message"))->text();
        // The error dialog opens only after No is clicked, so its responder is armed inside the
        // question's handler, before the click.
        suporte::RespondeModal([&](QWidget* erro) {
            mensagens << erro->findChild<QLabel*>(QStringLiteral("Message"))->text();
            suporte::Clica(erro, QStringLiteral("OK"));
        });
        suporte::Clica(pergunta, QStringLiteral("No"));
    });
    EXPECT_EQ(Avanca(), 0);
    // The order proves the question came first and the closing message second.
    EXPECT_EQ(mensagens, (QStringList{PerguntaKtr, RespostaNao}));
    EXPECT_TRUE(janela->Cancelou());
    EXPECT_TRUE(Log().contains(RespostaNao));
    // A refused package is a failed transfer whose log line names the status.
    EXPECT_EQ(
        Log().filter(QStringLiteral("[KTR] Falha ao baixar AT-KTR.EXE: ")),
        QStringList{QStringLiteral(
            "[KTR] Falha ao baixar AT-KTR.EXE: O servidor respondeu com o status HTTP 403 (Forbidden).")});
    // The failed transfer leaves no partial file in the work folder.
    EXPECT_FALSE(QFile::exists(Baixado(TOrvSistema::KTR)));
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")), QStringList());
}

// The question closed without an answer leaves that package out; the phase
// goes on with the next one.
TEST_F(Downloads, QuestionClosedLeavesThePackageOut) {
    Instala({TOrvSistema::KTR, TOrvSistema::BQ});
    SitePublicado site({{TOrvSistema::KTR, Bytes(1000, 1)}, {TOrvSistema::BQ, Bytes(2000, 2)}});
    Cria();
    LeCatalogo();
    ASSERT_TRUE(QFile::remove(site.Arquivo(TOrvSistema::KTR)));
    // Closing the question is neither Yes nor No: the KTR package is dropped and the phase goes on
    // with BQ.
    suporte::RespondeModal([](QWidget* pergunta) { pergunta->close(); });
    EXPECT_EQ(EntraEmDownloads(), suporte::LacoNaoEncerrado);
    EXPECT_FALSE(janela->Cancelou());
    const QStringList linhas = Linhas(QStringLiteral("ListInstala"));
    ASSERT_EQ(linhas.size(), 1);
    // BQ becomes row 1, since the rows are numbered by their position in the install list.
    EXPECT_TRUE(linhas[0].startsWith(QStringLiteral("1 | BQ - Sistema BQ"))) << linhas[0].toStdString();
    EXPECT_TRUE(Parte<QPushButton>(QStringLiteral("ButtonAvancar2"))->isEnabled());
}

// A package whose bytes differ from the published digest never stays in the
// work folder: every attempt fails and says why.
TEST_F(Downloads, DigestMismatchIsAFailedTransfer) {
    Instala({TOrvSistema::KTR});
    // A well-formed SHA-256 hex digest of other content, so the published digest is valid yet
    // never matches the package.
    const QString outro =
        QString::fromLatin1(QCryptographicHash::hash("outro", QCryptographicHash::Sha256).toHex());
    PacotePublicado ktr(TOrvSistema::KTR, Bytes(1000, 1));
    // Only the published digest changes; the bytes served are still Bytes(1000, 1).
    ktr.sha256 = outro;
    SitePublicado site({ktr});
    Cria(true);
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, SeisTentativas);
    // The catalogue's digest reached the system's entry unchanged.
    EXPECT_EQ(janela->Execucao().ListaSistemas.front()->Sha256, outro);
    const QStringList falhas = Log().filter(QStringLiteral("resumo SHA-256 diferente do publicado"));
    EXPECT_EQ(falhas.size(), 6);
    EXPECT_TRUE(falhas.value(0).startsWith(QStringLiteral("[KTR] Falha ao baixar AT-KTR.EXE: ")))
        << falhas.value(0).toStdString();
    EXPECT_FALSE(QFile::exists(Baixado(TOrvSistema::KTR)));
    // Every request was answered 200, so each failure comes from the wizard's check after
    // receiving the bytes.
    EXPECT_EQ(PedidosDoPacote(site.Encerra().log, QStringLiteral("KTR")),
              QStringList(6, QStringLiteral("200")));
}

TEST_F(Downloads, NoSystemFound) {
    // An empty site, and no system is installed in this test.
    SitePublicado site({});
    Cria();
    QStringList mensagens;
    // The discovery asks for the base folder first.
    suporte::RespondeModal([&](QWidget* pasta) {
        suporte::RespondeModal([&](QWidget* erro) {
            mensagens << erro->findChild<QLabel*>(QStringLiteral("Message"))->text();
            suporte::Clica(erro, QStringLiteral("OK"));
        });
        // Points the search at Base, which SetUp created empty, so no system is found.
        pasta->findChild<QLineEdit*>(QStringLiteral("EditPasta"))->setText(Base);
        suporte::Clica(pasta, QStringLiteral("O&k"));
    });
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(mensagens, QStringList{QStringLiteral("Não foi identificado nenhum sistema instalado!")});
    EXPECT_TRUE(janela->Cancelou());
}

// Page 2 while the second of two packages is halfway: the overall gauge shows
// the first package plus the bytes received of the second.
TEST_F(Downloads, ScreenDuringATransfer) {
    Instala({TOrvSistema::KTR, TOrvSistema::BQ});
    std::mutex trava;
    std::condition_variable liberado;
    // Guarded by trava: it holds the BQ transfer halfway until the screen has been checked.
    bool segueBq = false;
    suporte::ServidorHttp servidor;
    // Two catalogue entries whose sizes, 1000 and 2000, match the bodies served below; they carry
    // no digest.
    servidor.Rotas().Get("/versoes.asp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"(<Sistema Sigla="KTR" DB="0" Data="2024-05-17 10:30:05" Tamanho="1000" Versao="1">)"
                        R"(<Sistema Sigla="BQ" DB="0" Data="2024-05-17 10:31:00" Tamanho="2000" Versao="1">)",
                        "text/html");
    });
    servidor.Rotas().Get("/download.asp", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("sistema") == "KTR") {
            res.set_content(std::string(1000, 'k'), "application/octet-stream");
            return;
        }
        // The provider is called with the offset reached. The call at 0 sends bytes 0 to 999; the
        // call at 1000 waits until libera sets segueBq, so the wizard sees exactly half of BQ.
        res.set_content_provider(2000, "application/octet-stream",
                                 [&](size_t inicio, size_t, httplib::DataSink& sink) {
                                     if (inicio >= 1000) {
                                         std::unique_lock<std::mutex> espera(trava);
                                         liberado.wait(espera, [&] { return segueBq; });
                                     }
                                     // Each call writes 1000 bytes, and two calls make the
                                     // declared 2000.
                                     return sink.write(std::string(1000, 'b').data(), 1000);
                                 });
    });
    // However the test ends, the server's worker is let go before the server ends.
    const auto libera = [&] {
        {
            const std::lock_guard<std::mutex> guarda(trava);
            segueBq = true;
        }
        liberado.notify_all();
    };
    // Calls libera when the test leaves this scope, even after a failed assertion, so the blocked
    // server thread can finish. It is declared after servidor, so it runs before servidor's
    // destructor.
    const std::unique_ptr<void, std::function<void(void*)>> aoFim(&trava, [&](void*) { libera(); });
    // The wizard reaches this server through the Servidor value written here.
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Servidor"),
                    plataforma::ValorRegistro::Texto(servidor.Url(QString())));
    // The visual style is applied before the window is built, so the screenshot and the check for
    // cut-off text use it.
    AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    Cria();

    int geral = -1;
    int atual = -1;
    QTimer vigia;
    // Polls every 20 ms inside the loop that Avanca runs, and acts only once the overall gauge
    // reaches 2000, which is KTR's 1000 bytes plus BQ's first 1000.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (Gauge(QStringLiteral("GaugeGeral"))->value() < 2000) {
            return;
        }
        vigia.stop();
        geral = Gauge(QStringLiteral("GaugeGeral"))->value();
        atual = Gauge(QStringLiteral("GaugeDownload"))->value();
        EXPECT_TRUE(janela->grab().save(suporte::Sandbox::PastaTelas() +
                                        QStringLiteral("/TFormRenovexMain-2-baixando.png")));
        // "#", "Arquivo/Download", "Tamanho", "Data/Hora" and "Versão" whole.
        EXPECT_EQ(
            suporte::TextosCortados(*Parte<QTreeWidget>(QStringLiteral("ListDownloads")), {0, 2, 3, 4, 5}),
            QStringList());
        // BQ is released only after the gauges are read, so the values recorded are the halfway
        // ones.
        libera();
    });
    vigia.start(20);
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    // 2000 of 3000 overall; BQ at 1000 of 2000 bytes shows as 50 per cent.
    EXPECT_EQ(geral, 2000);
    EXPECT_EQ(atual, 50);
    // Once BQ is released, the gauge ends at 1000 + 2000 = 3000.
    EXPECT_EQ(Gauge(QStringLiteral("GaugeGeral"))->value(), 3000);
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")).size(), 2);
}

// A transfer cut off halfway is continued by the next attempt from the bytes
// already on disk, and the package that results is the published one.
TEST_F(Downloads, CutTransferResumes) {
    Instala({TOrvSistema::KTR});
    // A 1048576-byte package, cut at 524288 bytes.
    const QByteArray pacote = Bytes(1024 * 1024, 5);
    const qint64 metade = pacote.size() / 2;
    std::mutex trava;
    std::vector<std::string> faixas; // the Range of every package request
    suporte::ServidorHttp servidor;
    // The catalogue publishes the whole package's size and digest, so the resumed file is checked
    // against both.
    const std::string catalogo =
        R"(<Sistema Sigla="KTR" DB="0" Data="2024-05-17 10:30:05" Tamanho="1048576" Versao="1" Sha256=")" +
        QCryptographicHash::hash(pacote, QCryptographicHash::Sha256).toHex().toStdString() + "\">";
    servidor.Rotas().Get("/versoes.asp", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(catalogo, "text/html");
    });
    servidor.Rotas().Get("/download.asp", [&](const httplib::Request& req, httplib::Response& res) {
        // Sent on every answer, so the client may ask for a range.
        res.set_header("Accept-Ranges", "bytes");
        res.set_header("ETag", "\"v1\"");
        const std::lock_guard<std::mutex> guarda(trava);
        // Recorded under the lock because the server answers on its own threads; when the header
        // is absent, httplib returns an empty string.
        faixas.push_back(req.get_header_value("Range"));
        // From the second request on, the whole body is handed over.
        if (faixas.size() > 1) {
            res.set_content(pacote.toStdString(), "application/octet-stream"); // the library serves the range
            return;
        }
        // The first answer breaks off after half the package.
        res.set_content_provider(static_cast<size_t>(pacote.size()), "application/octet-stream",
                                 [&pacote, metade](size_t inicio, size_t, httplib::DataSink& sink) {
                                     // After the first half has been sent, the next call returns
                                     // false, which breaks the response off at 524288 bytes.
                                     if (static_cast<qint64>(inicio) >= metade) {
                                         return false;
                                     }
                                     return sink.write(pacote.constData(), static_cast<size_t>(metade));
                                 });
    });
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Servidor"),
                    plataforma::ValorRegistro::Texto(servidor.Url(QString())));
    Cria(true);
    suporte::ClicaNoModal(QStringLiteral("OK")); // the installation's word on bytes that are no package
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    // The first request carries no Range; the second asks from the half onward, "bytes=524288-".
    EXPECT_EQ(faixas, (std::vector<std::string>{"", "bytes=" + std::to_string(metade) + "-"}));
    EXPECT_TRUE(suporte::LeArquivo(Baixado(TOrvSistema::KTR)) == pacote);
    // Only the cut attempt is logged as a failure.
    EXPECT_EQ(Log().filter(QStringLiteral("[KTR] Falha ao baixar AT-KTR.EXE")).size(), 1);
    EXPECT_EQ(Linhas(QStringLiteral("ListInstala")).size(), 1);
    // The counter holds the whole package, 1048576 bytes: bytes resumed from disk are not counted
    // twice.
    EXPECT_EQ(janela->Execucao().Baixado, pacote.size());
    EXPECT_EQ(Gauge(QStringLiteral("GaugeGeral"))->value(), pacote.size());
}

// A package is never stored past the size the catalogue published for it:
// every attempt fails at once, says why, and leaves nothing in the work folder.
TEST_F(Downloads, APackagePastItsPublishedSizeIsAFailedTransfer) {
    Instala({TOrvSistema::KTR});
    suporte::ServidorHttp servidor;
    servidor.Rotas().Get("/versoes.asp", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            R"(<Sistema Sigla="KTR" DB="0" Data="2024-05-17 10:30:05" Tamanho="1000" Versao="1">)",
            "text/html");
    });
    servidor.Rotas().Get("/download.asp", [](const httplib::Request&, httplib::Response& res) {
        // A 256 KiB body against the 1000 bytes that the catalogue published.
        res.set_content(std::string(256 * 1024, 'x'), "application/octet-stream");
    });
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Servidor"),
                    plataforma::ValorRegistro::Texto(servidor.Url(QString())));
    Cria(true);
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, SeisTentativas);
    // The expected cause names the host, the port of this server and the published size.
    const QString causa =
        QStringLiteral("[KTR] Falha ao baixar AT-KTR.EXE: Resposta de 127.0.0.1, porta %1 maior que o "
                       "esperado: mais de 1000 bytes.")
            .arg(servidor.Porta());
    // Six identical lines: every attempt fails the same way.
    EXPECT_EQ(Log().filter(QStringLiteral("[KTR] Falha ao baixar")), QStringList(6, causa));
    EXPECT_FALSE(QFile::exists(Baixado(TOrvSistema::KTR)));
}
