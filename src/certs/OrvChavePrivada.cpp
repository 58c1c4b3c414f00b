#include "certs/OrvChavePrivada.h"

#include <QScopeGuard>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <plstr.h>
#include <secasn1.h>

namespace {

char* SenhaDoToken(PK11SlotInfo* Slot, PRBool NovaTentativa, void* Argumento) {
    auto* pedido = static_cast<TPedidoPin*>(Argumento);
    // A PIN the token refused is not tried again: tokens lock after a few.
    if (!pedido || !pedido->PedePin || NovaTentativa || pedido->Perguntado)
        return nullptr;
    pedido->Perguntado = true;
    try {
        const std::optional<QString> pin = pedido->PedePin(QString::fromUtf8(PK11_GetTokenName(Slot)));
        // NSS wipes and frees the copy once it has logged in.
        return pin ? PL_strdup(pin->toUtf8().constData()) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// The key as the store lets it out: encrypted (NSS gives a key out no
// other way) under a random secret that lives only in this function, and
// decrypted straight back by OpenSSL. None when the store keeps the key in
// (not extractable) or it is of a kind OpenSSL does not read.
EVP_PKEY* LeNaMemoria(SECKEYPrivateKey* Chave) {
    struct LiberaCifrada {
        void operator()(SECKEYEncryptedPrivateKeyInfo* Info) const noexcept {
            SECKEY_DestroyEncryptedPrivateKeyInfo(Info, PR_TRUE);
        }
    };
    struct Libera {
        void operator()(SECItem* Item) const noexcept { SECITEM_FreeItem(Item, PR_TRUE); }
        void operator()(X509_SIG* Cifrada) const noexcept { X509_SIG_free(Cifrada); }
        void operator()(PKCS8_PRIV_KEY_INFO* Info) const noexcept { PKCS8_PRIV_KEY_INFO_free(Info); }
    };
    unsigned char aleatorio[32];
    if (PK11_GenerateRandom(aleatorio, sizeof aleatorio) != SECSuccess)
        return nullptr;
    QByteArray segredo =
        QByteArray::fromRawData(reinterpret_cast<const char*>(aleatorio), sizeof aleatorio).toHex();
    OPENSSL_cleanse(aleatorio, sizeof aleatorio);
    const auto apaga =
        qScopeGuard([&] { OPENSSL_cleanse(segredo.data(), static_cast<size_t>(segredo.size())); });
    SECItem senha{siBuffer, reinterpret_cast<unsigned char*>(segredo.data()),
                  static_cast<unsigned>(segredo.size())};
    // A random secret needs no slow derivation.
    const std::unique_ptr<SECKEYEncryptedPrivateKeyInfo, LiberaCifrada> cifrada(
        PK11_ExportEncryptedPrivKeyInfoV2(nullptr, SEC_OID_PKCS5_PBKDF2, SEC_OID_AES_256_CBC,
                                          SEC_OID_HMAC_SHA256, &senha, Chave, 1, nullptr));
    if (!cifrada)
        return nullptr;
    // The template through NSS's own accessor: a table of a library that is
    // loaded on first use cannot be linked to by name.
    const std::unique_ptr<SECItem, Libera> der(SEC_ASN1EncodeItem(
        nullptr, nullptr, cifrada.get(), NSS_Get_SECKEY_EncryptedPrivateKeyInfoTemplate(nullptr, PR_FALSE)));
    if (!der)
        return nullptr;
    const unsigned char* bytes = der->data;
    const std::unique_ptr<X509_SIG, Libera> lida(d2i_X509_SIG(nullptr, &bytes, static_cast<long>(der->len)));
    // The decrypted form is wiped when freed.
    const std::unique_ptr<PKCS8_PRIV_KEY_INFO, Libera> aberta(
        lida ? PKCS8_decrypt(lida.get(), segredo.constData(), static_cast<int>(segredo.size())) : nullptr);
    return aberta ? EVP_PKCS82PKEY(aberta.get()) : nullptr;
}

} // namespace

std::shared_ptr<TChaveNss> ChavePrivada(const TCertificado& Cert, const TPedePin& PedePin) {
    static std::once_flag senha;
    std::call_once(senha, [] { PK11_SetPasswordFunc(&SenhaDoToken); });
    const std::lock_guard<std::mutex> trava(Cert.FTravaChave);
    if (Cert.FChave)
        return Cert.FChave;
    auto chave = std::make_shared<TChaveNss>();
    chave->Banco = Cert.Banco();
    chave->Pin.PedePin = PedePin;
    chave->Chave.reset(Cert.CertCtx() ? PK11_FindKeyByAnyCert(Cert.CertCtx(), &chave->Pin) : nullptr);
    if (!chave->Chave)
        return nullptr;
    // A key of the database's own token is read from the database at every
    // signature. Let out, it signs in OpenSSL's memory; kept in, a copy among
    // the token's session objects stays in the token's memory and still signs
    // several times faster.
    PK11SlotInfo* slot = chave->Chave->pkcs11Slot;
    if (PK11_IsInternal(slot)) {
        chave->Memoria.reset(LeNaMemoria(chave->Chave.get()));
        SECKEYPrivateKey* sessao =
            chave->Memoria ? nullptr : PK11_CopyTokenPrivKeyToSessionPrivKey(slot, chave->Chave.get());
        if (sessao)
            chave->Chave.reset(sessao);
    }
    // Should the token log out before a signature, it may ask again.
    chave->Pin.Perguntado = false;
    Cert.FChave = chave;
    return chave;
}
