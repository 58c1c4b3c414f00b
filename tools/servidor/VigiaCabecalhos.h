#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

// Gives every request head one deadline as a whole. The server library
// closes a connection only after a silence, so a client that sends its head
// a byte at a time, each just within that silence, would hold the
// connection for as long as it liked. The deadline runs from the
// connection's start and, on a kept-alive connection, from the end of the
// previous answer; once the head is in, the answer takes as long as the
// transfer does. A connection past its deadline is shut down, which the
// library sees as the client leaving and closes as usual.
class VigiaCabecalhos {
public:
    explicit VigiaCabecalhos(std::chrono::seconds Prazo);
    ~VigiaCabecalhos() = default;
    VigiaCabecalhos(const VigiaCabecalhos&) = delete;
    VigiaCabecalhos& operator=(const VigiaCabecalhos&) = delete;

    // From the library's threads; Conexao names a connection from Aberta to
    // Fechada, and Soquete is its socket until Fechada.
    void Aberta(const void* Conexao, int Soquete);
    void CabecalhoRecebido(const void* Conexao);
    void RespostaConcluida(const void* Conexao);
    void Fechada(const void* Conexao);

private:
    using Relogio = std::chrono::steady_clock;
    struct Conexao {
        int soquete = -1;
        bool esperaCabecalho = true;
        Relogio::time_point desde;
    };

    void Vigia(std::stop_token Parada);
    void EsperaCabecalho(const void* Conexao, bool Espera);

    const std::chrono::seconds FPrazo;
    std::mutex FTrava;
    std::condition_variable_any FAcorda;
    std::unordered_map<const void*, Conexao> FConexoes;
    // Last: it starts watching once everything above exists, and is stopped
    // and joined first.
    std::jthread FLinha;
};
