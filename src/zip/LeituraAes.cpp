/*
 * Reads, authenticates and decrypts a WinZip AES entry in blocks, by position with pread, so no
 * shared file offset is moved. Le does the work for one block. Proxima either calls Le directly or
 * takes parts queued by Executa on the reader thread. FTrava and FMudou guard the queue and the
 * stored error in both directions.
 */
#include "zip/LeituraAes.h"

#include "zip/SaidaEntrada.h"

#include <cerrno>
#include <unistd.h>

namespace compactacao {

namespace {

// Blocks read ahead and not yet taken, at most: memory stays bounded when the
// extraction thread falls behind.
constexpr size_t FilaMaxima = 3;
// Entries past this many encrypted bytes are read on a thread of their own.
constexpr quint64 TamanhoEmParalelo = 4 * BlocoTrabalho::Tamanho;

} // namespace

LeituraAes::LeituraAes(int Arquivo, quint64 Inicio, quint64 Tamanho, const ChavesAes& Chaves,
                       const EntradaZip& Entrada)
    : FArquivo(Arquivo), FPosicao(Inicio), FRestante(Tamanho), FEntrada(Entrada), FCifra(Chaves),
      FAutenticacao(Chaves) {
    // An entry of exactly four blocks stays on the caller's thread; one byte more starts the
    // reader thread.
    if (Tamanho > TamanhoEmParalelo) {
        FLinha = std::jthread([this](std::stop_token parar) { Executa(parar); });
    }
}

// Nothing needs doing by hand here. FLinha is declared last, so it is destroyed first, and a
// jthread requests stop and joins before the mutex and the queue are destroyed.
LeituraAes::~LeituraAes() = default;

void LeituraAes::LeExato(uint8_t* destino, size_t tamanho) {
    while (tamanho > 0) {
        const ssize_t lidos = ::pread(FArquivo, destino, tamanho, off_t(FPosicao));
        // A signal that arrives before any byte is read is retried. End of file (zero) means the
        // archive is shorter than the entry states.
        if (lidos < 0 && errno == EINTR) {
            continue;
        }
        if (lidos <= 0) {
            FalhaEntrada(FEntrada, MotivoFalha::Leitura, QStringLiteral("Não foi possível ler a entrada"));
        }
        destino += lidos;
        tamanho -= size_t(lidos);
        FPosicao += quint64(lidos);
    }
}

LeituraAes::Parte LeituraAes::Le(std::unique_ptr<BlocoTrabalho> bloco) {
    Parte parte{bloco ? std::move(bloco) : std::make_unique<BlocoTrabalho>(),
                size_t(std::min<quint64>(FRestante, BlocoTrabalho::Tamanho)), false};
    uint8_t* bytes = parte.bloco->Bytes();
    LeExato(bytes, parte.tamanho);
    FRestante -= parte.tamanho;
    FAutenticacao.Acrescenta(bytes, parte.tamanho);
    FCifra.Decifra(bytes, bytes, parte.tamanho);
    // The code follows the data directly, so after the last block FPosicao already points at it.
    if (FRestante == 0) {
        uint8_t codigo[AutenticacaoAes::TamanhoCodigo];
        LeExato(codigo, sizeof codigo);
        FAutentico = FAutenticacao.Confere(codigo);
        parte.ultima = true;
    }
    return parte;
}

void LeituraAes::Executa(std::stop_token parar) {
    try {
        for (bool ultima = false; !ultima;) {
            Parte parte = Le(nullptr);
            ultima = parte.ultima;
            {
                std::unique_lock trava(FTrava);
                // Waits for room in the queue. A stop request makes wait return false, and the
                // thread then leaves with the block it has already read.
                if (!FMudou.wait(trava, parar, [this] { return FFila.size() < FilaMaxima; })) {
                    return;
                }
                FFila.push_back(std::move(parte));
            }
            FMudou.notify_all();
        }
    } catch (...) {
        {
            // Any failure is stored for Proxima to raise on the caller's thread.
            const std::lock_guard trava(FTrava);
            FErro = std::current_exception();
        }
        FMudou.notify_all();
    }
}

LeituraAes::Parte LeituraAes::Proxima(std::unique_ptr<BlocoTrabalho> Anterior) {
    if (!FLinha.joinable()) {
        return Le(std::move(Anterior));
    }
    Parte parte;
    {
        std::unique_lock trava(FTrava);
        FMudou.wait(trava, [this] { return !FFila.empty() || FErro; });
        // The error is raised only after every part queued before it has been taken.
        if (FFila.empty()) {
            std::rethrow_exception(FErro);
        }
        parte = std::move(FFila.front());
        FFila.pop_front();
    }
    // Wakes the reader thread, which may be waiting for room in the queue.
    FMudou.notify_all();
    return parte;
}

bool LeituraAes::Pronta() {
    if (!FLinha.joinable()) {
        return true;
    }
    const std::lock_guard trava(FTrava);
    return !FFila.empty() || FErro;
}

bool LeituraAes::Autentica() {
    if (FLinha.joinable()) {
        // The reader has left its loop after the last part, so the join is short. The join also
        // makes FAutentico, which the reader wrote, visible here. If the code was never read,
        // FAutentico stays empty and counts as false.
        FLinha.join();
    }
    return FAutentico.value_or(false);
}

} // namespace compactacao
