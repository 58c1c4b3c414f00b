#pragma once

#include "zip/ArquivoZip.h"
#include "zip/BlocoTrabalho.h"
#include "zip/CifraAes.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace compactacao {

// The data of a WinZip AES entry, read from the archive, authenticated and
// decrypted block by block. The authentication code is over the encrypted
// bytes, so each block is added to it as read and then decrypted where it
// lies: nothing is copied a second time. A large entry is read on a thread of
// its own, a few blocks ahead of the extraction thread, which then only
// inflates and writes: reading, SHA-1 and AES cost about what inflating and
// writing do, so the entry's chain is halved. A small entry is read on the
// extraction thread, where a thread's start and hand-overs would cost more
// than they save.
class LeituraAes {
public:
    // The next decrypted bytes: the block holding them, and whether they are
    // the last of the entry.
    struct Parte {
        std::unique_ptr<BlocoTrabalho> bloco;
        size_t tamanho = 0;
        bool ultima = false;
    };

    // Arquivo: a descriptor of the archive, read by position (it must outlive
    // this object); Inicio and Tamanho: the encrypted data, which the
    // authentication code follows.
    LeituraAes(int Arquivo, quint64 Inicio, quint64 Tamanho, const ChavesAes& Chaves,
               const EntradaZip& Entrada);
    // Stops the thread at its next block when the entry is abandoned.
    ~LeituraAes();
    LeituraAes(const LeituraAes&) = delete;
    LeituraAes& operator=(const LeituraAes&) = delete;

    // The next part; Anterior (the block the caller is done with) is reused
    // when the entry is read on the caller's thread. Raises EFalhaExtracao
    // (Leitura) when the archive cannot be read.
    Parte Proxima(std::unique_ptr<BlocoTrabalho> Anterior);
    // True when Proxima would not wait.
    bool Pronta();
    // After the last part: true when the code stored after the data is the
    // one of every byte read.
    bool Autentica();

private:
    Parte Le(std::unique_ptr<BlocoTrabalho> bloco);
    void LeExato(uint8_t* destino, size_t tamanho);
    void Executa(std::stop_token parar);

    int FArquivo;
    quint64 FPosicao;
    quint64 FRestante;
    const EntradaZip& FEntrada;
    CifraAes FCifra;
    AutenticacaoAes FAutenticacao;
    std::optional<bool> FAutentico; // known once the code after the data is read

    std::mutex FTrava;
    std::condition_variable_any FMudou;
    std::deque<Parte> FFila;
    std::exception_ptr FErro;
    std::jthread FLinha; // last: started once everything it uses exists
};

} // namespace compactacao
