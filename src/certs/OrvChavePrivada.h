#pragma once

// The private key of a certificate as the store's token keeps it. Private to
// the certificate library: the key never leaves its token, every signature
// is asked of the token.
#include "certs/Nss.h"
#include "certs/OrvChaveTls.h"

#include <keyhi.h>
#include <memory>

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
    };
    std::shared_ptr<nss::Banco> Banco;
    TPedidoPin Pin;
    std::unique_ptr<SECKEYPrivateKey, LiberaChave> Chave;
};

// The key of Cert, logging into its token with what PedePin answers; none
// when the store holds no key for it (NSS's error tells why). Found once per
// certificate and kept with it; a failed look-up is tried again next time.
std::shared_ptr<TChaveNss> ChavePrivada(const TCertificado& Cert, const TPedePin& PedePin);
