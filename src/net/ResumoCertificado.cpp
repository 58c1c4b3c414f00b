/*
 * Turns OpenSSL's view of a server certificate and its connection into the client's TCertificate
 * summary, and its failure reasons into text. Each field is read separately, and a field that
 * cannot be read is left empty rather than failing the whole summary. Verification error codes are
 * mapped to the client's reason categories. A set of reasons is joined into the log's words in a
 * fixed order.
 */
#include "net/ResumoCertificado.h"

#include <QStringList>
#include <array>
#include <memory>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace {

// Converts to broken-down UTC fields. Since tm counts years from 1900 and months from 0,
// 2030-01-15 arrives as 130 and 0. A missing or unreadable time gives a null QDateTime.
QDateTime DataDoCertificado(const ASN1_TIME* Tempo) {
    struct tm t = {};
    if (!Tempo || ASN1_TIME_to_tm(Tempo, &t) != 1)
        return QDateTime();
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday), QTime(t.tm_hour, t.tm_min, t.tm_sec),
                     Qt::UTC);
}

// "CN=localhost;O=Orvanta": the parts of a name, one after the other.
QString TextoDoNome(const X509_NAME* Nome, int SoNid = NID_undef) {
    // With SoNid, only values of that attribute are kept, without the "CN=" prefix, so a subject
    // with two CN entries gives "a;b". Entries whose value cannot be converted to UTF-8 are
    // skipped.
    QStringList partes;
    for (int i = 0; i < X509_NAME_entry_count(Nome); ++i) {
        const X509_NAME_ENTRY* entrada = X509_NAME_get_entry(Nome, i);
        const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entrada));
        if (SoNid != NID_undef && nid != SoNid)
            continue;
        unsigned char* utf8 = nullptr;
        const int tamanho = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(entrada));
        if (tamanho < 0)
            continue;
        const QString valor = QString::fromUtf8(reinterpret_cast<const char*>(utf8), tamanho);
        OPENSSL_free(utf8);
        partes.append(SoNid != NID_undef ? valor
                                         : QString::fromLatin1(OBJ_nid2sn(nid)) + QLatin1Char('=') + valor);
    }
    return partes.join(QLatin1Char(';'));
}

QString SerialDoCertificado(const X509* Certificado) {
    // A serial of any length goes through a BIGNUM to hexadecimal text, and the unique_ptr frees
    // it on every return. A serial that cannot be converted gives empty text.
    std::unique_ptr<BIGNUM, decltype(&BN_free)> numero(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(Certificado), nullptr), &BN_free);
    if (!numero)
        return QString();
    char* hex = BN_bn2hex(numero.get());
    const QString texto = QString::fromLatin1(hex);
    OPENSSL_free(hex);
    return texto;
}

QString AlgoritmoDeAssinatura(const X509* Certificado) {
    const ASN1_OBJECT* oid = OBJ_nid2obj(X509_get_signature_nid(Certificado));
    std::array<char, 128> texto = {};
    // The last argument 1 asks for the dotted numeric form, never a name. An unknown NID gives
    // empty text. One identifier is given a name below, and any other stays numeric.
    if (!oid || OBJ_obj2txt(texto.data(), texto.size(), oid, 1) <= 0)
        return QString();
    const QString numerico = QString::fromLatin1(texto.data());
    return numerico == QLatin1String("1.2.840.113549.1.1.11") ? QStringLiteral("sha256WithRSAEncryption")
                                                              : numerico;
}

// The protocol numbers the system's certificate summaries have always used.
QString NomeDoProtocolo(int VersaoSsl) {
    // Protocols up to TLS 1.2 have names. TLS 1.3 is reported under a fixed number, and anything
    // else under OpenSSL's own version number, both after "<other> ".
    int numero = 0;
    switch (VersaoSsl) {
    case SSL3_VERSION:
        return QStringLiteral("SSL3");
    case TLS1_VERSION:
        return QStringLiteral("TLS1");
    case TLS1_1_VERSION:
        return QStringLiteral("TLS1_1");
    case TLS1_2_VERSION:
        return QStringLiteral("TLS1_2");
    case TLS1_3_VERSION:
        numero = 8192;
        break;
    default:
        numero = VersaoSsl;
    }
    return QStringLiteral("<other> ") + QString::number(numero);
}

QString NomeDaCifra(int Nid) {
    // Ciphers map to a family and key size whatever the mode, so the CBC, GCM and CCM forms of
    // AES-128 all give "AES_128". Unlisted NIDs give "<other> " followed by the number.
    switch (Nid) {
    case NID_undef:
        return QStringLiteral("<unencrypted>");
    case NID_des_cbc:
        return QStringLiteral("DES");
    case NID_rc2_cbc:
        return QStringLiteral("RC2");
    case NID_des_ede3_cbc:
        return QStringLiteral("3DES");
    case NID_aes_128_cbc:
    case NID_aes_128_gcm:
    case NID_aes_128_ccm:
        return QStringLiteral("AES_128");
    case NID_aes_192_cbc:
    case NID_aes_192_gcm:
        return QStringLiteral("AES_192");
    case NID_aes_256_cbc:
    case NID_aes_256_gcm:
    case NID_aes_256_ccm:
        return QStringLiteral("AES_256");
    case NID_rc4:
        return QStringLiteral("RC4");
    default:
        return QStringLiteral("<other> ") + QString::number(Nid);
    }
}

} // namespace

// Each OpenSSL verification error falls into one category: a date problem, an unknown or untrusted
// issuer, a name or address mismatch, revocation, a missing or unusable revocation list, or the
// wrong purpose. Any other code becomes InvalidCert.
THTTPSecureFailureReason RazaoDaFalha(int ErroX509) {
    switch (ErroX509) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
        return THTTPSecureFailureReason::CertDateInvalid;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_CERT_UNTRUSTED:
    case X509_V_ERR_INVALID_CA:
        return THTTPSecureFailureReason::InvalidCA;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return THTTPSecureFailureReason::CertCNInvalid;
    case X509_V_ERR_CERT_REVOKED:
        return THTTPSecureFailureReason::CertRevoked;
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
        return THTTPSecureFailureReason::CertRevFailed;
    case X509_V_ERR_INVALID_PURPOSE:
        return THTTPSecureFailureReason::CertWrongUsage;
    default:
        return THTTPSecureFailureReason::InvalidCert;
    }
}

TCertificate ResumoDoCertificado(const X509* Certificado, int VersaoSsl, int CifraNid) {
    TCertificate c;
    // Without a certificate, every field keeps its default, including the protocol and cipher.
    if (!Certificado)
        return c;
    c.Expiry = DataDoCertificado(X509_get0_notAfter(Certificado));
    c.Start = DataDoCertificado(X509_get0_notBefore(Certificado));
    c.Subject = TextoDoNome(X509_get_subject_name(Certificado));
    c.Issuer = TextoDoNome(X509_get_issuer_name(Certificado));
    // The subject is read twice: whole for Subject, and reduced to its common names for CertName.
    c.CertName = TextoDoNome(X509_get_subject_name(Certificado), NID_commonName);
    c.SerialNum = SerialDoCertificado(Certificado);
    c.AlgSignature = AlgoritmoDeAssinatura(Certificado);
    // KeySize keeps its default when the public key cannot be read.
    if (const EVP_PKEY* chave = X509_get0_pubkey(Certificado))
        c.KeySize = EVP_PKEY_get_bits(chave);
    // ProtocolName stays empty when the version is unknown, while the cipher always gets a name,
    // even for NID_undef.
    if (VersaoSsl != 0)
        c.ProtocolName = NomeDoProtocolo(VersaoSsl);
    c.AlgEncryption = NomeDaCifra(CifraNid);
    return c;
}

QString TextoDasRazoes(THTTPSecureFailureReasons Razoes, const QString& NomeDoCertificado) {
    // The table fixes the order of the text, whatever order the reasons were added in. For
    // example, CertNotAccepted together with InvalidCA gives "emissor não reconhecido, recusado".
    static const std::array<std::pair<THTTPSecureFailureReason, const char*>, 9> Textos = {{
        {THTTPSecureFailureReason::InvalidCA, "emissor não reconhecido"},
        {THTTPSecureFailureReason::CertCNInvalid, "emitido para outro nome"},
        {THTTPSecureFailureReason::CertDateInvalid, "fora do prazo de validade"},
        {THTTPSecureFailureReason::CertRevoked, "revogado"},
        {THTTPSecureFailureReason::CertRevFailed, "revogação não verificada"},
        {THTTPSecureFailureReason::CertWrongUsage, "uso não permitido"},
        {THTTPSecureFailureReason::InvalidCert, "certificado inválido"},
        {THTTPSecureFailureReason::SecurityChannelError, "falha no canal seguro"},
        {THTTPSecureFailureReason::CertNotAccepted, "recusado"},
    }};
    QStringList partes;
    for (const auto& [razao, texto] : Textos) {
        if (!Razoes.Contem(razao))
            continue;
        QString parte = QString::fromUtf8(texto);
        // Only the name mismatch quotes the certificate's name, and only when it has one.
        if (razao == THTTPSecureFailureReason::CertCNInvalid && !NomeDoCertificado.isEmpty())
            parte += QStringLiteral(" \"%1\"").arg(NomeDoCertificado);
        partes << parte;
    }
    // An empty set still yields a reason, the same words that InvalidCert alone gives.
    return partes.isEmpty() ? QStringLiteral("certificado inválido") : partes.join(QStringLiteral(", "));
}
