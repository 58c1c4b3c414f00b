// libssl is loaded with libcurl, which brings it along, and not when the
// program starts: its relocations cost every start of the wizard, whose first
// page makes no transfer. These are the functions of libssl that the client
// calls, under their own names; each passes its arguments on to the
// library's. They are all called from inside a transfer, with an SSL object
// or context that libcurl made, so the library is already in the process
// whenever one of them runs.
#include "platform/BibliotecaDinamica.h"

#include <openssl/ssl.h>

namespace {

#define FUNCOES_SSL(X)                                                                                       \
    X(SSL_CIPHER_get_cipher_nid)                                                                             \
    X(SSL_CTX_get0_param)                                                                                    \
    X(SSL_CTX_get_ex_data)                                                                                   \
    X(SSL_CTX_set_client_cert_cb)                                                                            \
    X(SSL_CTX_set_ex_data)                                                                                   \
    X(SSL_CTX_set_verify)                                                                                    \
    X(SSL_get1_peer_certificate)                                                                             \
    X(SSL_get_SSL_CTX)                                                                                       \
    X(SSL_get_current_cipher)                                                                                \
    X(SSL_get_ex_data_X509_STORE_CTX_idx)                                                                    \
    X(SSL_get_pending_cipher)                                                                                \
    X(SSL_version)

PLATAFORMA_TABELA_FUNCOES(FuncoesSsl, Ssl, "libssl.so.3", FUNCOES_SSL)

} // namespace

extern "C" {

int SSL_CIPHER_get_cipher_nid(const SSL_CIPHER* c) {
    return Ssl().SSL_CIPHER_get_cipher_nid(c);
}

X509_VERIFY_PARAM* SSL_CTX_get0_param(SSL_CTX* ctx) {
    return Ssl().SSL_CTX_get0_param(ctx);
}

void* SSL_CTX_get_ex_data(const SSL_CTX* ssl, int idx) {
    return Ssl().SSL_CTX_get_ex_data(ssl, idx);
}

void SSL_CTX_set_client_cert_cb(SSL_CTX* ctx, int (*client_cert_cb)(SSL* ssl, X509** x509, EVP_PKEY** pkey)) {
    Ssl().SSL_CTX_set_client_cert_cb(ctx, client_cert_cb);
}

int SSL_CTX_set_ex_data(SSL_CTX* ssl, int idx, void* data) {
    return Ssl().SSL_CTX_set_ex_data(ssl, idx, data);
}

void SSL_CTX_set_verify(SSL_CTX* ctx, int mode, SSL_verify_cb callback) {
    Ssl().SSL_CTX_set_verify(ctx, mode, callback);
}

X509* SSL_get1_peer_certificate(const SSL* s) {
    return Ssl().SSL_get1_peer_certificate(s);
}

SSL_CTX* SSL_get_SSL_CTX(const SSL* ssl) {
    return Ssl().SSL_get_SSL_CTX(ssl);
}

const SSL_CIPHER* SSL_get_current_cipher(const SSL* s) {
    return Ssl().SSL_get_current_cipher(s);
}

int SSL_get_ex_data_X509_STORE_CTX_idx() {
    return Ssl().SSL_get_ex_data_X509_STORE_CTX_idx();
}

const SSL_CIPHER* SSL_get_pending_cipher(const SSL* s) {
    return Ssl().SSL_get_pending_cipher(s);
}

int SSL_version(const SSL* ssl) {
    return Ssl().SSL_version(ssl);
}

} // extern "C"
