#include "AcessoPacotes.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/TokenAcesso.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

namespace {

QByteArray VendaAleatoria() {
    QByteArray venda(32, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(venda.data()), static_cast<int>(venda.size())) != 1) {
        throw EOrvErro(QStringLiteral("Não foi possível obter bytes aleatórios para conferir os tokens."));
    }
    return venda;
}

} // namespace

AcessoPacotes::AcessoPacotes(QByteArray chave) : FChave(std::move(chave)), FVenda(VendaAleatoria()) {}

std::string AcessoPacotes::Vendado(const QByteArray& token) const {
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    HMAC(EVP_sha256(), FVenda.constData(), static_cast<int>(FVenda.size()),
         reinterpret_cast<const unsigned char*>(token.constData()), static_cast<size_t>(token.size()), resumo,
         &tamanho);
    return std::string(reinterpret_cast<const char*>(resumo), tamanho);
}

// The sent token is compared with none of the expected ones: a lookup of its
// blinded form takes a time that says nothing about how close it came to one
// of them, however many are tried, and costs one HMAC instead of thirty
// thousand comparisons per request.
bool AcessoPacotes::TokenAceito(const QByteArray& token, QDate dia) {
    if (FChave.isEmpty()) {
        return false;
    }
    const std::string vendado = Vendado(token);
    const std::lock_guard<std::mutex> guarda(FTrava);
    if (dia != FDia) {
        FTokens.clear();
        for (const QDate vizinho : {dia.addDays(-1), dia, dia.addDays(1)}) {
            for (int empresa = 0; empresa <= MaiorEmpresa; ++empresa) {
                FTokens.insert(Vendado(TokenAcesso(vizinho, empresa, FChave).toLatin1()));
            }
        }
        FDia = dia;
    }
    return FTokens.contains(vendado);
}
