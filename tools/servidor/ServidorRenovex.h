#pragma once

#include "OpcoesServidor.h"
#include "VigiaCabecalhos.h"
#include "platform/Descritor.h"

#include <QByteArray>
#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>

class AcessoPacotes;
class ResumosPacotes;
struct MHD_Connection;
struct MHD_Daemon;

// The maker's web server over HTTP or HTTPS: the catalogue with each
// package's digest, the packages behind the day's token (by system or by file
// name), and the published libraries; files are sent whole or from where a
// resumed transfer left off. Each request is logged on standard error, the
// token masked.
//
// It runs on libmicrohttpd, whose event-driven workers are not held up by
// clients that send slowly, and which keeps each connection's request line and
// headers within a fixed memory budget and closes connections that go quiet;
// a client address holds a bounded share of the connections, and a request
// head that does not arrive whole in time is cut off.
//
// As the authoriser behind nginx it sends no file: it answers whether a
// request may have one, and which (see OpcoesServidor::autorizador).
class ServidorRenovex {
public:
    // Binds the address and starts serving; raises EOrvErro when the
    // certificate cannot be used or the address cannot be bound.
    explicit ServidorRenovex(const OpcoesServidor& opcoes);
    ~ServidorRenovex();
    ServidorRenovex(const ServidorRenovex&) = delete;
    ServidorRenovex& operator=(const ServidorRenovex&) = delete;

    // Where it listens, as "http://127.0.0.1:PORT"; the port is the one bound.
    QString Endereco() const;
    // Serves until Para(), from any thread; true once asked to stop.
    bool Escuta();
    void Para();

    // One request's answer; for the library's callbacks.
    struct Resposta;
    Resposta Responde(MHD_Connection* conexao, const std::string& caminho);
    VigiaCabecalhos& Vigia() { return FVigia; }

private:
    Resposta Catalogo();
    Resposta Pacote(MHD_Connection* conexao, const QString& nome);
    Resposta Entrega(MHD_Connection* conexao, const plataforma::Descritor& pasta, const QString& nome,
                     const char* cabecalho);
    Resposta ArquivoPublicado(MHD_Connection* conexao, const plataforma::Descritor& pasta,
                              const QString& nome);
    bool TokenAceito(MHD_Connection* conexao) const;

    struct LiberaDaemon {
        void operator()(MHD_Daemon* daemon) const;
    };

    OpcoesServidor FOpcoes;
    std::unique_ptr<AcessoPacotes> FAcesso;
    std::unique_ptr<ResumosPacotes> FResumos;
    // The published folders, opened once: every file is opened inside them.
    plataforma::Descritor FPasta;
    plataforma::Descritor FPastaDlls;
    // The library reads the certificate and key from memory while it serves.
    QByteArray FCertificado;
    QByteArray FChavePrivada;
    // Before the daemon, whose callbacks report to it until it has stopped.
    VigiaCabecalhos FVigia;
    std::unique_ptr<MHD_Daemon, LiberaDaemon> FDaemon;
    int FPorta = 0;
    std::mutex FTrava;
    std::condition_variable FPedidoParada;
    bool FParar = false;
};
