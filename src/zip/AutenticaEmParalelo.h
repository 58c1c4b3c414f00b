#pragma once

#include "zip/BlocoTrabalho.h"
#include "zip/CifraAes.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace compactacao {

// The authentication code of a WinZip AES entry, computed on a thread of its
// own while the extraction thread decrypts, inflates and writes the same
// bytes: the code is over the encrypted data, so the two need nothing of each
// other, and the SHA-1 (the costlier half of the work) no longer holds the
// entry's chain up. The blocks read from the archive are shared, not copied:
// the extraction thread decrypts each into a buffer of its own and hands the
// encrypted block over; a block goes back to the pool when both are done.
class AutenticaEmParalelo {
public:
    explicit AutenticaEmParalelo(const ChavesAes& Chaves);
    // Stops the thread at its next block when the entry is abandoned.
    ~AutenticaEmParalelo() = default;
    AutenticaEmParalelo(const AutenticaEmParalelo&) = delete;
    AutenticaEmParalelo& operator=(const AutenticaEmParalelo&) = delete;

    // The next Tamanho encrypted bytes of the entry. Waits while a few blocks
    // are still queued, so that memory stays bounded when the SHA-1 falls behind.
    void Entrega(std::shared_ptr<const BlocoTrabalho> Bloco, size_t Tamanho);
    // Waits for the thread to take everything delivered; true when Codigo
    // (stored after the data) is the code of it. Raises what the thread met.
    bool Confere(const uint8_t* Codigo);

private:
    struct Parte {
        std::shared_ptr<const BlocoTrabalho> bloco;
        size_t tamanho;
    };
    void Executa(std::stop_token parar);

    AutenticacaoAes FAutenticacao;
    std::mutex FTrava;
    std::condition_variable_any FMudou;
    std::deque<Parte> FFila;
    bool FFim = false;      // nothing more will be delivered
    bool FTerminou = false; // the thread has ended (on a failure, early)
    std::exception_ptr FErro;
    std::jthread FLinha; // last: started once everything it uses exists
};

} // namespace compactacao
