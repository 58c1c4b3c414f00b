// The maker's publication through the real nginx of the system, started by
// the test with the configuration the project ships, each request granted by
// the real renovex-servidor --autorizador: what the wizard asks of the
// maker's site, and every refusal, held at the edge.
#include "e2e/AtualizacaoCompleta.h"
#include "sistemas/TokenAcesso.h"
#include "support/Arquivos.h"
#include "support/CertificadoTeste.h"
#include "support/Curl.h"
#include "support/Nginx.h"
#include "support/Retomada.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using suporte::BuscaComCurl;
using suporte::Nginx;
using suporte::RespostaCurl;
using suporte::Sandbox;
using suporte::ServidorRenovex;

namespace {

const QByteArray Chave = "chave-da-borda";

QString Token(int Dias = 0, int Empresa = 1, const QByteArray& ChaveUsada = Chave) {
    return TokenAcesso(QDate::currentDate().addDays(Dias), Empresa, ChaveUsada);
}

QString Download(const QString& Sistema, const QString& Token) {
    return QStringLiteral("/download.asp?tipo=windows&sistema=%1&app=%2").arg(Sistema, Token);
}

int PortaDe(const QString& Url) {
    return Url.section(QLatin1Char(':'), -1).toInt();
}

// One edge: a publication folder with what must never leave it (a secret
// beside the folder, links to it, hidden files, a FIFO), its authoriser and
// nginx in front. With DllsFora the dlls folder is a link to one elsewhere.
struct Borda {
    QString raiz = Sandbox::NovaPasta(QStringLiteral("borda"));
    QString pasta = raiz + QStringLiteral("/publicacao");
    QByteArray pacote = Aleatorios(600 * 1024 + 7);
    QByteArray dll = Aleatorios(1000);
    QByteArray segredo = "segredo fora da pasta";
    std::unique_ptr<ServidorRenovex> autorizador;
    std::unique_ptr<Nginx> nginx;

    explicit Borda(bool DllsFora = false) {
        const QString fora = raiz + QStringLiteral("/fora");
        suporte::GravaArquivo(fora + QStringLiteral("/segredo.txt"), segredo);
        suporte::GravaArquivo(fora + QStringLiteral("/dlls/7z.dll"), segredo);
        suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacote);
        suporte::GravaArquivo(pasta + QStringLiteral("/versoes.ini"),
                              "[KTR]\r\nVersao=1.2.3.4\r\nDB=57\r\nData=2024-05-17 10:30:05\r\n"
                              "[BQ]\r\nVersao=1.0\r\nDB=1\r\nData=2024-05-17 10:30:05\r\n");
        suporte::GravaArquivo(pasta + QStringLiteral("/.htpasswd"), segredo);
        EXPECT_EQ(::mkfifo(QFile::encodeName(pasta + QStringLiteral("/FILA.EXE")).constData(), 0600), 0);
        EXPECT_TRUE(QFile::link(fora + QStringLiteral("/segredo.txt"), pasta + QStringLiteral("/AT-BQ.EXE")));
        EXPECT_TRUE(
            QFile::link(fora + QStringLiteral("/segredo.txt"), pasta + QStringLiteral("/ligacao.txt")));
        if (DllsFora) {
            EXPECT_TRUE(QFile::link(fora + QStringLiteral("/dlls"), pasta + QStringLiteral("/dlls")));
        } else {
            suporte::GravaArquivo(pasta + QStringLiteral("/dlls/7z.dll"), dll);
            suporte::GravaArquivo(pasta + QStringLiteral("/dlls/.oculto.dll"), segredo);
        }
        autorizador = std::make_unique<ServidorRenovex>(
            QStringList{"--autorizador", "--pasta", pasta, "--chave-acesso", QString::fromLatin1(Chave)});
        nginx = std::make_unique<Nginx>(pasta, PortaDe(autorizador->Url()));
    }

    RespostaCurl Busca(const QString& Caminho, const QStringList& Opcoes = {}) const {
        return BuscaComCurl(nginx->Url() + Caminho, Opcoes);
    }

    static QByteArray Aleatorios(qsizetype Tamanho) {
        QByteArray bytes(Tamanho, Qt::Uninitialized);
        QRandomGenerator gerador(Tamanho);
        for (char& byte : bytes) {
            byte = static_cast<char>(gerador.bounded(256));
        }
        return bytes;
    }
};

} // namespace

// The token rules are today's, by system or by file name: the day's token of
// any company, or the day before's or after's; anything else is 403 with
// nothing more said.
TEST(PublicacaoNginx, TokenRulesAreTodaysAtTheEdge) {
    const Borda borda;
    const QString certo = Token();
    const struct {
        const char* caso;
        QString token; // null: no "app" at all
        bool aceito;
    } casos[] = {
        {"hoje", certo, true},
        {"ontem", Token(-1), true},
        {"amanhã", Token(1), true},
        {"empresa 9999", Token(0, 9999), true},
        {"sem token", QString(), false},
        {"token vazio", QStringLiteral(""), false},
        {"outra chave", Token(0, 1, "outra chave"), false},
        {"anteontem", Token(-2), false},
        {"depois de amanhã", Token(2), false},
        {"maiúsculas", certo.toUpper(), false},
        {"um caractere a mais", certo + QLatin1Char('0'), false},
    };
    for (const auto& caso : casos) {
        for (const QString& caminho : {QStringLiteral("/download.asp?tipo=windows&sistema=KTR"),
                                       QStringLiteral("/arquivos/win32/AT-KTR.EXE")}) {
            SCOPED_TRACE(std::string(caso.caso) + " " + caminho.toStdString());
            const QChar juncao = caminho.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?');
            const RespostaCurl resposta = borda.Busca(
                caso.token.isNull() ? caminho : caminho + juncao + QStringLiteral("app=") + caso.token);
            EXPECT_EQ(resposta.status, caso.aceito ? 200 : 403);
            EXPECT_TRUE(resposta.corpo == (caso.aceito ? borda.pacote : QByteArray()))
                << resposta.corpo.size() << " bytes";
            if (caso.aceito) {
                EXPECT_EQ(resposta.tipo.toStdString(), "application/octet-stream");
            }
        }
    }
}

// With the day's token, only plain names of the folder itself are sent:
// nothing beside it, through a link, hidden, or that is no regular file.
TEST(PublicacaoNginx, NothingOutsideTheFolderIsSent) {
    const Borda borda;
    const QString token = QStringLiteral("?app=") + Token();
    EXPECT_TRUE(borda.Busca(QStringLiteral("/win32/dlls/7z.dll")).corpo == borda.dll);
    const struct {
        QString caminho;
        int status;
    } casos[] = {
        {Download(QStringLiteral("../segredo.txt"), Token()), 404},
        {Download(QStringLiteral("BQ"), Token()), 404}, // AT-BQ.EXE is a link out of the folder
        {QStringLiteral("/arquivos/win32/ligacao.txt") + token, 404},
        {QStringLiteral("/arquivos/win32/../segredo.txt") + token, 404},
        {QStringLiteral("/arquivos/win32/..%2Fsegredo.txt") + token, 404},
        {QStringLiteral("/arquivos/win32/%2e%2e%2f%2e%2e%2ffora%2Fsegredo.txt") + token, 404},
        {QStringLiteral("/arquivos/win32/../../../../segredo.txt") + token, 400},
        {QStringLiteral("/arquivos/win32/dlls%2F7z.dll") + token, 404},
        {QStringLiteral("/arquivos/win32/dlls") + token, 404},
        {QStringLiteral("/arquivos/win32/.htpasswd") + token, 404},
        {QStringLiteral("/arquivos/win32/%2Ehtpasswd") + token, 404},
        {QStringLiteral("/arquivos/win32/FILA.EXE") + token, 404},
        {QStringLiteral("/arquivos/win32/") + token, 404},
        {QStringLiteral("/win32/dlls/.oculto.dll"), 404},
        {QStringLiteral("/win32/dlls/..%2F..%2Ffora%2Fsegredo.txt"), 404},
        {QStringLiteral("/win32/dlls/../AT-KTR.EXE"), 404},
        {QStringLiteral("/_renovex/autorizacao"), 404},
        {QStringLiteral("/versoes.ini"), 404},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caminho.toStdString());
        const RespostaCurl resposta = borda.Busca(caso.caminho);
        EXPECT_EQ(resposta.status, caso.status);
        EXPECT_FALSE(resposta.corpo.contains(borda.segredo));
        EXPECT_FALSE(resposta.corpo.contains(borda.pacote.left(64)));
    }

    // A dlls folder that is a link to another folder publishes nothing.
    const Borda dllsFora(true);
    const RespostaCurl dll = dllsFora.Busca(QStringLiteral("/win32/dlls/7z.dll"));
    EXPECT_EQ(dll.status, 404);
    EXPECT_FALSE(dll.corpo.contains(dllsFora.segredo));
}

// The catalogue is the authoriser's, byte for byte what renovex-servidor
// alone answers for the folder; a cut transfer resumes as from it.
TEST(PublicacaoNginx, CatalogueAndResumingAsTheWizardExpects) {
    const Borda borda;
    ServidorRenovex sozinho({"--pasta", borda.pasta});
    const RespostaCurl catalogo = borda.Busca(QStringLiteral("/versoes.asp"));
    const RespostaCurl esperado = BuscaComCurl(sozinho.Url() + QStringLiteral("/versoes.asp"));
    EXPECT_EQ(catalogo.status, 200);
    EXPECT_EQ(catalogo.tipo, esperado.tipo);
    EXPECT_EQ(catalogo.corpo.toStdString(), esperado.corpo.toStdString());
    EXPECT_TRUE(catalogo.corpo.contains(R"(<Sistema Sigla="KTR" DB="57")"));

    suporte::ConfereRetomada(borda.nginx->Url() + Download(QStringLiteral("KTR"), Token()), borda.pacote,
                             borda.pasta + QStringLiteral("/AT-KTR.EXE"));
}

// Neither nginx nor the authoriser writes the token down, whatever happens
// to the request: served, refused, a link refused, or the authoriser gone,
// which refuses every package rather than letting one through.
TEST(PublicacaoNginx, TheTokenIsNeverLoggedAndNoAuthoriserMeansNoPackage) {
    Borda borda;
    const QString certo = Token();
    const QString errado = Token(0, 1, "outra chave");
    EXPECT_EQ(borda.Busca(Download(QStringLiteral("KTR"), certo)).status, 200);
    EXPECT_EQ(borda.Busca(Download(QStringLiteral("KTR"), errado)).status, 403);
    EXPECT_EQ(borda.Busca(QStringLiteral("/arquivos/win32/ligacao.txt?app=") + certo).status, 404);

    const QString logAutorizador = borda.autorizador->Encerra().log;
    const RespostaCurl semAutorizador = borda.Busca(Download(QStringLiteral("KTR"), certo));
    EXPECT_EQ(semAutorizador.status, 500);
    EXPECT_TRUE(semAutorizador.corpo.isEmpty() || !semAutorizador.corpo.contains(borda.pacote.left(64)));

    const QString logNginx = borda.nginx->Logs();
    EXPECT_TRUE(
        logNginx.contains(QStringLiteral("\"GET /AT-KTR.EXE\" 200 ") + QString::number(borda.pacote.size())))
        << logNginx.toStdString();
    EXPECT_TRUE(logAutorizador.contains(QStringLiteral("app=*** 204"))) << logAutorizador.toStdString();
    for (const QString& token : {certo, errado}) {
        EXPECT_FALSE(logNginx.contains(token)) << logNginx.toStdString();
        EXPECT_FALSE(logAutorizador.contains(token)) << logAutorizador.toStdString();
    }
}

// The site file as shipped (certificate, folder and log paths of the test's
// own) is one nginx accepts, with the snippet and the http part beside it.
TEST(PublicacaoNginx, ShippedSiteFileIsValid) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("site-nginx"));
    const QString configuracao = Nginx::PastaConfiguracao();
    QDir().mkpath(pasta + QStringLiteral("/snippets"));
    QDir().mkpath(pasta + QStringLiteral("/logs"));
    QDir().mkpath(pasta + QStringLiteral("/publicacao"));
    ASSERT_TRUE(QFile::copy(configuracao + QStringLiteral("/renovex-publicacao.conf"),
                            pasta + QStringLiteral("/snippets/renovex-publicacao.conf")));
    const suporte::CertificadoTeste certificado = suporte::GeraCertificado(QStringLiteral("atualizacao"));

    QString site = QString::fromUtf8(suporte::LeArquivo(configuracao + QStringLiteral("/renovex")));
    ASSERT_FALSE(site.isEmpty());
    for (const auto& [instalado, daqui] : {
             std::pair{QStringLiteral("/etc/ssl/certs/renovex.pem"), certificado.Certificado},
             std::pair{QStringLiteral("/etc/ssl/private/renovex.key"), certificado.Chave},
             std::pair{QStringLiteral("/srv/renovex/publicacao"), pasta + QStringLiteral("/publicacao")},
             std::pair{QStringLiteral("/var/log/nginx/"), pasta + QStringLiteral("/logs/")},
         }) {
        ASSERT_TRUE(site.contains(instalado)) << instalado.toStdString();
        site.replace(instalado, daqui);
    }
    suporte::GravaArquivo(pasta + QStringLiteral("/renovex"), site.toUtf8());
    suporte::GravaArquivo(pasta + QStringLiteral("/nginx.conf"),
                          QStringLiteral("pid %1/nginx.pid;\n"
                                         "events {}\n"
                                         "http {\n"
                                         "    client_body_temp_path %1/tmp;\n"
                                         "    proxy_temp_path %1/tmp;\n"
                                         "    include %2/renovex-http.conf;\n"
                                         "    include %1/renovex;\n"
                                         "}\n")
                              .arg(pasta, configuracao)
                              .toUtf8());
    QProcess nginx;
    nginx.start(Nginx::Programa(), {"-t", "-p", pasta + QLatin1Char('/'), "-c",
                                    pasta + QStringLiteral("/nginx.conf"), "-e", "stderr"});
    ASSERT_TRUE(nginx.waitForFinished(60000));
    EXPECT_EQ(nginx.exitCode(), 0) << nginx.readAllStandardError().toStdString();
}

namespace {

class AtualizacaoPorNginx : public suporte::AtualizacaoCompleta {
protected:
    AtualizacaoPorNginx() { publicacao = suporte::Publicacao::Nginx; }
};

} // namespace

// The wizard, unchanged, updates the fifteen systems from the edge: the
// packages and deltas sent by nginx itself, each granted by the authoriser.
TEST_F(AtualizacaoPorNginx, FifteenSystemsUpdatedThroughNginx) {
    suporte::ExecutaNoBanco(banco, Versoes());
    UsaConexao(QStringLiteral("Matriz"));

    Atualiza();

    ConfereInstalacao(QStringLiteral("Matriz"));
    ConfereBanco(banco);
    const QString log = site->Borda()->Logs();
    for (const TOrvSistema sistema : TodosSistemas) {
        if (SistemaIgnorado(sistema)) {
            continue;
        }
        SCOPED_TRACE(PacoteSistema(sistema).toStdString() + "\n" + log.toStdString());
        const QRegularExpression delta(
            QStringLiteral("\"GET /AT-%1-[0-9a-f]{16}-[0-9a-f]{16}\\.delta\" 200 ").arg(Sigla(sistema)));
        const bool pacote = log.contains(QStringLiteral("\"GET /%1\" 200 ").arg(PacoteSistema(sistema)));
        EXPECT_EQ(log.contains(delta), PublicaDelta(sistema));
        EXPECT_EQ(pacote, !PublicaDelta(sistema));
    }
}
