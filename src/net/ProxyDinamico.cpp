// libproxy is loaded when the first transfer asks for the system's proxy,
// not at every start of the wizard. These are the functions the client
// calls, under their own names.
#include "platform/BibliotecaDinamica.h"

#include <proxy.h>

namespace {

struct FuncoesProxy {
    decltype(&px_proxy_factory_new) factory_new = nullptr;
    decltype(&px_proxy_factory_get_proxies) get_proxies = nullptr;
    decltype(&px_proxy_factory_free_proxies) free_proxies = nullptr;
    decltype(&px_proxy_factory_free) factory_free = nullptr;
    bool carregadas = false;
};

FuncoesProxy Carrega() {
    using plataforma::Resolve;
    FuncoesProxy f;
    void* biblioteca = plataforma::AbreBiblioteca("libproxy.so.1");
    f.carregadas = Resolve(biblioteca, "px_proxy_factory_new", f.factory_new) &&
                   Resolve(biblioteca, "px_proxy_factory_get_proxies", f.get_proxies) &&
                   Resolve(biblioteca, "px_proxy_factory_free_proxies", f.free_proxies) &&
                   Resolve(biblioteca, "px_proxy_factory_free", f.factory_free);
    return f;
}

const FuncoesProxy& Proxy() {
    static const FuncoesProxy funcoes = Carrega();
    return funcoes;
}

} // namespace

// Without the library there is no factory, and so no system proxy: the
// transfers go direct unless the user's own proxy settings name one.
extern "C" {

pxProxyFactory* px_proxy_factory_new() {
    return Proxy().carregadas ? Proxy().factory_new() : nullptr;
}

char** px_proxy_factory_get_proxies(pxProxyFactory* fabrica, const char* url) {
    return Proxy().get_proxies(fabrica, url);
}

void px_proxy_factory_free_proxies(char** proxies) {
    Proxy().free_proxies(proxies);
}

void px_proxy_factory_free(pxProxyFactory* fabrica) {
    Proxy().factory_free(fabrica);
}

} // extern "C"
