// libproxy is loaded when the first transfer asks for the system's proxy,
// not at every start of the wizard. These are the functions the client
// calls, under their own names.
#include "platform/BibliotecaDinamica.h"

#include <proxy.h>

namespace {

#define FUNCOES_PROXY(X)                                                                                     \
    X(px_proxy_factory_new)                                                                                  \
    X(px_proxy_factory_get_proxies)                                                                          \
    X(px_proxy_factory_free_proxies)                                                                         \
    X(px_proxy_factory_free)

PLATAFORMA_TABELA_FUNCOES(FuncoesProxy, Proxy, "libproxy.so.1", FUNCOES_PROXY)

} // namespace

// Without the library there is no factory, and so no system proxy: the
// transfers go direct unless the user's own proxy settings name one.
extern "C" {

pxProxyFactory* px_proxy_factory_new() {
    return Proxy().carregadas ? Proxy().px_proxy_factory_new() : nullptr;
}

char** px_proxy_factory_get_proxies(pxProxyFactory* fabrica, const char* url) {
    return Proxy().px_proxy_factory_get_proxies(fabrica, url);
}

void px_proxy_factory_free_proxies(char** proxies) {
    Proxy().px_proxy_factory_free_proxies(proxies);
}

void px_proxy_factory_free(pxProxyFactory* fabrica) {
    Proxy().px_proxy_factory_free(fabrica);
}

} // extern "C"
