#include "support/ServidorHttp.h"

#include <memory>
#include <openssl/bn.h>
#include <openssl/ssl.h>
#include <stdexcept>

namespace suporte {

// Header names compare case-insensitively and the first match wins. An absent header gives the
// same empty string as an empty value.
std::string PedidoRecebido::Cabecalho(const std::string& Nome) const {
    for (const auto& [nome, valor] : Cabecalhos) {
        if (nome.size() == Nome.size() &&
            std::equal(nome.begin(), nome.end(), Nome.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return valor;
    }
    return std::string();
}

namespace {

// SSL_get1_peer_certificate hands back a reference this function owns, hence the X509_free
// deleter. The serial becomes a BIGNUM and then upper-case hex, freed with OPENSSL_free. A plain
// connection (null Ssl) or a client without a certificate gives an empty string.
std::string SerialDoCliente(const SSL* Ssl) {
    if (!Ssl)
        return std::string();
    const std::unique_ptr<X509, decltype(&X509_free)> cert(SSL_get1_peer_certificate(Ssl), &X509_free);
    if (!cert)
        return std::string();
    const std::unique_ptr<BIGNUM, decltype(&BN_free)> numero(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr), &BN_free);
    char* hex = numero ? BN_bn2hex(numero.get()) : nullptr;
    const std::string serial = hex ? hex : "";
    OPENSSL_free(hex);
    return serial;
}

} // namespace

ServidorHttp::ServidorHttp(const std::optional<CertificadoTeste>& Tls, const QString& AcDosClientes)
    : FTls(Tls.has_value()) {
    const QByteArray ac = AcDosClientes.toLocal8Bit();
    // An empty AcDosClientes passes null, so the TLS server asks for no client certificate.
    if (Tls)
        FServidor = std::make_unique<httplib::SSLServer>(Tls->Certificado.toLocal8Bit().constData(),
                                                         Tls->Chave.toLocal8Bit().constData(),
                                                         ac.isEmpty() ? nullptr : ac.constData());
    else
        FServidor = std::make_unique<httplib::Server>();
    // Fails, for instance, when the certificate or key cannot be loaded.
    if (!FServidor->is_valid())
        throw std::runtime_error("servidor de teste inválido");
    // Idle connections end soon, so that the server stops quickly.
    FServidor->set_keep_alive_timeout(1);
    FServidor->set_pre_routing_handler([this](const httplib::Request& pedido, httplib::Response&) {
        const std::lock_guard trava(FTrava);
        FPedidos.push_back({pedido.method, pedido.path, pedido.headers, SerialDoCliente(pedido.ssl)});
        // Returning Unhandled lets routing go on to the routes from Rotas. The record is taken
        // before any route runs, so requests with no matching route are kept too.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // bind_to_any_port answers a negative value on failure.
    FPorta = FServidor->bind_to_any_port("127.0.0.1");
    if (FPorta <= 0)
        throw std::runtime_error("servidor de teste sem porta");
    // The socket listens already; connections wait in its queue until the
    // thread accepts them.
    FLinha = std::thread([this] { FServidor->listen_after_bind(); });
}

ServidorHttp::~ServidorHttp() {
    // stop makes listen_after_bind return. The 1-second keep-alive bounds how long open
    // connections delay the join.
    FServidor->stop();
    FLinha.join();
}

QString ServidorHttp::Url(const QString& Caminho) const {
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FTls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(FPorta)
        .arg(Caminho);
}

std::vector<PedidoRecebido> ServidorHttp::Pedidos() const {
    const std::lock_guard trava(FTrava);
    return FPedidos;
}

} // namespace suporte
