// Digests and RSA signatures by the two engines of the settings: NSS
// (cryCNG) and OpenSSL (cryCAPI). A key on a token stays there in both;
// OpenSSL reaches it as the TLS client does. An A1 key the store let out
// signs in OpenSSL's memory in both: the same operation, several times
// faster than NSS's software token.
#include "certs/OrvHashAssinatura.h"

#include "certs/OrvCertificados.h"
#include "certs/OrvChavePrivada.h"
#include "platform/OrvExcecoes.h"

#include <cryptohi.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <sechash.h>

namespace {

// Only SHA-1 and SHA-256 pass; AlgoritmoOpenSsl, OidNss and ContextoAssinatura treat every value
// other than sha1 as SHA-256, so both entry points reject the rest here, before any digest or key
// look-up.
bool Suportado(TOrvSignHash Hash) {
    return Hash == sha1 || Hash == sha256;
}

// A PIN goes only to a key on a token; the database's own key needs none.
TPedePin PinDoToken(const TCertificado& Cert, const QString& SenhaPin) {
    // An empty function leaves SenhaDoToken with no PedePin, so NSS gets no PIN from it. Otherwise
    // the same PIN answers for whatever token name NSS passes.
    if (SenhaPin.isEmpty() || Cert.Tipo() != ctA3)
        return {};
    return [SenhaPin](const QString&) { return std::optional<QString>(SenhaPin); };
}

void ExigeCertificado(const TCertificado* Certificado) {
    if (!Certificado || !Certificado->CertCtx())
        throw EOrvErro(QStringLiteral("Certificado não carregado"));
}

QByteArray Base64(const unsigned char* Bytes, unsigned Tamanho) {
    return QByteArray(reinterpret_cast<const char*>(Bytes), static_cast<qsizetype>(Tamanho)).toBase64();
}

// OpenSSL -----------------------------------------------------------------

const EVP_MD* AlgoritmoOpenSsl(TOrvSignHash Hash) {
    return Hash == sha1 ? EVP_sha1() : EVP_sha256();
}

// ERR_get_error takes the earliest error off OpenSSL's queue; the text is cut to fit the 256 bytes
// and stays null-terminated.
QString ErroOpenSsl() {
    char texto[256] = {};
    ERR_error_string_n(ERR_get_error(), texto, sizeof texto);
    return QString::fromLatin1(texto);
}

// A context of Chave ready for PKCS #1 v1.5 signatures of digests made with
// Hash; none when OpenSSL refuses (its error queue tells why).
TChaveNss::TContexto PreparaContexto(EVP_PKEY* Chave, TOrvSignHash Hash) {
    // EVP_PKEY_sign_init must come first, since padding and digest are set on a context already in
    // signing mode. With the digest set, OpenSSL wraps the bytes in a DigestInfo and refuses a
    // digest of the wrong length.
    TChaveNss::TContexto contexto(EVP_PKEY_CTX_new(Chave, nullptr));
    if (!contexto || EVP_PKEY_sign_init(contexto.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(contexto.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_CTX_set_signature_md(contexto.get(), AlgoritmoOpenSsl(Hash)) != 1)
        return nullptr;
    return contexto;
}

// PKCS #1 v1.5 over a digest already made, on a context of PreparaContexto.
QByteArray AssinaDigest(const TChaveNss::TContexto& Contexto, const QByteArray& Digest) {
    EVP_PKEY_CTX* contexto = Contexto.get();
    const auto* digest = reinterpret_cast<const unsigned char*>(Digest.constData());
    // Two calls: the first, with no buffer, gives the maximum size (256 bytes for a 2048-bit key);
    // the second writes it and may report less, hence the truncate. A null context, from a failed
    // PreparaContexto or copy, is reported here with OpenSSL's error.
    size_t tamanho = 0;
    if (!contexto ||
        EVP_PKEY_sign(contexto, nullptr, &tamanho, digest, static_cast<size_t>(Digest.size())) != 1)
        throw EOrvErro(QStringLiteral("CryptSignHash: %1").arg(ErroOpenSsl()));
    QByteArray assinatura(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    if (EVP_PKEY_sign(contexto, reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho, digest,
                      static_cast<size_t>(Digest.size())) != 1)
        throw EOrvErro(QStringLiteral("CryptSignHash: %1").arg(ErroOpenSsl()));
    assinatura.truncate(static_cast<qsizetype>(tamanho));
    return assinatura.toBase64();
}

// The key comes from the per-certificate cache; CredencialTls then wraps it in an EVP_PKEY whose
// private operation is done by NSS, so a token key never leaves the token. A key that is not RSA
// raises there.
TCredencialTls CredencialOpenSsl(const TCertificado& Cert, const QString& SenhaPin) {
    std::shared_ptr<TChaveNss> chave = ChavePrivada(Cert, PinDoToken(Cert, SenhaPin));
    if (!chave)
        throw EOrvErro(
            QStringLiteral(
                "O certificado digital aparenta não estar conectado ou disponível.\r\n\r\nCertifique-se que "
                "o mesmo "
                "está conectado (em caso de cartão ou token) e acessível.\r\nEm caso de dúvidas, verifique "
                "sua "
                "disponibilidade pelo aplicativo de \"Administração de Token\" (se cartão ou token) ou pelo "
                "gerenciamento de certificados digitais (certmgr.msc) do Windows.\r\n\r\nDetalhes técnicos: "
                "[CryptAcquireContext/CryptAcquireCertificatePrivateKey] %1")
                .arg(nss::UltimoErro()));
    return CredencialTls(Cert, std::move(chave));
}

QByteArray DigestOpenSsl(const QByteArray& Data, TOrvSignHash Hash) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    // EVP_Digest is one-shot; tamanho comes back as 20 for SHA-1 or 32 for SHA-256.
    unsigned tamanho = 0;
    if (EVP_Digest(Data.constData(), static_cast<size_t>(Data.size()), digest, &tamanho,
                   AlgoritmoOpenSsl(Hash), nullptr) != 1)
        throw EOrvErro(QStringLiteral("CryptHashData: %1").arg(ErroOpenSsl()));
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(tamanho));
}

// NSS ---------------------------------------------------------------------

SECOidTag OidNss(TOrvSignHash Hash) {
    return Hash == sha1 ? SEC_OID_SHA1 : SEC_OID_SHA256;
}

std::shared_ptr<TChaveNss> ChaveNss(const TCertificado& Cert, const QString& SenhaPin) {
    std::shared_ptr<TChaveNss> chave = ChavePrivada(Cert, PinDoToken(Cert, SenhaPin));
    if (chave)
        return chave;
    // NSS's error is read first, before building the message, so later NSS calls cannot replace
    // it.
    const QString detalhe = nss::UltimoErro();
    if (Cert.Tipo() == ctA3)
        throw EOrvErro(
            QStringLiteral(
                "O cartão/token do certificado digital aparenta não estar conectado ou disponível.\r\n\r\n"
                "Certifique-se que o mesmo está conectado e acessível e, em caso de dúvidas, verifique "
                "sua disponibilidade pelo aplicativo de \"Administração de Token\" do Windows.\r\n\r\n"
                "Detalhes técnicos: [NCryptOpenKey] %1")
                .arg(detalhe));
    throw EOrvErro(
        QStringLiteral("O certificado digital A1 aparenta inválido ou corrompido.\r\n\r\nVerifique sua "
                       "situação no gerenciador de certificados do Windows (certmgr.msc) e tente "
                       "novamente.\r\n\r\nDetalhes técnicos: [NCryptOpenKey] %1")
            .arg(detalhe));
}

QByteArray DigestNss(const QByteArray& Data, TOrvSignHash Hash) {
    nss::GaranteNss();
    // The buffer takes the largest digest NSS knows and is cut afterwards to 20 or 32 bytes, as
    // PK11_HashBuf does not report a length.
    QByteArray digest(HASH_LENGTH_MAX, Qt::Uninitialized);
    if (PK11_HashBuf(OidNss(Hash), reinterpret_cast<unsigned char*>(digest.data()),
                     reinterpret_cast<const unsigned char*>(Data.constData()),
                     static_cast<PRInt32>(Data.size())) != SECSuccess)
        throw EOrvErro(QStringLiteral("PK11_HashBuf: %1").arg(nss::UltimoErro()));
    digest.truncate(Hash == sha1 ? SHA1_LENGTH : SHA256_LENGTH);
    return digest;
}

QByteArray AssinaNss(const TChaveNss& Chave, const QByteArray& Digest, TOrvSignHash Hash) {
    // A key let out into memory signs on a copy of the cached OpenSSL context; any other key goes
    // to SGN_Digest, which builds the DigestInfo from the OID and signs through NSS.
    if (Chave.Memoria)
        return AssinaDigest(Chave.ContextoAssinatura(Hash), Digest);
    SECItem digest{siBuffer, reinterpret_cast<unsigned char*>(const_cast<char*>(Digest.constData())),
                   static_cast<unsigned>(Digest.size())};
    SECItem assinatura{siBuffer, nullptr, 0};
    if (SGN_Digest(Chave.Chave.get(), OidNss(Hash), &assinatura, &digest) != SECSuccess)
        throw EOrvErro(QStringLiteral("SGN_Digest: %1").arg(nss::UltimoErro()));
    // SGN_Digest allocated only the data; the SECItem itself is on the stack, hence PR_FALSE, and
    // the Base64 copy is taken before the free.
    const QByteArray resultado = Base64(assinatura.data, assinatura.len);
    SECITEM_FreeItem(&assinatura, PR_FALSE);
    return resultado;
}

} // namespace

QByteArray TCertFuncs::CalcHashCNG(const TCertificado* Certificado, const QByteArray& Data, TOrvSignHash Hash,
                                   bool Assina, const QString& SenhaPin) {
    if (!Suportado(Hash))
        throw EOrvErro(QStringLiteral("Cálculo HASH não suportado via Crypto CNG."));
    // A plain digest needs no certificate; with Assina the key is found, and a PIN prompt or
    // lookup error happens, before the data is hashed.
    if (!Assina)
        return DigestNss(Data, Hash).toBase64();
    ExigeCertificado(Certificado);
    const std::shared_ptr<TChaveNss> chave = ChaveNss(*Certificado, SenhaPin);
    return AssinaNss(*chave, DigestNss(Data, Hash), Hash);
}

QByteArray TCertFuncs::CalcHashCAPI(const TCertificado* Certificado, const QByteArray& Data,
                                    TOrvSignHash Hash, bool Assina, const QString& SenhaPin) {
    if (!Suportado(Hash))
        throw EOrvErro(QStringLiteral("Cálculo HASH não suportado via CryptoAPI"));
    const QByteArray digest = DigestOpenSsl(Data, Hash);
    if (!Assina)
        return digest.toBase64();
    ExigeCertificado(Certificado);
    // Only a key in memory takes the cached context. A token key, or a failed look-up that
    // ChavePrivada does not cache, goes on to CredencialOpenSsl. That path looks the key up again
    // and raises its own message on failure. Otherwise it builds a fresh context over the RSA
    // method for each signature.
    const std::shared_ptr<TChaveNss> chave = ChavePrivada(*Certificado, PinDoToken(*Certificado, SenhaPin));
    if (chave && chave->Memoria)
        return AssinaDigest(chave->ContextoAssinatura(Hash), digest);
    const TCredencialTls credencial = CredencialOpenSsl(*Certificado, SenhaPin);
    return AssinaDigest(PreparaContexto(credencial.Chave.get(), Hash), digest);
}

TChaveNss::TContexto TChaveNss::ContextoAssinatura(TOrvSignHash Hash) const {
    if (!Memoria)
        return nullptr;
    const std::lock_guard<std::mutex> trava(FTravaModelos);
    // Slot 0 is SHA-1 and slot 1 SHA-256. The lock covers only the lazy creation. A failed
    // PreparaContexto leaves the slot empty, so the next call tries again.
    TContexto& modelo = FModelos.at(Hash == sha1 ? 0 : 1);
    if (!modelo)
        modelo = PreparaContexto(Memoria.get(), Hash);
    // Each caller gets its own copy, so concurrent signatures never share one EVP_PKEY_CTX; a
    // failed copy returns null, which AssinaDigest reports.
    return TContexto(modelo ? EVP_PKEY_CTX_dup(modelo.get()) : nullptr);
}
