#pragma once

#include "certs/OrvCertificados.h"

#include <QTextStream>
#include <memory>

// Every certificate of the store with a private key, one line each, tab
// separated under a header: kind, CPF/CNPJ, holder, validity, serial.
void ImprimeLista(QTextStream& Saida);

// The certificate named by its serial (upper-case hexadecimal, as listed) or
// by the CNPJ/CPF of its holder, with or without punctuation; among several of
// one holder, the valid one that expires last. Raises EOrvErro when the store
// has none with a private key.
std::unique_ptr<TCertificado> EscolheCertificado(const QString& Chave);
