#pragma once

#include "net/OrvHTTPClient.h"

#include <openssl/x509.h>

// What the certificate events of the HTTP client are shown of a server's
// certificate, in the terms the system's summaries have always used.

// Summary of Certificado (nothing filled when there is none), with the
// protocol (an OpenSSL version number, 0 when unknown) and the cipher (a NID)
// of the connection that presented it.
TCertificate ResumoDoCertificado(const X509* Certificado, int VersaoSsl, int CifraNid);

// The reason a verification error of OpenSSL stands for.
THTTPSecureFailureReason RazaoDaFalha(int ErroX509);

// "emissor não reconhecido, emitido para outro nome \"outro.exemplo\"": the
// reasons of a refused certificate, as the log tells them. NomeDoCertificado
// is the name the certificate was issued for.
QString TextoDasRazoes(THTTPSecureFailureReasons Razoes, const QString& NomeDoCertificado);
