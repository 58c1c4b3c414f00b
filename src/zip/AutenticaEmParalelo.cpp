/*
 * Computes an entry's HMAC on a worker thread fed through a bounded queue. Entrega pushes shared
 * blocks, blocking while three are queued. Executa pops them under the mutex and hashes them
 * outside it. Confere sets the end flag, joins the thread, rethrows any exception it caught, and
 * only then finalizes the code. One condition variable carries every change in both directions.
 */
#include "zip/AutenticaEmParalelo.h"

namespace compactacao {

namespace {

// Blocks delivered and not yet authenticated, at most.
constexpr size_t FilaMaxima = 3;

} // namespace

AutenticaEmParalelo::AutenticaEmParalelo(const ChavesAes& Chaves)
    : FAutenticacao(Chaves), FLinha([this](std::stop_token parar) { Executa(parar); }) {}

void AutenticaEmParalelo::Executa(std::stop_token parar) {
    try {
        for (;;) {
            Parte parte;
            {
                std::unique_lock trava(FTrava);
                // The wait returns false once the jthread's stop is requested, which happens on
                // destruction. Otherwise the loop ends only when FFim is set and the queue is
                // empty, so every delivered block is hashed.
                if (!FMudou.wait(trava, parar, [this] { return !FFila.empty() || FFim; }) || FFila.empty()) {
                    break;
                }
                parte = std::move(FFila.front());
                FFila.pop_front();
            }
            // Wakes an Entrega waiting for room in the queue.
            FMudou.notify_all();
            FAutenticacao.Acrescenta(parte.bloco->Bytes(), parte.tamanho);
        }
    } catch (...) {
        const std::lock_guard trava(FTrava);
        FErro = std::current_exception();
    }
    {
        const std::lock_guard trava(FTrava);
        FTerminou = true;
    }
    FMudou.notify_all();
}

void AutenticaEmParalelo::Entrega(std::shared_ptr<const BlocoTrabalho> Bloco, size_t Tamanho) {
    {
        std::unique_lock trava(FTrava);
        FMudou.wait(trava, [this] { return FFila.size() < FilaMaxima || FTerminou; });
        if (FTerminou) {
            return; // the failure is raised by Confere
        }
        FFila.push_back({std::move(Bloco), Tamanho});
    }
    FMudou.notify_all();
}

bool AutenticaEmParalelo::Confere(const uint8_t* Codigo) {
    {
        const std::lock_guard trava(FTrava);
        FFim = true;
    }
    FMudou.notify_all();
    FLinha.join();
    if (FErro) {
        std::rethrow_exception(FErro);
    }
    return FAutenticacao.Confere(Codigo);
}

} // namespace compactacao
