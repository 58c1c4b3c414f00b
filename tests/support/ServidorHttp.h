#pragma once

#include "support/CertificadoTeste.h"

#include <QString>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace suporte {

// The head of a request a test server received (its body is the
// handler's to read).
struct PedidoRecebido {
    std::string Metodo;
    std::string Caminho;
    httplib::Headers Cabecalhos;
    // Serial number (upper-case hexadecimal) of the certificate the client
    // presented over TLS; empty when it presented none.
    std::string SerialCliente;

    std::string Cabecalho(const std::string& Nome) const;
};

// An HTTP server (HTTPS when given a certificate) on 127.0.0.1 and a port
// of its own, serving from a thread of its own while the test runs. Routes
// are added on Rotas() before the first request. Given the PEM file of a
// certificate authority, an HTTPS server refuses every client that does not
// present a certificate that authority signed.
class ServidorHttp {
public:
    explicit ServidorHttp(const std::optional<CertificadoTeste>& Tls = std::nullopt,
                          const QString& AcDosClientes = QString());
    ~ServidorHttp();
    ServidorHttp(const ServidorHttp&) = delete;
    ServidorHttp& operator=(const ServidorHttp&) = delete;

    httplib::Server& Rotas() { return *FServidor; }
    int Porta() const noexcept { return FPorta; }
    // "http://127.0.0.1:PORT" + Caminho (https for a TLS server).
    QString Url(const QString& Caminho) const;
    // Every request received so far, in order.
    std::vector<PedidoRecebido> Pedidos() const;

private:
    std::unique_ptr<httplib::Server> FServidor;
    bool FTls;
    int FPorta = 0;
    mutable std::mutex FTrava;
    std::vector<PedidoRecebido> FPedidos;
    std::thread FLinha;
};

} // namespace suporte
