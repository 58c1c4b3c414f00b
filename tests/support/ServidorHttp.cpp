#include "support/ServidorHttp.h"

#include <stdexcept>

namespace suporte {

std::string PedidoRecebido::Cabecalho(const std::string& Nome) const {
    for (const auto& [nome, valor] : Cabecalhos) {
        if (nome.size() == Nome.size() &&
            std::equal(nome.begin(), nome.end(), Nome.begin(),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
            return valor;
    }
    return std::string();
}

ServidorHttp::ServidorHttp(const std::optional<CertificadoTeste>& Tls) : FTls(Tls.has_value()) {
    if (Tls)
        FServidor = std::make_unique<httplib::SSLServer>(Tls->Certificado.toLocal8Bit().constData(),
                                                         Tls->Chave.toLocal8Bit().constData());
    else
        FServidor = std::make_unique<httplib::Server>();
    if (!FServidor->is_valid())
        throw std::runtime_error("servidor de teste inválido");
    // Idle connections end soon, so that the server stops quickly.
    FServidor->set_keep_alive_timeout(1);
    FServidor->set_pre_routing_handler([this](const httplib::Request& pedido, httplib::Response&) {
        const std::lock_guard trava(FTrava);
        FPedidos.push_back({pedido.method, pedido.path, pedido.headers});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    FPorta = FServidor->bind_to_any_port("127.0.0.1");
    if (FPorta <= 0)
        throw std::runtime_error("servidor de teste sem porta");
    // The socket listens already; connections wait in its queue until the
    // thread accepts them.
    FLinha = std::thread([this] { FServidor->listen_after_bind(); });
}

ServidorHttp::~ServidorHttp() {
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
