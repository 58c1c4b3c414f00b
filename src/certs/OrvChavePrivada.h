#pragma once

// The private key of a certificate as the store keeps it. Private to the
// certificate library: a key on a token never leaves it, every signature is
// asked of the token; an A1 key that the store lets out is read once into
// OpenSSL's memory and signs there.
#include "certs/Nss.h"
#include "certs/OrvChaveTls.h"
#include "certs/OrvSignHash.h"

#include <array>
#include <keyhi.h>
#include <memory>
#include <mutex>
#include <openssl/evp.h>

// What NSS hands to the password function when the token of a key asks for
// its PIN: at the look-up, and again should the token log out before a
// signature.
struct TPedidoPin {
    TPedePin PedePin;
    // NSS may try to log in more than once in one look-up; the person is
    // asked once.
    bool Perguntado = false;
};

// The key and the database it came from. The key keeps a pointer to Pin, so
// Pin goes after it.
struct TChaveNss {
    struct LiberaChave {
        void operator()(SECKEYPrivateKey* Chave) const noexcept { SECKEY_DestroyPrivateKey(Chave); }
        void operator()(EVP_PKEY* Chave) const noexcept { EVP_PKEY_free(Chave); }
        void operator()(EVP_PKEY_CTX* Contexto) const noexcept { EVP_PKEY_CTX_free(Contexto); }
    };
    using TContexto = std::unique_ptr<EVP_PKEY_CTX, LiberaChave>;
    // A context of Memoria for PKCS #1 v1.5 signatures of digests made with
    // Hash, each signature on a copy of its own: setting one up looks the
    // digest up by name in OpenSSL's tables, some 15 µs, a copy next to
    // nothing. None when Memoria is none or OpenSSL refuses.
    TContexto ContextoAssinatura(TOrvSignHash Hash) const;

    std::shared_ptr<nss::Banco> Banco;
    TPedidoPin Pin;
    std::unique_ptr<SECKEYPrivateKey, LiberaChave> Chave;
    // The same key in OpenSSL's memory, for an A1 key the store lets out
    // (never written anywhere): RSA there costs a fraction of NSS's software
    // token. None for a key on a token, or one the store keeps in.
    std::unique_ptr<EVP_PKEY, LiberaChave> Memoria;

private:
    mutable std::mutex FTravaModelos;
    // By TOrvSignHash; made on first use.
    mutable std::array<TContexto, 2> FModelos;
};

// The key of Cert, logging into its token with what PedePin answers; none
// when the store holds no key for it (NSS's error tells why). Found once per
// certificate and kept with it; a failed look-up is tried again next time.
std::shared_ptr<TChaveNss> ChavePrivada(const TCertificado& Cert, const TPedePin& PedePin);
