/*
 * Holds libcurl's once-per-process set-up and a lazily built system proxy resolver, along with the
 * response's length reading and the client's constructor and request shortcuts. The proxy state is
 * one mutex-guarded static: the first FindSystemProxy builds the factory, later calls share it,
 * and Reset drops it so the next call builds it again. Get and Head only fix the method and the
 * body devices before handing over to Execute.
 */
#include "net/OrvHTTPClient.h"

#include "net/PedidoHTTP.h"

#include <memory>
#include <mutex>
#include <proxy.h>

namespace {

// The system proxy configuration, read once per process.

struct TEstadoProxy {
    std::mutex Trava;
    // Set even when the factory could not be made, so a failed creation is not tried again until
    // Reset.
    bool Lida = false;
    std::shared_ptr<pxProxyFactory> Fabrica;
};

TEstadoProxy& EstadoProxy() {
    static TEstadoProxy estado;
    return estado;
}

struct LiberaListaProxy {
    void operator()(char** lista) const noexcept { px_proxy_factory_free_proxies(lista); }
};

} // namespace

// --- TOrvHTTPResponse ------------------------------------------------------------

qint64 TOrvHTTPResponse::ContentLength() const {
    bool ok = false;
    const qint64 tamanho = HeaderValue(QStringLiteral("Content-Length")).toLongLong(&ok);
    // A missing, non-numeric, zero or negative Content-Length all give -1.
    return ok && tamanho > 0 ? tamanho : -1;
}

// --- TOrvHTTPLib -----------------------------------------------------------------

void TOrvHTTPLib::Inicia() {
    static std::once_flag unica;
    std::call_once(unica, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void TOrvHTTPLib::Reset() {
    TEstadoProxy& estado = EstadoProxy();
    const std::lock_guard trava(estado.Trava);
    estado.Fabrica.reset();
    estado.Lida = false;
}

std::optional<QString> TOrvHTTPLib::FindSystemProxy(const QString& URL) {
    TEstadoProxy& estado = EstadoProxy();
    std::shared_ptr<pxProxyFactory> fabrica;
    {
        const std::lock_guard trava(estado.Trava);
        if (!estado.Lida) {
            if (pxProxyFactory* nova = px_proxy_factory_new())
                estado.Fabrica.reset(nova, &px_proxy_factory_free);
            estado.Lida = true;
        }
        // The copied shared pointer keeps the factory alive through the lookup below, even if
        // Reset runs on another thread meanwhile.
        fabrica = estado.Fabrica;
    }
    if (!fabrica)
        return std::nullopt;
    const std::unique_ptr<char*, LiberaListaProxy> proxies(
        px_proxy_factory_get_proxies(fabrica.get(), URL.toUtf8().constData()));
    // A null or empty list returns nothing, just as an unreadable configuration does.
    if (!proxies || !proxies.get()[0])
        return std::nullopt;
    const QString primeiro = QString::fromUtf8(proxies.get()[0]);
    if (primeiro.startsWith(QLatin1String("direct://")))
        return QString();
    return primeiro;
}

// --- TOrvHTTPClient ----------------------------------------------------------------

TOrvHTTPClient::TOrvHTTPClient() : FSessao(std::make_unique<TSessao>()) {
    TOrvHTTPLib::Inicia();
    // A null handle from curl_easy_init makes construction fail with an exception.
    FSessao->Curl.reset(curl_easy_init());
    if (!FSessao->Curl)
        throw ENetHTTPClientException(QStringLiteral("Error obtaining session handle"));
    SetUserAgent(QStringLiteral("Orvanta URI Client/1.0"));
}

TOrvHTTPClient::~TOrvHTTPClient() = default;

void TOrvHTTPClient::SetCustomHeader(const QString& Name, const QString& Value) {
    DefineCabecalho(FCustomHeaders, Name, Value);
}

TOrvHTTPResponse TOrvHTTPClient::Get(const QString& URL, QIODevice* Content, const TNetHeaders& Headers) {
    return Execute(QStringLiteral("GET"), URL, nullptr, Content, Headers);
}

TOrvHTTPResponse TOrvHTTPClient::Head(const QString& URL, const TNetHeaders& Headers) {
    return Execute(QStringLiteral("HEAD"), URL, nullptr, nullptr, Headers);
}
