#pragma once

#include <QString>

namespace suporte {

// PEM files of a self-signed RSA certificate and its private key.
struct CertificadoTeste {
    QString Certificado;
    QString Chave;
};

// Makes a self-signed certificate for Nome (common name and alternative
// name: an address when Nome is one, a host name otherwise), valid from
// DiasInicio to DiasFim days around now, and writes it into a new folder of
// the sandbox. A negative DiasFim gives a certificate that has expired.
CertificadoTeste GeraCertificado(const QString& Nome, int DiasInicio = -1, int DiasFim = 30);

} // namespace suporte
