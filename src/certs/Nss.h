#pragma once

// The user's NSS database and the handles NSS gives out, each owned by a
// wrapper that releases it. Private to the certificate library.
#include <QString>
#include <cert.h>
#include <memory>
#include <nss.h>
#include <pk11pub.h>

namespace nss {

template <auto Libera> struct Liberador {
    template <typename T> void operator()(T* handle) const { Libera(handle); }
};

using ListaCertificados = std::unique_ptr<CERTCertList, Liberador<CERT_DestroyCertList>>;
using Slot = std::unique_ptr<PK11SlotInfo, Liberador<PK11_FreeSlot>>;

// One database opened by this process. Every list and certificate that reads
// from it holds a share of this owner, so NSS is shut down only after the
// last certificate is released, even at the process's end.
class Banco {
public:
    explicit Banco(NSSInitContext* contexto) : FContexto(contexto) {}

private:
    std::unique_ptr<NSSInitContext, Liberador<NSS_ShutdownContext>> FContexto;
};

// The database in Pasta (a folder of cert9.db/key4.db), opened read-only on
// first use and kept for the rest of the process. Raises EOrvErro with the
// store's opening message when NSS cannot open it.
std::shared_ptr<Banco> AbreBanco(const QString& Pasta);

// NSS ready for digests, with or without a database opened.
void GaranteNss();

// NSS's text for the calling thread's last error.
QString UltimoErro();

// The token that keeps the certificate's private key, or none.
Slot SlotDaChave(CERTCertificate* Cert);

} // namespace nss
