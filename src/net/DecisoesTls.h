#pragma once

// The certificate decisions of the HTTP client inside OpenSSL's handshake.
// Private to the client's own units.
#include <curl/curl.h>

// CURLOPT_SSL_CTX_FUNCTION of every attempt (Dados: the request record):
// the server's chain is verified by us, so that every reason of a failure
// reaches the request cycle, and a client certificate is looked for only
// when the server asks for one.
CURLcode PreparaTls(CURL* Curl, void* Ctx, void* Dados);
