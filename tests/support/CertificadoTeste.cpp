/*
 * Builds a self-signed certificate with OpenSSL from a fresh 2048-bit RSA key, with one name as
 * both subject and issuer, a subject alternative name and a SHA-256 signature, then writes
 * certificate and key as PEM files into a new sandbox folder. Each OpenSSL object here is held by
 * a unique_ptr with Libera as its deleter, so a throw from Confere partway frees what was already
 * made.
 */
#include "support/CertificadoTeste.h"

#include "support/Sandbox.h"

#include <QHostAddress>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace suporte {

namespace {

// One deleter for every OpenSSL type used, picked by overload, so a single type serves each
// unique_ptr here.
struct Libera {
    void operator()(EVP_PKEY* p) const noexcept { EVP_PKEY_free(p); }
    void operator()(X509* x) const noexcept { X509_free(x); }
    void operator()(X509_EXTENSION* e) const noexcept { X509_EXTENSION_free(e); }
    void operator()(BIO* b) const noexcept { BIO_free(b); }
};

void Confere(bool Ok, const char* Passo) {
    if (!Ok)
        throw std::runtime_error(std::string("certificado de teste: ") + Passo);
}

// Opens the path for writing as a BIO and runs Escreve on it; the PEM writers answer 1 on success,
// and anything else throws.
void GravaPem(const QString& Caminho, const std::function<int(BIO*)>& Escreve) {
    const std::unique_ptr<BIO, Libera> arquivo(BIO_new_file(Caminho.toLocal8Bit().constData(), "w"));
    Confere(arquivo && Escreve(arquivo.get()) == 1, "gravar PEM");
}

} // namespace

CertificadoTeste GeraCertificado(const QString& Nome, int DiasInicio, int DiasFim) {
    const std::unique_ptr<EVP_PKEY, Libera> chave(EVP_RSA_gen(2048));
    Confere(chave != nullptr, "chave RSA");
    const std::unique_ptr<X509, Libera> certificado(X509_new());
    X509* x = certificado.get();
    // The value 2 means X.509 version 3, which the alternative-name extension needs.
    X509_set_version(x, 2);
    // Static, so each certificate made in the run gets its own serial, incremented before use.
    static long serial = 0x5EED;
    ASN1_INTEGER_set(X509_get_serialNumber(x), ++serial);
    // Offsets in seconds from now: with the defaults -1 and 30, the certificate is valid from a
    // day ago to thirty days ahead.
    X509_gmtime_adj(X509_getm_notBefore(x), static_cast<long>(DiasInicio) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(x), static_cast<long>(DiasFim) * 86400);
    X509_set_pubkey(x, chave.get());
    X509_NAME* nome = X509_get_subject_name(x);
    const QByteArray cn = Nome.toUtf8();
    X509_NAME_add_entry_by_txt(nome, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>("Orvanta Teste"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(nome, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn.constData()), -1, -1, 0);
    // Issuer set to the subject makes the certificate self-signed.
    X509_set_issuer_name(x, nome);
    const QByteArray alternativo =
        (QHostAddress(Nome).isNull() ? QStringLiteral("DNS:") : QStringLiteral("IP:")).toLatin1() + cn;
    X509V3_CTX contexto;
    X509V3_set_ctx_nodb(&contexto);
    X509V3_set_ctx(&contexto, x, x, nullptr, nullptr, 0);
    const std::unique_ptr<X509_EXTENSION, Libera> extensao(
        X509V3_EXT_conf_nid(nullptr, &contexto, NID_subject_alt_name, alternativo.constData()));
    Confere(extensao && X509_add_ext(x, extensao.get(), -1) == 1, "nome alternativo");
    Confere(X509_sign(x, chave.get(), EVP_sha256()) > 0, "assinatura");

    const QString pasta = Sandbox::NovaPasta(QStringLiteral("certificado"));
    CertificadoTeste arquivos{pasta + QStringLiteral("/certificado.pem"),
                              pasta + QStringLiteral("/chave.pem")};
    GravaPem(arquivos.Certificado, [x](BIO* b) { return PEM_write_bio_X509(b, x); });
    GravaPem(arquivos.Chave, [&chave](BIO* b) {
        return PEM_write_bio_PrivateKey(b, chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return arquivos;
}

} // namespace suporte
