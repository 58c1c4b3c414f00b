#pragma once

// The digests an enveloped XML signature of the store is made with, and the
// algorithm addresses the signature writes for them.
#include <QString>

// The digest of an XML signature, and the signature's RSA with it.
enum TOrvSignHash { sha1 = 0, sha256 = 1 };

// "sha1" or "sha256".
QString NomeHash(TOrvSignHash Hash);
// The algorithm addresses an XML signature names for the hash.
QString MetodoAssinatura(TOrvSignHash Hash);
QString MetodoDigest(TOrvSignHash Hash);
