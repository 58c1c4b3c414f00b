#pragma once

#include "certs/OrvCertificados.h"

#include <QString>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <optional>

// The PIN of the token named Token; no answer gives up. A wrong PIN is never
// asked again within the same look-up, so a token is not locked by retries.
using TPedePin = std::function<std::optional<QString>(const QString& Token)>;

// A certificate of the store as OpenSSL takes it for a TLS handshake. The
// private key never leaves the token that keeps it (the database's own for A1,
// the external one for A3): every signature OpenSSL asks of Chave is made by
// that token.
struct TCredencialTls {
    struct Libera {
        void operator()(X509* Cert) const noexcept { X509_free(Cert); }
        void operator()(EVP_PKEY* Chave) const noexcept { EVP_PKEY_free(Chave); }
    };
    std::unique_ptr<X509, Libera> Certificado;
    std::unique_ptr<EVP_PKEY, Libera> Chave;
};

// Raises EOrvErro when the store holds no usable private key for Cert (none,
// the token refused the PIN, or a key of a kind other than RSA).
TCredencialTls CredencialTls(const TCertificado& Cert, const TPedePin& PedePin);
// The same over a key already found (certs/OrvChavePrivada.h).
struct TChaveNss;
TCredencialTls CredencialTls(const TCertificado& Cert, std::shared_ptr<TChaveNss> ChaveNss);
