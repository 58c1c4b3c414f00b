#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

namespace suporte {

// How the server ended: its exit code (-1 when it did not end by itself)
// and everything it logged.
struct EncerramentoServidor {
    int codigo = -1;
    QString log;
};

// The real renovex-servidor of the build (Programa), started on a free port
// of 127.0.0.1 and ended as SIGTERM ends it.
class ServidorRenovex {
public:
    // Raises std::runtime_error with what the server said when it does not
    // announce its address.
    explicit ServidorRenovex(const QStringList& argumentos, const QString& programa = Programa());
    ~ServidorRenovex() { Encerra(); }
    ServidorRenovex(const ServidorRenovex&) = delete;
    ServidorRenovex& operator=(const ServidorRenovex&) = delete;

    // "http://127.0.0.1:PORT" (https with a certificate).
    const QString& Url() const { return FUrl; }
    EncerramentoServidor Encerra();

    // The server in the folder of the built programs.
    static QString Programa();

private:
    // What the server logs goes to a file, never into a pipe that nobody
    // reads until the end: a full pipe would stop the server at its next line.
    QTemporaryFile FLog;
    QProcess FProcesso;
    QString FUrl;
};

} // namespace suporte
