#include "VigiaCabecalhos.h"

#include <sys/socket.h>

namespace {
// How often the deadlines are looked at: a head is cut at most this much
// after its deadline.
constexpr std::chrono::milliseconds Intervalo(250);
} // namespace

VigiaCabecalhos::VigiaCabecalhos(std::chrono::seconds Prazo)
    : FPrazo(Prazo), FLinha([this](std::stop_token parada) { Vigia(parada); }) {}

void VigiaCabecalhos::Aberta(const void* Conexao, int Soquete) {
    const std::lock_guard<std::mutex> guarda(FTrava);
    FConexoes[Conexao] = {Soquete, true, Relogio::now()};
}

void VigiaCabecalhos::CabecalhoRecebido(const void* Conexao) {
    EsperaCabecalho(Conexao, false);
}

void VigiaCabecalhos::RespostaConcluida(const void* Conexao) {
    EsperaCabecalho(Conexao, true);
}

void VigiaCabecalhos::Fechada(const void* Conexao) {
    // The library closes the socket after this: from here on its number may
    // name another connection's, which must never be shut down.
    const std::lock_guard<std::mutex> guarda(FTrava);
    FConexoes.erase(Conexao);
}

void VigiaCabecalhos::EsperaCabecalho(const void* Conexao, bool Espera) {
    const std::lock_guard<std::mutex> guarda(FTrava);
    const auto conexao = FConexoes.find(Conexao);
    if (conexao != FConexoes.end()) {
        conexao->second.esperaCabecalho = Espera;
        conexao->second.desde = Relogio::now();
    }
}

void VigiaCabecalhos::Vigia(std::stop_token Parada) {
    std::unique_lock<std::mutex> trava(FTrava);
    while (!Parada.stop_requested()) {
        FAcorda.wait_for(trava, Parada, Intervalo, [] { return false; });
        const Relogio::time_point limite = Relogio::now() - FPrazo;
        for (auto& [chave, conexao] : FConexoes) {
            if (conexao.esperaCabecalho && conexao.desde <= limite) {
                ::shutdown(conexao.soquete, SHUT_RDWR);
                conexao.esperaCabecalho = false;
            }
        }
    }
}
