#pragma once

// Digests and RSA signatures by a certificate's private key, through the
// engine the settings choose.
#include "certs/OrvCertConfig.h"
#include "certs/OrvSignHash.h"

#include <QByteArray>
#include <QString>

class TCertificado;

namespace TCertFuncs {

// Base64 (one line) of the digest of Data or, with Assina, of its
// PKCS #1 v1.5 RSA signature by the certificate's private key. The two
// engines give the same texts: cryCNG is NSS, cryCAPI is OpenSSL over the
// key the store keeps. SenhaPin logs into a token; an A1 key needs none.
QByteArray CalcHashCNG(const TCertificado* Certificado, const QByteArray& Data, TOrvSignHash Hash,
                       bool Assina, const QString& SenhaPin);
QByteArray CalcHashCAPI(const TCertificado* Certificado, const QByteArray& Data, TOrvSignHash Hash,
                        bool Assina, const QString& SenhaPin);

} // namespace TCertFuncs
