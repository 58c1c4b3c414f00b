/*
 * Runs a real nginx for tests: the constructor writes a configuration into a fresh sandbox prefix
 * with its own logs and temp folders, starts nginx in the foreground on a free port, and waits
 * until that port accepts connections; the destructor terminates it and kills it if it lingers.
 * Configuracao fills one template, Programa locates the binary and PastaConfiguracao gives the
 * folder of the shared include files.
 */
#include "support/Nginx.h"

#include "support/Arquivos.h"
#include "support/Portas.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QStandardPaths>
#include <QThread>
#include <stdexcept>
#include <unistd.h>

namespace suporte {

namespace {

// Only a safety net for an nginx that hangs: it starts and stops in moments.
constexpr int EsperaMaxima = 60000;

// Template slots: %1 the prefix, %2 the optional user line, %3 the shared include folder, %4 the
// authorizer port, %5 the listen port, %6 the document root, %7 the extra http content.
// QString::arg with several strings fills them all in one pass, so a path holding "%" is not
// expanded again.
QString Configuracao(const QString& Prefixo, const QString& Pasta, int Porta, int PortaAutorizador,
                     const QString& Extras) {
    const QString compartilhada = Nginx::PastaConfiguracao();
    // Started as root, nginx would run its workers as "nobody", who cannot
    // read the sandbox; as anyone else it runs them as itself.
    const QString usuario = ::geteuid() == 0 ? QStringLiteral("user root;\n") : QString();
    // Four workers, as many as renovex-servidor has threads, for benchmarks
    // that compare the two.
    return QStringLiteral("daemon off;\n"
                          "worker_processes 4;\n"
                          "pid %1/nginx.pid;\n"
                          "error_log %1/logs/error.log crit;\n"
                          "%2"
                          "events { worker_connections 1024; }\n"
                          "http {\n"
                          "    client_body_temp_path %1/tmp/corpo;\n"
                          "    proxy_temp_path %1/tmp/proxy;\n"
                          "    fastcgi_temp_path %1/tmp/fastcgi;\n"
                          "    uwsgi_temp_path %1/tmp/uwsgi;\n"
                          "    scgi_temp_path %1/tmp/scgi;\n"
                          "    include %3/renovex-http.conf;\n"
                          "    upstream renovex_autorizador {\n"
                          "        server 127.0.0.1:%4;\n"
                          "        keepalive 64;\n"
                          "        keepalive_timeout 5s;\n"
                          "    }\n"
                          "    server {\n"
                          "        listen 127.0.0.1:%5;\n"
                          "        root %6;\n"
                          "        access_log %1/logs/access.log renovex;\n"
                          "        include %3/renovex-publicacao.conf;\n"
                          "    }\n"
                          "%7\n"
                          "}\n")
        .arg(Prefixo, usuario, compartilhada, QString::number(PortaAutorizador), QString::number(Porta),
             Pasta, Extras);
}

} // namespace

Nginx::Nginx(const QString& Pasta, int PortaAutorizador, const QString& Extras)
    : FPrefixo(Sandbox::NovaPasta(QStringLiteral("nginx"))), FPorta(PortaLivre()) {
    // Made before start, because the configuration puts its log files and temp paths inside these
    // folders.
    QDir().mkpath(FPrefixo + QStringLiteral("/logs"));
    QDir().mkpath(FPrefixo + QStringLiteral("/tmp"));
    const QString arquivo = FPrefixo + QStringLiteral("/nginx.conf");
    GravaArquivo(arquivo, Configuracao(FPrefixo, Pasta, FPorta, PortaAutorizador, Extras).toUtf8());
    // nginx's standard error, where -e sends its errors, shows on the test's own standard error.
    FProcesso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // -p gives the prefix, -c this configuration, and -e stderr sends errors to standard error
    // instead of a default log file.
    FProcesso.start(Programa(), {QStringLiteral("-p"), FPrefixo + QLatin1Char('/'), QStringLiteral("-c"),
                                 arquivo, QStringLiteral("-e"), QStringLiteral("stderr")});
    if (!FProcesso.waitForStarted(EsperaMaxima)) {
        throw std::runtime_error("nginx não iniciou: " + Programa().toStdString());
    }
    // Ready once it accepts connections; one that stops on its configuration
    // ends the wait at once.
    while (!PortaAtende(FPorta)) {
        if (FProcesso.state() != QProcess::Running) {
            throw std::runtime_error("nginx terminou ao iniciar");
        }
        QThread::msleep(20);
    }
}

Nginx::~Nginx() {
    FProcesso.terminate();
    // If SIGTERM is not honoured within a minute, SIGKILL follows.
    if (!FProcesso.waitForFinished(EsperaMaxima)) {
        FProcesso.kill();
        FProcesso.waitForFinished(EsperaMaxima);
    }
}

QString Nginx::Url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(FPorta);
}

QString Nginx::Logs() const {
    // The access log comes first, then the error log, as one text.
    return QString::fromUtf8(LeArquivo(FPrefixo + QStringLiteral("/logs/access.log")) +
                             LeArquivo(FPrefixo + QStringLiteral("/logs/error.log")));
}

QString Nginx::Programa() {
    const QString doCaminho = QStandardPaths::findExecutable(QStringLiteral("nginx"));
    // Falls back to the sbin folders, which a non-root PATH may lack.
    return doCaminho.isEmpty()
               ? QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"),
                                                                          QStringLiteral("/usr/local/sbin")})
               : doCaminho;
}

QString Nginx::PastaConfiguracao() {
    // A path fixed at build time by a macro.
    return QStringLiteral(RENOVEX_PASTA_NGINX);
}

} // namespace suporte
