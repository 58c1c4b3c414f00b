#include "support/db/ServidorFirebird.h"

#include "db/SenhaConexao.h"
#include "support/Portas.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <stdexcept>

namespace suporte {

namespace {

const QString kRaizFirebird = QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0");

void Escreve(const QString& caminho, const QString& texto) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(texto.toUtf8()) < 0) {
        throw std::runtime_error("não foi possível escrever " + caminho.toStdString());
    }
}

// Runs a tool of the Firebird installation with the server's environment.
void Executa(const QProcessEnvironment& ambiente, const QString& programa, const QStringList& argumentos) {
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForFinished(-1) || processo.exitCode() != 0) {
        throw std::runtime_error(programa.toStdString() + " falhou: " + processo.readAll().toStdString());
    }
}

} // namespace

ServidorFirebird::ServidorFirebird() : FPasta(Sandbox::NovaPasta(QStringLiteral("firebird"))) {
    const QString raiz = FPasta + QStringLiteral("/raiz");
    QDir().mkpath(raiz);
    QDir().mkpath(FPasta + QStringLiteral("/trava"));
    QDir().mkpath(PastaDados());
    // The installation's plugins and messages, our own configuration. The
    // character-set module is copied: loaded through a link it finds no
    // character set.
    for (const QString& item : {QStringLiteral("plugins"), QStringLiteral("UDF"),
                                QStringLiteral("firebird.msg"), QStringLiteral("plugins.conf")}) {
        QFile::link(kRaizFirebird + u'/' + item, raiz + u'/' + item);
    }
    QDir().mkpath(raiz + QStringLiteral("/intl"));
    for (const QString& item : {QStringLiteral("intl/fbintl.conf"), QStringLiteral("intl/libfbintl.so")}) {
        QFile::copy(kRaizFirebird + u'/' + item, raiz + u'/' + item);
    }
    FPorta = PortaLivre();
    const QString seguranca = FPasta + QStringLiteral("/security3.fdb");
    Escreve(raiz + QStringLiteral("/firebird.conf"),
            QStringLiteral("SecurityDatabase = %1\nRemoteServicePort = %2\nRemoteBindAddress = 127.0.0.1\n")
                .arg(seguranca)
                .arg(FPorta));
    Escreve(raiz + QStringLiteral("/databases.conf"), QString());

    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("FIREBIRD"), raiz);
    ambiente.insert(QStringLiteral("FIREBIRD_LOCK"), FPasta + QStringLiteral("/trava"));

    // The security database is made by the embedded engine under this
    // configuration, so SYSDBA's password goes into it.
    const QString script = FPasta + QStringLiteral("/seguranca.sql");
    Escreve(script,
            QStringLiteral("CREATE DATABASE '%1' USER 'SYSDBA';\nCOMMIT;\n"
                           "CONNECT '%1' USER 'SYSDBA';\nCREATE USER SYSDBA PASSWORD '%2';\nCOMMIT;\n")
                .arg(seguranca, Senha()));
    Executa(ambiente, QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-i"), script});

    FProcesso.setProcessEnvironment(ambiente);
    FProcesso.setProcessChannelMode(QProcess::ForwardedChannels);
    FProcesso.start(QStringLiteral("/usr/sbin/firebird"), {});
    // Up once it accepts a connection. A server that ended, or that never
    // listens (its port taken in between), is a failure, not a hang.
    const QDeadlineTimer limite(std::chrono::seconds(30));
    while (!PortaAtende(FPorta)) {
        if (FProcesso.state() == QProcess::NotRunning || FProcesso.waitForFinished(20) ||
            limite.hasExpired()) {
            Encerra();
            throw std::runtime_error("o servidor Firebird não iniciou");
        }
    }
}

ServidorFirebird::~ServidorFirebird() {
    Encerra();
}

QString ServidorFirebird::Servidor() const {
    return QStringLiteral("127.0.0.1/%1").arg(FPorta);
}

void ServidorFirebird::DefineConexao(const QString& Nome, const QString& Banco, int Empresa) const {
    suporte::DefineConexao(Nome, {{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                  {QStringLiteral("Server"), Servidor()},
                                  {QStringLiteral("Database"), Banco},
                                  {QStringLiteral("Protocol"), QStringLiteral("TCPIP")},
                                  {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")},
                                  {QStringLiteral("xPassword"), CodificaSenha(Senha())},
                                  {QStringLiteral("Empresa"), QString::number(Empresa)}});
}

void ServidorFirebird::Encerra() {
    if (FProcesso.state() != QProcess::NotRunning) {
        FProcesso.terminate();
        if (!FProcesso.waitForFinished(10000)) {
            FProcesso.kill();
            FProcesso.waitForFinished(-1);
        }
    }
}

} // namespace suporte
