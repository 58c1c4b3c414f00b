#pragma once

#include <QProcess>
#include <QString>

namespace suporte {

// A real nginx of the system, started by the test on 127.0.0.1 and a free
// port with a prefix and configuration of its own in the sandbox (no root, no
// system service): the maker's publication as shipped in packaging/nginx,
// sending the files of Pasta, each request granted by the renovex-servidor
// --autorizador listening on PortaAutorizador. Extras, in nginx's syntax,
// go into the same http block (a benchmark's server to compare with).
class Nginx {
public:
    // Raises std::runtime_error with nginx's own words when it does not start.
    Nginx(const QString& Pasta, int PortaAutorizador, const QString& Extras = QString());
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // "http://127.0.0.1:PORT".
    QString Url() const;
    // Its access and error logs as they stand.
    QString Logs() const;

    static QString Programa();
    // The configuration the project ships (packaging/nginx in the sources).
    static QString PastaConfiguracao();

private:
    QString FPrefixo;
    int FPorta = 0;
    QProcess FProcesso;
};

} // namespace suporte
