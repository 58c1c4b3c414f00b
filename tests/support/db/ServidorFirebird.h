#pragma once

#include <QProcess>
#include <QString>

namespace suporte {

// A Firebird server of the test's own, started by hand (never as a system
// service): a private root folder with its configuration, lock folder and
// security database holding SYSDBA with Senha(), listening on a free port of
// 127.0.0.1. It runs until the object goes.
class ServidorFirebird {
public:
    ServidorFirebird();
    ~ServidorFirebird();
    ServidorFirebird(const ServidorFirebird&) = delete;
    ServidorFirebird& operator=(const ServidorFirebird&) = delete;

    // The value of a definition's Server: "127.0.0.1/port".
    QString Servidor() const;
    int Porta() const { return FPorta; }
    static QString Senha() { return QStringLiteral("s3nh@Teste"); }
    // Adds the connection definition `Nome` that opens `Banco` (a file in
    // PastaDados()) on this server as SYSDBA, for company `Empresa`.
    void DefineConexao(const QString& Nome, const QString& Banco, int Empresa) const;
    // A folder for databases that the server opens.
    QString PastaDados() const { return FPasta + QStringLiteral("/dados"); }

    // Ends the server and waits for it.
    void Encerra();

private:
    QString FPasta;
    int FPorta = 0;
    QProcess FProcesso;
};

} // namespace suporte
