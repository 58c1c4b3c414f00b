/*
 * Maps the two hashes to their name and xmldsig algorithm addresses; any value but sha1 is treated
 * as sha256, including one outside the enum.
 */
#include "certs/OrvSignHash.h"

QString NomeHash(TOrvSignHash Hash) {
    return Hash == sha1 ? QStringLiteral("sha1") : QStringLiteral("sha256");
}

QString MetodoAssinatura(TOrvSignHash Hash) {
    return Hash == sha1 ? QStringLiteral("http://www.w3.org/2000/09/xmldsig#rsa-sha1")
                        : QStringLiteral("http://www.w3.org/2001/04/xmldsig-more#rsa-sha256");
}

QString MetodoDigest(TOrvSignHash Hash) {
    return Hash == sha1 ? QStringLiteral("http://www.w3.org/2000/09/xmldsig#sha1")
                        : QStringLiteral("http://www.w3.org/2001/04/xmlenc#sha256");
}
