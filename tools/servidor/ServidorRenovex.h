#pragma once

#include "OpcoesServidor.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class AcessoPacotes;
class ResumosPacotes;
namespace httplib {
class Server;
}

// The maker's web server over HTTP or HTTPS: the catalogue with each
// package's digest, the packages behind the day's token (by system or by file
// name), and the published libraries; files are sent whole or from where a
// resumed transfer left off. Each request is logged on
// standard error, the token masked.
class ServidorRenovex {
public:
    // Prepares the server and binds its socket; raises EOrvErro when the
    // certificate cannot be used or the address cannot be bound.
    explicit ServidorRenovex(const OpcoesServidor& opcoes);
    ~ServidorRenovex();
    ServidorRenovex(const ServidorRenovex&) = delete;
    ServidorRenovex& operator=(const ServidorRenovex&) = delete;

    // Where it listens, as "http://127.0.0.1:PORT"; the port is the one bound.
    QString Endereco() const;
    // Serves until Para(), from any thread. False when serving failed by itself.
    bool Escuta();
    void Para();

private:
    void CriaRotas();

    OpcoesServidor FOpcoes;
    std::unique_ptr<AcessoPacotes> FAcesso;
    std::unique_ptr<ResumosPacotes> FResumos;
    std::unique_ptr<httplib::Server> FServidor;
    int FPorta = 0;
    // Whether the server serves, and whether it has ended, for Para().
    std::mutex FTravaEstado;
    std::condition_variable FMudouEstado;
    bool FServindo = false;
    bool FEncerrado = false;
};
