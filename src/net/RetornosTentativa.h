#pragma once

// The libcurl callbacks of one attempt of the HTTP client; their user data
// is the request record. Private to the client's own units.
#include <curl/curl.h>
#include <qglobal.h>

// Request bodies go out in pieces of at most this size.
inline constexpr qint64 TamanhoBloco = 65536;

// CURLOPT_HEADERFUNCTION: gathers the head of an answer and shows it to the
// caller's events once complete.
size_t RecebeCabecalho(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario);
// CURLOPT_WRITEFUNCTION: the body into the content stream.
size_t RecebeCorpo(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario);
// CURLOPT_READFUNCTION: the request body from the source stream.
size_t EnviaCorpo(char* Destino, size_t Tamanho, size_t Quantos, void* Usuario);
// CURLOPT_XFERINFOFUNCTION: cancel and silence of the peer.
int Acompanha(void* Usuario, curl_off_t, curl_off_t Recebido, curl_off_t, curl_off_t Enviado);
// CURLOPT_PREREQFUNCTION: the connection stands; the server certificate's
// decision of a connection taken again from the cache.
int AntesDoEnvio(void* Usuario, char*, char*, int, int);
