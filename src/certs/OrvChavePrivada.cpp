#include "certs/OrvChavePrivada.h"

#include <mutex>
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

// The PKCS #8 form of the key, as the store lets it out, parsed by OpenSSL;
// the encoded copy is wiped before it is freed. None when the store keeps the
// key in (not extractable) or it is of a kind OpenSSL does not read.
EVP_PKEY* LeNaMemoria(SECKEYPrivateKey* Chave) {
    struct LiberaInfo {
        void operator()(SECKEYPrivateKeyInfo* Info) const noexcept {
            SECKEY_DestroyPrivateKeyInfo(Info, PR_TRUE);
        }
    };
    struct ApagaItem {
        void operator()(SECItem* Item) const noexcept { SECITEM_ZfreeItem(Item, PR_TRUE); }
    };
    const std::unique_ptr<SECKEYPrivateKeyInfo, LiberaInfo> info(PK11_ExportPrivKeyInfo(Chave, nullptr));
    if (!info)
        return nullptr;
    const std::unique_ptr<SECItem, ApagaItem> der(
        SEC_ASN1EncodeItem(nullptr, nullptr, info.get(), SEC_ASN1_GET(SECKEY_PrivateKeyInfoTemplate)));
    if (!der)
        return nullptr;
    const unsigned char* bytes = der->data;
    return d2i_AutoPrivateKey(nullptr, &bytes, static_cast<long>(der->len));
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
        if (SECKEYPrivateKey* sessao = PK11_CopyTokenPrivKeyToSessionPrivKey(slot, chave->Chave.get()))
            chave->Chave.reset(sessao);
    }
    // Should the token log out before a signature, it may ask again.
    chave->Pin.Perguntado = false;
    Cert.FChave = chave;
    return chave;
}
