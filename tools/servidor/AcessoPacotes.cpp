#include "AcessoPacotes.h"

#include "net/OrvServidor.h"

#include <openssl/crypto.h>

bool TokenAceito(const QByteArray& token, const QByteArray& chave, QDate dia) {
    if (chave.isEmpty()) {
        return false;
    }
    // Every company is compared, and each comparison takes the same time
    // whatever the bytes, so the answer's timing tells nothing about the token.
    bool aceito = false;
    for (int empresa = 0; empresa <= MaiorEmpresa; ++empresa) {
        const QByteArray esperado = OrvServidor::TokenAcesso(dia, empresa, chave).toLatin1();
        aceito |= esperado.size() == token.size() && CRYPTO_memcmp(esperado.constData(), token.constData(),
                                                                   static_cast<size_t>(token.size())) == 0;
    }
    return aceito;
}
