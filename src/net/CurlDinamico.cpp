// libcurl is loaded on the first transfer, not when the program starts.
// With the libraries it brings along (LDAP, SASL, GnuTLS, SSH, RTMP, HTTP/2)
// it took about a seventh of the page faults and of the loader's time of
// every start of the wizard, whose first page makes no transfer. These are
// the functions of libcurl that the client calls, under their own names:
// each passes its arguments on to the library's, loaded once.
#define CURL_DISABLE_TYPECHECK
#include "platform/BibliotecaDinamica.h"

#include <cstdarg>
#include <curl/curl.h>

namespace {

#define FUNCOES_CURL(X)                                                                                      \
    X(curl_global_init)                                                                                      \
    X(curl_easy_init)                                                                                        \
    X(curl_easy_setopt)                                                                                      \
    X(curl_easy_perform)                                                                                     \
    X(curl_easy_getinfo)                                                                                     \
    X(curl_easy_reset)                                                                                       \
    X(curl_easy_cleanup)                                                                                     \
    X(curl_easy_strerror)                                                                                    \
    X(curl_slist_append)                                                                                     \
    X(curl_slist_free_all)                                                                                   \
    X(curl_version_info)

PLATAFORMA_TABELA_FUNCOES(FuncoesCurl, Curl, "libcurl.so.4", FUNCOES_CURL)

} // namespace

// Without the library nothing starts: the client reports that it obtained
// no session handle, and the transfer fails as any other would.
extern "C" {

CURLcode curl_global_init(long flags) {
    return Curl().carregadas ? Curl().curl_global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init() {
    return Curl().carregadas ? Curl().curl_easy_init() : nullptr;
}

// These two keep libcurl's own signatures, whose last named parameter is an
// enumeration: clang calls va_start on it undefined, since an enumeration may
// be promoted, but curl's enumerations are passed as int, as libcurl itself
// takes them, and the signatures cannot change.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif

// The option's number tells the type of its value, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    va_list valor;
    va_start(valor, option);
    CURLcode codigo;
    const auto setopt = Curl().curl_easy_setopt;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        codigo = setopt(curl, option, va_arg(valor, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        codigo = setopt(curl, option, va_arg(valor, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        codigo = setopt(curl, option, va_arg(valor, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        codigo = setopt(curl, option, va_arg(valor, curl_off_t));
    } else {
        codigo = setopt(curl, option, va_arg(valor, void*));
    }
    va_end(valor);
    return codigo;
}

CURLcode curl_easy_perform(CURL* curl) {
    return Curl().curl_easy_perform(curl);
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    va_list destino;
    va_start(destino, info);
    const CURLcode codigo = Curl().curl_easy_getinfo(curl, info, va_arg(destino, void*));
    va_end(destino);
    return codigo;
}

#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void curl_easy_reset(CURL* curl) {
    Curl().curl_easy_reset(curl);
}

void curl_easy_cleanup(CURL* curl) {
    Curl().curl_easy_cleanup(curl);
}

const char* curl_easy_strerror(CURLcode codigo) {
    return Curl().carregadas ? Curl().curl_easy_strerror(codigo) : "libcurl.so.4 could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* lista, const char* texto) {
    return Curl().carregadas ? Curl().curl_slist_append(lista, texto) : nullptr;
}

void curl_slist_free_all(curl_slist* lista) {
    Curl().curl_slist_free_all(lista);
}

curl_version_info_data* curl_version_info(CURLversion versao) {
    return Curl().curl_version_info(versao);
}

} // extern "C"
