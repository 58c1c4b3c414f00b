#pragma once

#include <QString>

// Reading a server's authentication challenge ("WWW-Authenticate",
// "Proxy-Authenticate").

// The libcurl scheme (CURLAUTH_*) to answer Desafio with, the first the
// challenge offers in the order the system has always preferred: Negotiate,
// NTLM (when libcurl has them), Digest, Basic; 0 when it offers none of them.
unsigned long EsquemaEscolhido(const QString& Desafio);

// The value of the parameter Nome ("realm", "charset") of Desafio, quoted or
// not; empty when absent.
QString ParametroDoDesafio(const QString& Desafio, const QString& Nome);
