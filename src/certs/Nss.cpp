#include "certs/Nss.h"

#include "platform/OrvExcecoes.h"

#include <QFile>
#include <cstdlib>
#include <map>
#include <mutex>
#include <prerror.h>

namespace nss {

namespace {

std::map<QString, std::shared_ptr<Banco>>& Abertos() {
    static std::map<QString, std::shared_ptr<Banco>> abertos;
    return abertos;
}

void FechaBancos() {
    Abertos().clear();
}

} // namespace

std::shared_ptr<Banco> AbreBanco(const QString& Pasta) {
    // Databases stay open until the process ends: NSS is initialised once
    // per process for each folder. Used from the interface thread only.
    auto& banco = Abertos()[Pasta];
    if (!banco) {
        const QByteArray configuracao = "sql:" + QFile::encodeName(Pasta);
        NSSInitContext* contexto = NSS_InitContext(configuracao.constData(), "", "", "", nullptr,
                                                   NSS_INIT_READONLY | NSS_INIT_NOROOTINIT);
        if (!contexto) {
            Abertos().erase(Pasta);
            throw EOrvErro(
                QStringLiteral(
                    "Erro ao abrir repositório de certificados digitais do Windows.\r\n\r\nErro: ") +
                UltimoErro());
        }
        banco = std::make_shared<Banco>(contexto);
        // The token modules NSS has just loaded tear their own state down at
        // exit; NSS must finalise them before that, so the databases close
        // in an exit handler registered after the modules were loaded.
        static const int fechamento = std::atexit(FechaBancos);
        Q_UNUSED(fechamento);
    }
    return banco;
}

void GaranteNss() {
    // Digests need NSS but no database; a context without one is opened
    // once and kept: shutting NSS down under another thread's digest would
    // be worse than leaving it to the process's end.
    static std::once_flag uma;
    std::call_once(uma, [] {
        if (!NSS_IsInitialized())
            NSS_InitContext("", "", "", "", nullptr,
                            NSS_INIT_READONLY | NSS_INIT_NOCERTDB | NSS_INIT_NOMODDB | NSS_INIT_FORCEOPEN |
                                NSS_INIT_NOROOTINIT);
    });
}

QString UltimoErro() {
    const PRErrorCode codigo = PR_GetError();
    const char* texto = PR_ErrorToString(codigo, PR_LANGUAGE_I_DEFAULT);
    return texto && *texto ? QString::fromUtf8(texto) : QStringLiteral("erro %1").arg(codigo);
}

Slot SlotDaChave(CERTCertificate* Cert) {
    // A key NSS can see: its own database (without a password) or a token
    // already logged into.
    if (PK11SlotInfo* slot = PK11_KeyForCertExists(Cert, nullptr, nullptr))
        return Slot(slot);
    // A token keeps its private keys behind the PIN, yet NSS marks the
    // certificates it holds beside a key as the user's: the key is on the
    // certificate's own token.
    if (Cert->slot && !PK11_IsInternal(Cert->slot) && CERT_IsUserCert(Cert))
        return Slot(PK11_ReferenceSlot(Cert->slot));
    return {};
}

} // namespace nss
