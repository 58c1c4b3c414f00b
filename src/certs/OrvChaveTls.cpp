// RSA_METHOD is the one way OpenSSL offers to put a key that lives elsewhere
// under an EVP_PKEY without writing a whole provider; it is deprecated API, so
// this unit alone asks OpenSSL not to warn about it.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "certs/OrvChaveTls.h"

#include "certs/Nss.h"
#include "certs/OrvChavePrivada.h"
#include "platform/OrvExcecoes.h"

#include <openssl/rsa.h>

namespace {

struct LiberaRsaNum {
    void operator()(BIGNUM* Numero) const noexcept { BN_free(Numero); }
};
using TNumero = std::unique_ptr<BIGNUM, LiberaRsaNum>;

// PKCS#1 v1.5 signatures (TLS 1.2) arrive as the DigestInfo to be padded;
// PSS signatures (TLS 1.3) arrive already padded by OpenSSL and need the raw
// operation. Either way the token signs.
int AssinaNoToken(int Tamanho, const unsigned char* De, unsigned char* Para, RSA* Rsa, int Preenchimento) {
    const auto* compartilhada = static_cast<const std::shared_ptr<TChaveNss>*>(RSA_get_app_data(Rsa));
    const TChaveNss* chave = compartilhada ? compartilhada->get() : nullptr;
    CK_MECHANISM_TYPE mecanismo = 0;
    if (Preenchimento == RSA_PKCS1_PADDING)
        mecanismo = CKM_RSA_PKCS;
    else if (Preenchimento == RSA_NO_PADDING)
        mecanismo = CKM_RSA_X_509;
    else
        return -1;
    if (!chave || Tamanho < 0)
        return -1;
    SECItem dados{siBuffer, const_cast<unsigned char*>(De), static_cast<unsigned>(Tamanho)};
    SECItem assinatura{siBuffer, Para, static_cast<unsigned>(RSA_size(Rsa))};
    if (PK11_SignWithMechanism(chave->Chave.get(), mecanismo, nullptr, &assinatura, &dados) != SECSuccess)
        return -1;
    return static_cast<int>(assinatura.len);
}

int LiberaRsa(RSA* Rsa) {
    delete static_cast<std::shared_ptr<TChaveNss>*>(RSA_get_app_data(Rsa));
    return 1;
}

const RSA_METHOD* MetodoNss() {
    struct LiberaMetodo {
        void operator()(RSA_METHOD* Metodo) const noexcept { RSA_meth_free(Metodo); }
    };
    // The public operations stay OpenSSL's own.
    static const std::unique_ptr<RSA_METHOD, LiberaMetodo> metodo = [] {
        std::unique_ptr<RSA_METHOD, LiberaMetodo> m(RSA_meth_dup(RSA_get_default_method()));
        if (m) {
            RSA_meth_set1_name(m.get(), "Orvanta NSS");
            RSA_meth_set_priv_enc(m.get(), &AssinaNoToken);
            RSA_meth_set_priv_dec(m.get(), nullptr);
            RSA_meth_set_finish(m.get(), &LiberaRsa);
        }
        return m;
    }();
    return metodo.get();
}

[[noreturn]] void Falha(const QString& Motivo) {
    throw EOrvErro(
        QStringLiteral("Erro ao obter chave privada do certificado digital. Erro: %1").arg(Motivo));
}

} // namespace

TCredencialTls CredencialTls(const TCertificado& Cert, const TPedePin& PedePin) {
    if (!Cert.CertCtx())
        Falha(QStringLiteral("certificado ausente"));
    std::shared_ptr<TChaveNss> chaveNss = ChavePrivada(Cert, PedePin);
    if (!chaveNss)
        Falha(nss::UltimoErro());
    return CredencialTls(Cert, std::move(chaveNss));
}

TCredencialTls CredencialTls(const TCertificado& Cert, std::shared_ptr<TChaveNss> ChaveNss) {
    CERTCertificate* nssCert = Cert.CertCtx();
    if (SECKEY_GetPrivateKeyType(ChaveNss->Chave.get()) != rsaKey)
        Falha(QStringLiteral("a chave não é RSA"));

    const unsigned char* der = nssCert->derCert.data;
    TCredencialTls credencial;
    credencial.Certificado.reset(d2i_X509(nullptr, &der, static_cast<long>(nssCert->derCert.len)));
    const RSA* publica =
        credencial.Certificado ? EVP_PKEY_get0_RSA(X509_get0_pubkey(credencial.Certificado.get())) : nullptr;
    if (!publica)
        Falha(QStringLiteral("a chave não é RSA"));

    struct Libera {
        void operator()(RSA* Rsa) const noexcept { RSA_free(Rsa); }
    };
    const std::unique_ptr<RSA, Libera> rsa(RSA_new());
    const RSA_METHOD* metodo = MetodoNss();
    TNumero modulo(BN_dup(RSA_get0_n(publica)));
    TNumero expoente(BN_dup(RSA_get0_e(publica)));
    if (!rsa || !metodo || !modulo || !expoente || RSA_set_method(rsa.get(), metodo) != 1 ||
        RSA_set0_key(rsa.get(), modulo.get(), expoente.get(), nullptr) != 1)
        Falha(QStringLiteral("sem memória"));
    // The RSA key owns both numbers now.
    (void)modulo.release();
    (void)expoente.release();
    // From here the RSA key holds a share of the NSS key; LiberaRsa lets it go.
    RSA_set_app_data(rsa.get(), new std::shared_ptr<TChaveNss>(std::move(ChaveNss)));
    credencial.Chave.reset(EVP_PKEY_new());
    if (!credencial.Chave || EVP_PKEY_set1_RSA(credencial.Chave.get(), rsa.get()) != 1)
        Falha(QStringLiteral("sem memória"));
    return credencial;
}
