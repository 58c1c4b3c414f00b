#include "AcessoPacotes.h"

#include "sistemas/TokenAcesso.h"

#include <openssl/crypto.h>

bool AcessoPacotes::TokenAceito(const QByteArray& token, QDate dia) {
    if (FChave.isEmpty()) {
        return false;
    }
    const std::lock_guard<std::mutex> guarda(FTrava);
    if (dia != FDia) {
        FTokens.clear();
        for (const QDate vizinho : {dia.addDays(-1), dia, dia.addDays(1)}) {
            for (int empresa = 0; empresa <= MaiorEmpresa; ++empresa) {
                FTokens.push_back(TokenAcesso(vizinho, empresa, FChave).toLatin1());
            }
        }
        FDia = dia;
    }
    // Every token is compared, and each comparison takes the same time
    // whatever the bytes, so the answer's timing tells nothing about the token.
    bool aceito = false;
    for (const QByteArray& esperado : FTokens) {
        aceito |= esperado.size() == token.size() && CRYPTO_memcmp(esperado.constData(), token.constData(),
                                                                   static_cast<size_t>(token.size())) == 0;
    }
    return aceito;
}
