#pragma once

#include "zip/CifraAes.h"

#include <QString>
#include <exception>
#include <thread>

namespace compactacao {

// The authentication code of a WinZip AES entry, computed on a thread of its
// own while the extraction thread decrypts, inflates and writes the same
// bytes: the code is over the encrypted data as they lie in the archive, so
// the two need nothing of each other, and the SHA-1 (the costlier half of
// the work) no longer holds the entry's chain up. The thread reads the file
// through a handle of its own.
class AutenticaEmParalelo {
public:
    // Starts on the Tamanho encrypted bytes at Inicio and the code that follows them.
    AutenticaEmParalelo(const QString& Arquivo, quint64 Inicio, quint64 Tamanho, const ChavesAes& Chaves);
    // Stops the thread at its next block when the entry is abandoned.
    ~AutenticaEmParalelo() = default;
    AutenticaEmParalelo(const AutenticaEmParalelo&) = delete;
    AutenticaEmParalelo& operator=(const AutenticaEmParalelo&) = delete;

    // Waits for the thread; true when the stored code is the one of the data.
    // Raises what the thread met (a file that could not be read).
    bool Confere();

private:
    void Executa(std::stop_token parar, QString arquivo, quint64 inicio, quint64 tamanho);

    AutenticacaoAes FAutenticacao;
    bool FAutentica = false;
    std::exception_ptr FErro;
    std::jthread FLinha; // last: started once everything it writes exists
};

} // namespace compactacao
