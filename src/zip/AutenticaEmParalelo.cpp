#include "zip/AutenticaEmParalelo.h"

#include "platform/OrvExcecoes.h"
#include "zip/BlocoTrabalho.h"
#include "zip/FalhaExtracao.h"

#include <QFile>

namespace compactacao {

namespace {

void LeExato(QFile& arquivo, uint8_t* destino, qint64 tamanho) {
    while (tamanho > 0) {
        const qint64 lidos = arquivo.read(reinterpret_cast<char*>(destino), tamanho);
        if (lidos <= 0) {
            throw EFalhaExtracao(MotivoFalha::Leitura, QStringLiteral("Não foi possível ler \"%1\": %2")
                                                           .arg(arquivo.fileName(), arquivo.errorString()));
        }
        destino += lidos;
        tamanho -= lidos;
    }
}

} // namespace

AutenticaEmParalelo::AutenticaEmParalelo(const QString& Arquivo, quint64 Inicio, quint64 Tamanho,
                                         const ChavesAes& Chaves)
    : FAutenticacao(Chaves), FLinha([this, Arquivo, Inicio, Tamanho](std::stop_token parar) {
          Executa(parar, Arquivo, Inicio, Tamanho);
      }) {}

void AutenticaEmParalelo::Executa(std::stop_token parar, QString arquivo, quint64 inicio, quint64 tamanho) {
    try {
        QFile entrada(arquivo);
        if (!entrada.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !entrada.seek(qint64(inicio))) {
            throw EFalhaExtracao(
                MotivoFalha::Leitura,
                QStringLiteral("Não foi possível ler \"%1\": %2").arg(arquivo, entrada.errorString()));
        }
        BlocoTrabalho bloco;
        while (tamanho > 0 && !parar.stop_requested()) {
            const qint64 parte = qint64(std::min<quint64>(tamanho, BlocoTrabalho::Tamanho));
            LeExato(entrada, bloco.Bytes(), parte);
            FAutenticacao.Acrescenta(bloco.Bytes(), size_t(parte));
            tamanho -= quint64(parte);
        }
        if (!parar.stop_requested()) {
            LeExato(entrada, bloco.Bytes(), AutenticacaoAes::TamanhoCodigo);
            FAutentica = FAutenticacao.Confere(bloco.Bytes());
        }
    } catch (...) {
        FErro = std::current_exception();
    }
}

bool AutenticaEmParalelo::Confere() {
    if (FLinha.joinable()) {
        FLinha.join();
    }
    if (FErro) {
        std::rethrow_exception(FErro);
    }
    return FAutentica;
}

} // namespace compactacao
