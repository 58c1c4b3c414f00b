/*
 * Runs the renovex-servidor program end to end. Each test builds a fresh PastaPublicada folder,
 * starts ServidorRenovex on it with a command line, and fetches URLs with curl or openssl. It then
 * checks the status, body, headers and the log returned by Encerra. Downloads need a day token
 * from Token, built from a date, a company number and the access key; the catalogue at
 * /versoes.asp needs none. The expected catalogue, sizes and digests are all derived from the
 * folder's fixed contents, so changing the folder means changing those expectations.
 */
#include "sistemas/TokenAcesso.h"
#include "support/Arquivos.h"
#include "support/CertificadoTeste.h"
#include "support/Curl.h"
#include "support/Retomada.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using suporte::BuscaComCurl;
using suporte::EncerramentoServidor;
using suporte::RespostaCurl;
using suporte::Sandbox;
using suporte::ServidorRenovex;

namespace {

// Key given to the server with --chave-acesso and used by Token by default; a token built with any
// other key must be refused.
const QByteArray kChave = "chave-do-fabricante";

// Seeding the generator makes the bytes the same on every run, so expected digests and sizes are
// reproducible. Different seeds (1 to 4) keep the files distinct; bounded(256) yields each value
// in 0..255.
QByteArray BytesAleatorios(qsizetype tamanho, quint32 semente) {
    QRandomGenerator gerador(semente);
    // Left uninitialised because the loop below overwrites every byte.
    QByteArray bytes(tamanho, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = static_cast<char>(gerador.bounded(256));
    }
    return bytes;
}

// Lower-case hex digest, the form the catalogue must publish (DigestFromVersoesIniWhenGiven relies
// on that case).
QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Defaults give today's valid token for company 1; tests change one argument at a time to get a
// token the server must accept or refuse.
QString Token(QDate dia = QDate::currentDate(), int empresa = 1, const QByteArray& chave = kChave) {
    return TokenAcesso(dia, empresa, chave);
}

// The maker's folder: packages, versoes.ini, the libraries in dlls/, and a
// file beside the folder that must never be served.
struct PastaPublicada {
    // Published folder. segredo.txt lives in its parent, so a single ".." escaping this folder
    // would reach it.
    QString pasta;
    // 3*1024*1024+17 = 3145745 bytes, the Tamanho the catalogue must report and the byte count in
    // the log line; the extra 17 keeps it off a whole number of KiB.
    QByteArray pacoteKtr = BytesAleatorios(3 * 1024 * 1024 + 17, 1); // several blocks
    QByteArray pacoteZmtq = BytesAleatorios(4096, 2);
    QByteArray dll = BytesAleatorios(1000, 3);
    // Content of every file that must never be served, so a leak shows up as this text in a body.
    QByteArray segredo = "segredo fora da pasta";

    PastaPublicada() {
        // raiz holds both segredo.txt and publicados; only publicados is handed to --pasta.
        const QString raiz = Sandbox::NovaPasta(QStringLiteral("site"));
        pasta = raiz + QStringLiteral("/publicados");
        QDir().mkpath(pasta + QStringLiteral("/dlls"));
        suporte::GravaArquivo(raiz + QStringLiteral("/segredo.txt"), segredo);
        suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), pacoteKtr);
        suporte::GravaArquivo(pasta + QStringLiteral("/ORVZMTQ.EXE"), pacoteZmtq);
        suporte::GravaArquivo(pasta + QStringLiteral("/dlls/7z.dll"), dll);
        // Hidden files a maker's tools leave behind, and a FIFO whose opening
        // would wait for a writer for ever.
        suporte::GravaArquivo(pasta + QStringLiteral("/.htpasswd"), segredo);
        suporte::GravaArquivo(pasta + QStringLiteral("/dlls/.oculto.dll"), segredo);
        // The FIFO is 0600. A failed mkfifo is reported but the folder is still built, so the
        // other tests keep running.
        EXPECT_EQ(::mkfifo(QFile::encodeName(pasta + QStringLiteral("/FILA.EXE")).constData(), 0600), 0);
        // Packages whose entry the updater could not read stay out of the catalogue.
        for (const char* pacote : {"AT-BQ.EXE", "AT-DW.EXE", "AT-GX.EXE", "AT-HZ.EXE"}) {
            suporte::GravaArquivo(pasta + QLatin1Char('/') + QLatin1String(pacote), "pacote");
        }
        // CRLF lines. KTR's Tamanho=1 is deliberately wrong: the catalogue must report the file's
        // real size, 3145745. [JVM] has no package until a test writes AT-JVM.EXE.
        suporte::GravaArquivo(pasta + QStringLiteral("/versoes.ini"), "[KTR]\r\n"
                                                                      "Versao=1.2.3.4\r\n"
                                                                      "DB=57\r\n"
                                                                      "Data=2024-05-17 10:30:05\r\n"
                                                                      "Tamanho=1\r\n"
                                                                      "[zmtq]\r\n"
                                                                      "Versao=2024.1 beta\r\n"
                                                                      "DB=12\r\n"
                                                                      "Data=2023-12-31 23:59:59\r\n"
                                                                      "[DW]\r\n"
                                                                      "Versao=1.0\r\n"
                                                                      "DB=3\r\n"
                                                                      "Data=2024-02-30 10:00:00\r\n"
                                                                      "[GX]\r\n"
                                                                      "Versao=1.0\r\n"
                                                                      "DB=três\r\n"
                                                                      "Data=2024-02-01 10:00:00\r\n"
                                                                      "[HZ]\r\n"
                                                                      "Versao=1.0\" DB=\"99\r\n"
                                                                      "DB=3\r\n"
                                                                      "Data=2024-02-01 10:00:00\r\n"
                                                                      "[JVM]\r\n"
                                                                      "Versao=9.9\r\n"
                                                                      "DB=9\r\n"
                                                                      "Data=2024-02-01 10:00:00\r\n");
    }
};

// The two-argument arg substitutes %1 and %2 in one pass, so text in sistema that looks like a
// placeholder is not substituted again.
QString Download(const QString& sistema, const QString& token) {
    return QStringLiteral("/download.asp?tipo=windows&sistema=%1&app=%2").arg(sistema, token);
}

} // namespace

// Only KTR and Zmtq have both a package and a valid section. JVM has no file yet, and BQ, DW, GX
// and HZ are left out with a logged reason. Attributes come in a fixed order: Sigla, DB, Data,
// Tamanho, Versao, Sha256.
TEST(RenovexServidor, CatalogueHoldsOneTagPerPublishedPackageWithItsIniValuesAndSize) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});

    const RespostaCurl catalogo = BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp"));
    EXPECT_EQ(catalogo.status, 200);
    EXPECT_EQ(catalogo.tipo.toStdString(), "text/html; charset=UTF-8");
    EXPECT_EQ(catalogo.corpo.toStdString(),
              "<html><body>\n"
              "<Sistema Sigla=\"KTR\" DB=\"57\" Data=\"2024-05-17 10:30:05\" Tamanho=\"3145745\" "
              "Versao=\"1.2.3.4\" Sha256=\"" +
                  Sha256(site.pacoteKtr).toStdString() +
                  "\">\n"
                  "<Sistema Sigla=\"Zmtq\" DB=\"12\" Data=\"2023-12-31 23:59:59\" Tamanho=\"4096\" "
                  "Versao=\"2024.1 beta\" Sha256=\"" +
                  Sha256(site.pacoteZmtq).toStdString() +
                  "\">\n"
                  "</body></html>\n");

    // A package published while the server runs is in the next catalogue.
    suporte::GravaArquivo(site.pasta + QStringLiteral("/AT-JVM.EXE"), "novo");
    // The catalogue is rebuilt per request. The new 4-byte file "novo" appears with Tamanho="4"
    // and its own digest, with no restart.
    EXPECT_TRUE(BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp"))
                    .corpo.contains(R"(<Sistema Sigla="JVM" DB="9" Data="2024-02-01 10:00:00" Tamanho="4" )"
                                    R"(Versao="9.9" Sha256=")" +
                                    Sha256("novo").toLatin1() + "\">"));

    // Encerra stops the server and returns its log, so the exclusion reasons are checked only
    // after shutdown.
    const QString log = servidor.Encerra().log;
    for (const char* motivo :
         {"AT-BQ.EXE fora do catálogo: sem a seção [BQ] em versoes.ini",
          "AT-DW.EXE fora do catálogo: [DW] Data inválida", "AT-GX.EXE fora do catálogo: [GX] DB inválido",
          "AT-HZ.EXE fora do catálogo: [HZ] Versao inválida"}) {
        // On failure, prints the missing reason and the whole log.
        EXPECT_TRUE(log.contains(QString::fromUtf8(motivo))) << motivo << "\n" << log.toStdString();
    }
}

// Any company number from 0 to 9999 and a date one day either side of today must all be accepted;
// 10000 is refused in the next test.
TEST(RenovexServidor, PackageIsSentWholeForTheDayTokenOfAnyCompany) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    const struct {
        const char* sistema;
        int empresa;
        QByteArray pacote;
    } casos[] = {
        {"KTR", 1, site.pacoteKtr},
        {"KTR", 0, site.pacoteKtr},
        {"KTR", 9999, site.pacoteKtr},
        {"Zmtq", 42, site.pacoteZmtq},
    };
    // A workstation near midnight or in another time zone asks with the token
    // of the day before or after the server's.
    for (const int dias : {-1, 0, 1}) {
        for (const auto& caso : casos) {
            SCOPED_TRACE(std::string(caso.sistema) + " " + std::to_string(caso.empresa) + " " +
                         std::to_string(dias));
            const RespostaCurl resposta =
                BuscaComCurl(servidor.Url() +
                             Download(caso.sistema, Token(QDate::currentDate().addDays(dias), caso.empresa)));
            EXPECT_EQ(resposta.status, 200);
            EXPECT_EQ(resposta.tipo.toStdString(), "application/octet-stream");
            // Compares whole bodies, but reports only the size so a mismatch does not dump 3 MiB.
            EXPECT_TRUE(resposta.corpo == caso.pacote) << resposta.corpo.size() << " bytes";
        }
    }
}

// Every refusal is a 403 with an empty body. "sistema desconhecido" with a bad token also gives
// 403, so the token is checked before the system is looked up; with a good token it gives 404.
TEST(RenovexServidor, PackageIsRefusedWithoutTheDayToken) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    const QString certo = Token();
    const struct {
        const char* caso;
        QString caminho;
    } casos[] = {
        {"sem app", QStringLiteral("/download.asp?tipo=windows&sistema=KTR")},
        {"app vazio", Download("KTR", {})},
        {"outra chave", Download("KTR", Token(QDate::currentDate(), 1, "outra chave"))},
        {"anteontem", Download("KTR", Token(QDate::currentDate().addDays(-2)))},
        {"depois de amanhã", Download("KTR", Token(QDate::currentDate().addDays(2)))},
        {"empresa 10000", Download("KTR", Token(QDate::currentDate(), 10000))},
        {"maiúsculas", Download("KTR", certo.toUpper())},
        {"um caractere a mais", Download("KTR", certo + QLatin1Char('0'))},
        {"um caractere a menos", Download("KTR", certo.chopped(1))},
        {"sistema desconhecido", Download("XYZ", QStringLiteral("x"))},
        {"arquivo sem token", QStringLiteral("/arquivos/win32/AT-KTR.EXE")},
        {"arquivo com token de outra chave",
         QStringLiteral("/arquivos/win32/AT-KTR.EXE?app=") + Token(QDate::currentDate(), 1, "outra chave")},
        {"arquivo com o token fora do lugar", QStringLiteral("/arquivos/win32/AT-KTR.EXE&app=") + certo},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const RespostaCurl resposta = BuscaComCurl(servidor.Url() + caso.caminho);
        EXPECT_EQ(resposta.status, 403);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }
}

// Without --chave-acesso no token is accepted, not even one built from an empty key; the catalogue
// is still served.
TEST(RenovexServidor, WithoutAnAccessKeyNoPackageIsSent) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta});
    for (const QByteArray& chave : {kChave, QByteArray()}) {
        const RespostaCurl resposta =
            BuscaComCurl(servidor.Url() + Download("KTR", Token(QDate::currentDate(), 1, chave)));
        EXPECT_EQ(resposta.status, 403);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }
    EXPECT_EQ(BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp")).status, 200);
}

// A valid token does not turn a missing package into a 403. Lower-case "ktr", an unknown system, a
// path escape, tipo=linux and a missing sistema all give 404 with no body.
TEST(RenovexServidor, RightTokenForAPackageThatIsNotPublishedGives404) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    const QString token = Token();
    for (const QString& caminho : {
             Download("ktr", token), // acronyms keep their case
             Download("NQT", token), // a system without a package in the folder
             Download("XYZ", token), // no system of the maker
             Download("../segredo.txt", token),
             QStringLiteral("/download.asp?tipo=linux&sistema=KTR&app=") + token,
             QStringLiteral("/download.asp?tipo=windows&app=") + token,
         }) {
        SCOPED_TRACE(caminho.toStdString());
        const RespostaCurl resposta = BuscaComCurl(servidor.Url() + caminho);
        EXPECT_EQ(resposta.status, 404);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }
}

// Two routes are tested: /arquivos/win32/NAME needs the token, and /win32/dlls/NAME needs none.
TEST(RenovexServidor, PublishedFilesAreServedByTheirPlainNameOnly) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    const QString comToken = QStringLiteral("?app=") + Token();

    const RespostaCurl pacote =
        BuscaComCurl(servidor.Url() + QStringLiteral("/arquivos/win32/ORVZMTQ.EXE") + comToken);
    EXPECT_EQ(pacote.status, 200);
    EXPECT_TRUE(pacote.corpo == site.pacoteZmtq);
    const RespostaCurl dll = BuscaComCurl(servidor.Url() + QStringLiteral("/win32/dlls/7z.dll"));
    EXPECT_EQ(dll.status, 200);
    EXPECT_TRUE(dll.corpo == site.dll);

    // Each path tries an escape (plain or percent-encoded ".." and "/"), a directory, a NUL, a
    // hidden file, the FIFO or a missing name; all must be 404.
    for (const char* caminho : {
             "/arquivos/win32/../segredo.txt",
             "/arquivos/win32/..%2Fsegredo.txt",
             "/arquivos/win32/%2e%2e%2fsegredo.txt",
             "/arquivos/win32/%2E%2E/segredo.txt",
             "/arquivos/win32/..",
             "/arquivos/win32/.",
             "/arquivos/win32/",
             "/arquivos/win32/dlls",
             "/arquivos/win32/dlls%2F7z.dll",
             "/arquivos/win32/%2Fetc%2Fpasswd",
             "/arquivos/win32/ORVZMTQ.EXE%00.txt",
             "/arquivos/win32/NAOEXISTE.EXE",
             "/arquivos/win32/.htpasswd",
             "/arquivos/win32/%2Ehtpasswd",
             "/arquivos/win32/FILA.EXE",
             "/win32/dlls/.oculto.dll",
             "/win32/dlls/../AT-KTR.EXE",
             "/win32/dlls/..%2FAT-KTR.EXE",
             "/win32/dlls/..%2F..%2Fsegredo.txt",
             "/win32/dlls/%2e%2e",
             "/win32/dlls/libxml2.zip",
         }) {
        SCOPED_TRACE(caminho);
        // The packages' folder asks for the token first; with it, only plain names are served.
        const QString token =
            QLatin1String(caminho).startsWith(QLatin1String("/arquivos/")) ? comToken : QString();
        const RespostaCurl resposta = BuscaComCurl(servidor.Url() + QLatin1String(caminho) + token);
        EXPECT_EQ(resposta.status, 404);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }
}

TEST(RenovexServidor, ServesOverHttpsWithTheGivenCertificate) {
    const PastaPublicada site;
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("tls"));
    const QString certificado = pasta + QStringLiteral("/servidor.pem");
    const QString chave = pasta + QStringLiteral("/servidor.key");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                   "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                   "-keyout", chave, "-out", certificado});
    // Waits up to 60 s; a failure prints openssl's stderr.
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave, "--certificado", certificado,
                              "--chave-privada", chave});
    // Giving --certificado and --chave-privada switches the server's URL to https.
    ASSERT_TRUE(servidor.Url().startsWith(QLatin1String("https://"))) << servidor.Url().toStdString();

    const QStringList confia{"--cacert", certificado};
    EXPECT_TRUE(BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp"), confia)
                    .corpo.contains(R"(Sigla="KTR")"));
    const RespostaCurl pacote = BuscaComCurl(servidor.Url() + Download("KTR", Token()), confia);
    EXPECT_EQ(pacote.status, 200);
    EXPECT_TRUE(pacote.corpo == site.pacoteKtr);
    // A client that does not trust the certificate gets nothing.
    const RespostaCurl semConfianca = BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp"));
    // Without --cacert, curl does not trust the self-signed certificate and fails with a non-zero
    // error and no body.
    EXPECT_NE(semConfianca.erroCurl, 0);
    EXPECT_TRUE(semConfianca.corpo.isEmpty());
}

// Behind nginx the server sends no file: it grants a request and names the
// file nginx is to send, by the folder it lies in, only where it would send
// that file itself, and refuses what it would refuse.
TEST(RenovexServidor, AuthoriserNamesTheFileInsteadOfSendingIt) {
    // In --autorizador mode a granted request is 204 with X-Renovex-Arquivo or
    // X-Renovex-Biblioteca naming the file, and a token failure stays 403. Where the server would
    // answer 404 it gives 204 with neither header, so nothing is sent.
    const PastaPublicada site;
    // Symlink inside the folder pointing at segredo.txt; it must be named no more than the file
    // itself would be served.
    ASSERT_TRUE(QFile::link(site.pasta + QStringLiteral("/../segredo.txt"),
                            site.pasta + QStringLiteral("/ligacao.txt")));
    ServidorRenovex servidor({"--autorizador", "--pasta", site.pasta, "--chave-acesso", kChave});
    const QString token = Token();
    const QString comToken = QStringLiteral("?app=") + token;
    const struct {
        QString caminho;
        int status;
        QByteArray arquivo;    // X-Renovex-Arquivo
        QByteArray biblioteca; // X-Renovex-Biblioteca
    } casos[] = {
        {Download("KTR", token), 204, "AT-KTR.EXE", {}},
        {Download("KTR", Token(QDate::currentDate().addDays(-1))), 204, "AT-KTR.EXE", {}},
        {QStringLiteral("/arquivos/win32/ORVZMTQ.EXE") + comToken, 204, "ORVZMTQ.EXE", {}},
        {QStringLiteral("/win32/dlls/7z.dll"), 204, {}, "7z.dll"},
        {Download("KTR", Token(QDate::currentDate(), 1, "outra chave")), 403, {}, {}},
        {QStringLiteral("/arquivos/win32/ORVZMTQ.EXE"), 403, {}, {}},
        {Download("NQT", token), 204, {}, {}},
        {QStringLiteral("/arquivos/win32/ligacao.txt") + comToken, 204, {}, {}},
        {QStringLiteral("/arquivos/win32/.htpasswd") + comToken, 204, {}, {}},
        {QStringLiteral("/arquivos/win32/FILA.EXE") + comToken, 204, {}, {}},
        {QStringLiteral("/arquivos/win32/dlls%2F7z.dll") + comToken, 204, {}, {}},
        {QStringLiteral("/win32/dlls/.oculto.dll"), 204, {}, {}},
        {QStringLiteral("//download.asp?tipo=windows&sistema=KTR&app=") + token, 403, {}, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caminho.toStdString());
        const RespostaCurl resposta = BuscaComCurl(servidor.Url() + caso.caminho);
        EXPECT_EQ(resposta.status, caso.status);
        // An empty expected value means the response names no file of that kind.
        EXPECT_EQ(resposta.Cabecalho("X-Renovex-Arquivo"), caso.arquivo);
        EXPECT_EQ(resposta.Cabecalho("X-Renovex-Biblioteca"), caso.biblioteca);
        EXPECT_TRUE(resposta.corpo.isEmpty());
    }
    // The catalogue is still served directly in autorizador mode.
    EXPECT_TRUE(
        BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp")).corpo.contains(R"(Sigla="KTR")"));
}

// TLS 1.2 and 1.3 with forward secrecy only: the older versions and the
// suites whose key exchange is the certificate's RSA key are refused.
TEST(RenovexServidor, TlsIsModernWithForwardSecrecyOnly) {
    const PastaPublicada site;
    // An RSA key, so that a static-RSA suite could be chosen at all.
    const suporte::CertificadoTeste certificado = suporte::GeraCertificado(QStringLiteral("127.0.0.1"));
    ServidorRenovex servidor({"--pasta", site.pasta, "--certificado", certificado.Certificado,
                              "--chave-privada", certificado.Chave});
    const QString destino = QStringLiteral("127.0.0.1:") + servidor.Url().section(QLatin1Char(':'), -1);

    // The client offers the old versions only below OpenSSL's default level.
    const QStringList antigo{"-cipher", "DEFAULT@SECLEVEL=0"};
    const struct {
        const char* caso;
        QStringList opcoes;
        bool aceito;
    } casos[] = {
        {"TLS 1.3", {"-tls1_3"}, true},
        {"TLS 1.2, ECDHE", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, true},
        {"TLS 1.2, RSA estático", {"-tls1_2", "-cipher", "AES128-GCM-SHA256:AES256-SHA"}, false},
        {"TLS 1.1", QStringList{"-tls1_1"} + antigo, false},
        {"TLS 1.0", QStringList{"-tls1"} + antigo, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        QProcess cliente;
        // Only the options differ per case; -brief keeps the output short for the failure message.
        cliente.start(QStringLiteral("openssl"),
                      QStringList{"s_client", "-connect", destino, "-brief"} + caso.opcoes);
        // Closing stdin lets s_client end after the handshake instead of waiting for input.
        cliente.closeWriteChannel();
        ASSERT_TRUE(cliente.waitForFinished(60000));
        const QByteArray saida = cliente.readAllStandardOutput() + cliente.readAllStandardError();
        // Exit code 0 is taken as an accepted handshake and any other code as refused.
        EXPECT_EQ(cliente.exitCode() == 0, caso.aceito) << saida.toStdString();
    }
}

// Each request gives one line: date, time, client IP, method, raw path and query, status and bytes
// sent. The app value is replaced by *** whether or not the token was accepted.
TEST(RenovexServidor, LogHasOneLinePerRequestAndNeverTheToken) {
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    const QString certo = Token();
    const QString errado = Token(QDate::currentDate(), 1, "outra chave");
    EXPECT_EQ(BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp")).status, 200);
    EXPECT_EQ(BuscaComCurl(servidor.Url() + Download("KTR", certo)).status, 200);
    EXPECT_EQ(BuscaComCurl(servidor.Url() + Download("KTR", errado)).status, 403);
    // The query name is decoded like any other, so the token is masked here too.
    EXPECT_EQ(BuscaComCurl(servidor.Url() + QStringLiteral("/download.asp?tipo=windows&sistema=Zmtq&%61pp=") +
                           certo)
                  .status,
              200);

    const EncerramentoServidor fim = servidor.Encerra();
    EXPECT_EQ(fim.codigo, 0);
    const QString data =
        QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} 127\\.0\\.0\\.1 GET ");
    for (const QString& linha : {
             // The catalogue's size varies with the digests, so any byte count is accepted; the
             // downloads must show 3145745 and 4096, and the 403 shows 0.
             QStringLiteral("/versoes\\.asp 200 [0-9]+"),
             QStringLiteral("/download\\.asp\\?tipo=windows&sistema=KTR&app=\\*\\*\\* 200 3145745"),
             QStringLiteral("/download\\.asp\\?tipo=windows&sistema=KTR&app=\\*\\*\\* 403 0"),
             QStringLiteral("/download\\.asp\\?tipo=windows&sistema=Zmtq&%61pp=\\*\\*\\* 200 4096"),
         }) {
        // MultilineOption makes ^ and $ match at each log line, so each expected line must be a
        // whole line.
        EXPECT_TRUE(fim.log.contains(QRegularExpression(QLatin1Char('^') + data + linha + QLatin1Char('$'),
                                                        QRegularExpression::MultilineOption)))
            << linha.toStdString() << "\n"
            << fim.log.toStdString();
    }
    // Neither the accepted nor the refused token may appear anywhere in the log.
    EXPECT_FALSE(fim.log.contains(certo));
    EXPECT_FALSE(fim.log.contains(errado));
}

// Every bad command line must end normally with code 1, print nothing on stdout, and put "ERRO: "
// plus the message at the start of stderr. Messages are compared as prefixes, so a path or port
// after them does not matter.
TEST(RenovexServidor, BadCommandLineEndsWithStatus1AndAMessage) {
    const PastaPublicada site;
    // A running server holds a port, so asking for the same port forces a bind failure.
    ServidorRenovex ocupado({"--pasta", site.pasta});
    const QString portaOcupada = ocupado.Url().section(QLatin1Char(':'), -1);
    // versoes.ini is not a certificate or key, so loading it fails.
    const QString lixo = site.pasta + QStringLiteral("/versoes.ini");
    const struct {
        QStringList argumentos;
        const char* mensagem;
    } casos[] = {
        {{}, "Informe a pasta dos pacotes com --pasta."},
        {{"--pasta"}, "Falta o valor de --pasta."},
        {{"--pasta", site.pasta + QStringLiteral("/nenhuma")}, "Pasta não encontrada:"},
        {{"--pasta", site.pasta, "--porta", "70000"}, "Porta inválida: 70000."},
        {{"--pasta", site.pasta, "--porta", "-1"}, "Porta inválida: -1."},
        {{"--pasta", site.pasta, "--certificado", lixo},
         "--certificado e --chave-privada são informados juntos."},
        {{"--pasta", site.pasta, "--certificado", lixo, "--chave-privada", lixo},
         "Certificado ou chave privada inválidos"},
        {{"--pasta", site.pasta, "--verbose"}, "Opção desconhecida: --verbose."},
        {{"--pasta", site.pasta, "--porta"}, "Falta o valor de --porta."},
        {{"--pasta", site.pasta, "extra"}, "Argumento inesperado: extra."},
        {{"--pasta", site.pasta, "-v"}, "Argumento inesperado: -v."},
        {{"--pasta", site.pasta, "--autorizador=sim"}, "A opção --autorizador não leva valor."},
        {{"--pasta", site.pasta, "--endereco", ""}, "Endereço inválido: vazio."},
        {{"--pasta", site.pasta, "--endereco", "não é um endereço", "--porta", "0"},
         "Não foi possível escutar em"},
        {{"--pasta", site.pasta, "--porta", portaOcupada}, "Não foi possível escutar em 127.0.0.1, porta"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(' ').toStdString());
        QProcess processo;
        processo.start(ServidorRenovex::Programa(), caso.argumentos);
        ASSERT_TRUE(processo.waitForFinished(60000));
        // NormalExit rules out a crash that also happened to leave code 1.
        EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(processo.exitCode(), 1);
        EXPECT_TRUE(processo.readAllStandardOutput().isEmpty());
        const QString erro = QString::fromUtf8(processo.readAllStandardError());
        EXPECT_TRUE(erro.startsWith(QStringLiteral("ERRO: ") + QString::fromUtf8(caso.mensagem)))
            << erro.toStdString();
    }

    // --help is the one exit with code 0, with the usage text on stdout.
    QProcess ajuda;
    ajuda.start(ServidorRenovex::Programa(), {"--help"});
    ASSERT_TRUE(ajuda.waitForFinished(60000));
    EXPECT_EQ(ajuda.exitCode(), 0);
    EXPECT_TRUE(ajuda.readAllStandardOutput().startsWith("Uso: renovex-servidor --pasta PASTA"));
}

// The digest the release tool wrote into versoes.ini is published as it
// stands (in lower case); one that is no digest leaves the package out.
TEST(RenovexServidor, DigestFromVersoesIniWhenGiven) {
    // KTR's digest in versoes.ini is the hash of other text, not of AT-KTR.EXE, so finding it in
    // the catalogue shows the value is taken from versoes.ini. It is written in upper case and
    // must come out in lower case.
    const PastaPublicada site;
    const QString publicado = Sha256("o pacote liberado").toUpper();
    QByteArray ini = suporte::LeArquivo(site.pasta + QStringLiteral("/versoes.ini"));
    ini.replace("Tamanho=1\r\n", "Sha256=" + publicado.toLatin1() + "\r\n");
    // "123abc" is too short to be a SHA-256 digest, so JVM is left out even though its package
    // exists.
    ini.replace("[JVM]\r\n", "[JVM]\r\nSha256=123abc\r\n");
    suporte::GravaArquivo(site.pasta + QStringLiteral("/versoes.ini"), ini);
    suporte::GravaArquivo(site.pasta + QStringLiteral("/AT-JVM.EXE"), "jvm");
    ServidorRenovex servidor({"--pasta", site.pasta});

    const QByteArray catalogo = BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp")).corpo;
    EXPECT_TRUE(catalogo.contains(R"(Versao="1.2.3.4" Sha256=")" + publicado.toLower().toLatin1() + "\">"))
        << catalogo.toStdString();
    EXPECT_FALSE(catalogo.contains(R"(Sigla="JVM")"));
    EXPECT_TRUE(servidor.Encerra().log.contains(
        QStringLiteral("AT-JVM.EXE fora do catálogo: [JVM] Sha256 inválido: 123abc")));
}

// The maker's signature comes after every attribute the updater reads, so a
// reader taking the first occurrence of a name never lands inside it; one
// that is not lower-case hexadecimal of an Ed25519 signature leaves the
// package out, and a section without one is published as before.
TEST(RenovexServidor, SignatureFromVersoesIniIsTheTagsLastAttribute) {
    // 64 random bytes give 128 lower-case hex characters. The upper-case copy given to JVM must be
    // rejected, and Zmtq, which has none, keeps its earlier tag.
    const PastaPublicada site;
    const QString assinatura = QString::fromLatin1(BytesAleatorios(64, 4).toHex());
    QByteArray ini = suporte::LeArquivo(site.pasta + QStringLiteral("/versoes.ini"));
    ini.replace("Tamanho=1\r\n", "Assinatura=" + assinatura.toLatin1() + "\r\n");
    ini.replace("[JVM]\r\n", "[JVM]\r\nAssinatura=" + assinatura.toUpper().toLatin1() + "\r\n");
    suporte::GravaArquivo(site.pasta + QStringLiteral("/versoes.ini"), ini);
    suporte::GravaArquivo(site.pasta + QStringLiteral("/AT-JVM.EXE"), "jvm");
    ServidorRenovex servidor({"--pasta", site.pasta});

    const QByteArray catalogo = BuscaComCurl(servidor.Url() + QStringLiteral("/versoes.asp")).corpo;
    // Assinatura follows Sha256 and ends the tag.
    EXPECT_TRUE(catalogo.contains(
        R"(<Sistema Sigla="KTR" DB="57" Data="2024-05-17 10:30:05" Tamanho="3145745" )"
        R"(Versao="1.2.3.4" Sha256=")" +
        Sha256(site.pacoteKtr).toLatin1() + R"(" Assinatura=")" + assinatura.toLatin1() + "\">\n"))
        << catalogo.toStdString();
    EXPECT_TRUE(
        catalogo.contains(R"(Versao="2024.1 beta" Sha256=")" + Sha256(site.pacoteZmtq).toLatin1() + "\">"));
    EXPECT_FALSE(catalogo.contains(R"(Sigla="JVM")"));
    EXPECT_TRUE(servidor.Encerra().log.contains(
        QStringLiteral("AT-JVM.EXE fora do catálogo: [JVM] Assinatura inválida")));
}

// What a client resuming a cut transfer relies on: validators that stay the
// same while the file does, and the rest of the file from where it stopped.
TEST(RenovexServidor, RangesAndValidatorsForResuming) {
    // The checks receive the download URL, the bytes it should return, and the path of the file on
    // disk.
    const PastaPublicada site;
    ServidorRenovex servidor({"--pasta", site.pasta, "--chave-acesso", kChave});
    suporte::ConfereRetomada(servidor.Url() + Download("KTR", Token()), site.pacoteKtr,
                             site.pasta + QStringLiteral("/AT-KTR.EXE"));
}
