#include "certs/OrvChavePrivada.h"

#include <mutex>
#include <plstr.h>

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
    // signature; a copy among the token's session objects stays in its
    // memory, inside the token as before, and signs several times faster.
    PK11SlotInfo* slot = chave->Chave->pkcs11Slot;
    if (PK11_IsInternal(slot)) {
        if (SECKEYPrivateKey* sessao = PK11_CopyTokenPrivKeyToSessionPrivKey(slot, chave->Chave.get()))
            chave->Chave.reset(sessao);
    }
    // Should the token log out before a signature, it may ask again.
    chave->Pin.Perguntado = false;
    Cert.FChave = chave;
    return chave;
}
