// NSS is loaded when the certificate library first needs it (the store, a
// digest, a key), not when a program that links the library starts. Its five
// libraries with NSPR cost every start of the wizard thousands of relocations
// and their page faults, and no step of an update uses a certificate. These
// are the functions of NSS and NSPR that the library calls, under their own
// names: each passes its arguments on to the library's, loaded once.
#include "platform/BibliotecaDinamica.h"

#include <cert.h>
#include <cryptohi.h>
#include <keyhi.h>
#include <nss.h>
#include <pk11pub.h>
#include <plstr.h>
#include <prerror.h>
#include <secasn1.h>
#include <secitem.h>
#include <secoid.h>

namespace {

// libnss3 re-exports the utility functions of libnssutil3 and brings NSPR
// along, so one handle reaches all of them.
constexpr const char* BibliotecaNss = "libnss3.so";

// The wrappers below reach each function as a member of Nss() under the same name, so every
// function a wrapper forwards to must be listed here.
#define FUNCOES_NSS(X)                                                                                       \
    X(CERT_DecodeAVAValue)                                                                                   \
    X(CERT_DestroyCertList)                                                                                  \
    X(CERT_DestroyCertificate)                                                                               \
    X(CERT_DupCertificate)                                                                                   \
    X(CERT_GetAVATag)                                                                                        \
    X(CERT_GetCertTimes)                                                                                     \
    X(CERT_IsUserCert)                                                                                       \
    X(NSS_Get_SECKEY_EncryptedPrivateKeyInfoTemplate)                                                        \
    X(NSS_InitContext)                                                                                       \
    X(NSS_IsInitialized)                                                                                     \
    X(NSS_ShutdownContext)                                                                                   \
    X(PK11_CopyTokenPrivKeyToSessionPrivKey)                                                                 \
    X(PK11_ExportEncryptedPrivKeyInfoV2)                                                                     \
    X(PK11_FindKeyByAnyCert)                                                                                 \
    X(PK11_FreeSlot)                                                                                         \
    X(PK11_GenerateRandom)                                                                                   \
    X(PK11_GetTokenName)                                                                                     \
    X(PK11_HashBuf)                                                                                          \
    X(PK11_IsInternal)                                                                                       \
    X(PK11_KeyForCertExists)                                                                                 \
    X(PK11_ListCerts)                                                                                        \
    X(PK11_ReferenceSlot)                                                                                    \
    X(PK11_SetPasswordFunc)                                                                                  \
    X(PK11_SignWithMechanism)                                                                                \
    X(PL_strdup)                                                                                             \
    X(PR_ErrorToString)                                                                                      \
    X(PR_GetError)                                                                                           \
    X(SECITEM_FreeItem)                                                                                      \
    X(SECKEY_DestroyEncryptedPrivateKeyInfo)                                                                 \
    X(SECKEY_DestroyPrivateKey)                                                                              \
    X(SECKEY_GetPrivateKeyType)                                                                              \
    X(SECOID_FindOIDTag)                                                                                     \
    X(SEC_ASN1EncodeItem)                                                                                    \
    X(SGN_Digest)

// Builds the table read through Nss(). Its carregadas member tells whether libnss3.so was loaded,
// and each listed name is a member that forwards to the loaded function.
PLATAFORMA_TABELA_FUNCOES(FuncoesNss, Nss, BibliotecaNss, FUNCOES_NSS)

} // namespace

// Without the library NSS never starts: opening a database or a digest fails
// and the error text names the library that is missing. The other functions
// take an object only a loaded NSS hands out, so they are not reached.
extern "C" {

// Without the library this answers nullptr. AbreBanco then raises its store message. The text
// comes from UltimoErro, through PR_GetError and PR_ErrorToString below, and names the missing
// library.
NSSInitContext* NSS_InitContext(const char* configdir, const char* certPrefix, const char* keyPrefix,
                                const char* secmodName, NSSInitParameters* initParams, PRUint32 flags) {
    return Nss().carregadas
               ? Nss().NSS_InitContext(configdir, certPrefix, keyPrefix, secmodName, initParams, flags)
               : nullptr;
}

// Answers PR_FALSE when the library is not loaded. GaranteNss then calls NSS_InitContext, which
// also answers nullptr, so nothing is opened and no error is raised there.
PRBool NSS_IsInitialized() {
    return Nss().carregadas ? Nss().NSS_IsInitialized() : PR_FALSE;
}

// Not guarded. Its only caller is the deleter in Banco, and a unique_ptr deleter runs only on a
// non-null context, which only a loaded library returns.
SECStatus NSS_ShutdownContext(NSSInitContext* contexto) {
    return Nss().NSS_ShutdownContext(contexto);
}

PRErrorCode PR_GetError() {
    // PR_UNKNOWN_ERROR gives UltimoErro a code to pass on when NSS never loaded.
    return Nss().carregadas ? Nss().PR_GetError() : PR_UNKNOWN_ERROR;
}

const char* PR_ErrorToString(PRErrorCode codigo, PRLanguageCode idioma) {
    // The text is not empty, so UltimoErro shows it instead of falling back to "erro" with the
    // code.
    return Nss().carregadas ? Nss().PR_ErrorToString(codigo, idioma) : "libnss3.so could not be loaded";
}

SECStatus PK11_HashBuf(SECOidTag hashAlg, unsigned char* out, const unsigned char* in, PRInt32 len) {
    // Callers see SECFailure and must not read out, which is left unwritten.
    return Nss().carregadas ? Nss().PK11_HashBuf(hashAlg, out, in, len) : SECFailure;
}

SECStatus PK11_GenerateRandom(unsigned char* data, int len) {
    // As with hashing, data is left unwritten on SECFailure.
    return Nss().carregadas ? Nss().PK11_GenerateRandom(data, len) : SECFailure;
}

void PK11_SetPasswordFunc(PK11PasswordFunc func) {
    // Dropped silently when unloaded: no database or token can be open then, so no password will
    // ever be asked for.
    if (Nss().carregadas)
        Nss().PK11_SetPasswordFunc(func);
}

CERTCertList* PK11_ListCerts(PK11CertListType type, void* pwarg) {
    // nullptr means no list. A ListaCertificados holding nullptr never calls CERT_DestroyCertList.
    return Nss().carregadas ? Nss().PK11_ListCerts(type, pwarg) : nullptr;
}

// The value returned is a new SECItem, to be released with SECITEM_FreeItem and freeit set to
// PR_TRUE.
SECItem* CERT_DecodeAVAValue(const SECItem* derAVAValue) {
    return Nss().CERT_DecodeAVAValue(derAVAValue);
}

// The release function behind nss::ListaCertificados.
void CERT_DestroyCertList(CERTCertList* certs) {
    Nss().CERT_DestroyCertList(certs);
}

// Drops one reference. Each CERT_DupCertificate needs one matching call.
void CERT_DestroyCertificate(CERTCertificate* cert) {
    Nss().CERT_DestroyCertificate(cert);
}

// Adds a reference to the same certificate rather than copying it.
CERTCertificate* CERT_DupCertificate(CERTCertificate* c) {
    return Nss().CERT_DupCertificate(c);
}

SECOidTag CERT_GetAVATag(CERTAVA* ava) {
    return Nss().CERT_GetAVATag(ava);
}

// Both times come as PRTime, microseconds since the epoch in UTC.
SECStatus CERT_GetCertTimes(const CERTCertificate* c, PRTime* notBefore, PRTime* notAfter) {
    return Nss().CERT_GetCertTimes(c, notBefore, notAfter);
}

// SlotDaChave uses this to find a certificate stored beside a key on a token whose keys stay
// hidden until login.
PRBool CERT_IsUserCert(CERTCertificate* cert) {
    return Nss().CERT_IsUserCert(cert);
}

const SEC_ASN1Template* NSS_Get_SECKEY_EncryptedPrivateKeyInfoTemplate(void* arg, PRBool enc) {
    return Nss().NSS_Get_SECKEY_EncryptedPrivateKeyInfoTemplate(arg, enc);
}

SECKEYPrivateKey* PK11_CopyTokenPrivKeyToSessionPrivKey(PK11SlotInfo* destSlot, SECKEYPrivateKey* privKey) {
    return Nss().PK11_CopyTokenPrivKeyToSessionPrivKey(destSlot, privKey);
}

SECKEYEncryptedPrivateKeyInfo* PK11_ExportEncryptedPrivKeyInfoV2(PK11SlotInfo* slot, SECOidTag pbeTag,
                                                                 SECOidTag encTag, SECOidTag prfTag,
                                                                 SECItem* pwitem, SECKEYPrivateKey* pk,
                                                                 int iteration, void* pwArg) {
    return Nss().PK11_ExportEncryptedPrivKeyInfoV2(slot, pbeTag, encTag, prfTag, pwitem, pk, iteration,
                                                   pwArg);
}

SECKEYPrivateKey* PK11_FindKeyByAnyCert(CERTCertificate* cert, void* wincx) {
    return Nss().PK11_FindKeyByAnyCert(cert, wincx);
}

// The release function behind nss::Slot, so each slot handed to a Slot must carry its own
// reference.
void PK11_FreeSlot(PK11SlotInfo* slot) {
    Nss().PK11_FreeSlot(slot);
}

char* PK11_GetTokenName(PK11SlotInfo* slot) {
    return Nss().PK11_GetTokenName(slot);
}

// SlotDaChave uses this to skip NSS's own software token when it falls back to the certificate's
// slot.
PRBool PK11_IsInternal(PK11SlotInfo* slot) {
    return Nss().PK11_IsInternal(slot);
}

// A non-null slot comes back referenced, and SlotDaChave wraps it in a Slot directly.
PK11SlotInfo* PK11_KeyForCertExists(CERTCertificate* cert, CK_OBJECT_HANDLE* keyPtr, void* wincx) {
    return Nss().PK11_KeyForCertExists(cert, keyPtr, wincx);
}

PK11SlotInfo* PK11_ReferenceSlot(PK11SlotInfo* slot) {
    // Gives SlotDaChave a reference of its own to Cert->slot. Without it, the Slot's PK11_FreeSlot
    // would release the certificate's reference.
    return Nss().PK11_ReferenceSlot(slot);
}

SECStatus PK11_SignWithMechanism(SECKEYPrivateKey* key, CK_MECHANISM_TYPE mechanism, const SECItem* param,
                                 SECItem* sig, const SECItem* hash) {
    return Nss().PK11_SignWithMechanism(key, mechanism, param, sig, hash);
}

char* PL_strdup(const char* s) {
    return Nss().PL_strdup(s);
}

// With freeit set to PR_TRUE the SECItem structure is freed too, not just its data.
void SECITEM_FreeItem(SECItem* zap, PRBool freeit) {
    Nss().SECITEM_FreeItem(zap, freeit);
}

// freeit works the same way here, for the structure as a whole.
void SECKEY_DestroyEncryptedPrivateKeyInfo(SECKEYEncryptedPrivateKeyInfo* epki, PRBool freeit) {
    Nss().SECKEY_DestroyEncryptedPrivateKeyInfo(epki, freeit);
}

void SECKEY_DestroyPrivateKey(SECKEYPrivateKey* key) {
    Nss().SECKEY_DestroyPrivateKey(key);
}

KeyType SECKEY_GetPrivateKeyType(const SECKEYPrivateKey* privKey) {
    return Nss().SECKEY_GetPrivateKeyType(privKey);
}

SECOidTag SECOID_FindOIDTag(const SECItem* oid) {
    // Answers SEC_OID_UNKNOWN for an OID NSS does not know.
    return Nss().SECOID_FindOIDTag(oid);
}

SECItem* SEC_ASN1EncodeItem(PLArenaPool* pool, SECItem* dest, const void* src, const SEC_ASN1Template* t) {
    // With a null pool the encoding is heap-allocated and must be released with SECITEM_FreeItem.
    return Nss().SEC_ASN1EncodeItem(pool, dest, src, t);
}

SECStatus SGN_Digest(SECKEYPrivateKey* privKey, SECOidTag algtag, SECItem* result, SECItem* digest) {
    // Takes a digest already computed and signs it as a digest of the algorithm algtag names.
    return Nss().SGN_Digest(privKey, algtag, result, digest);
}

} // extern "C"
