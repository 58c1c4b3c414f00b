#pragma once

#include <QEventLoop>
#include <chrono>
#include <optional>

namespace plataforma {

// An event loop that ends when someone quits it or when its time is over.
// While it runs, interface events are processed and the thread sleeps until
// one arrives: waiting never spins a core.
class LacoComPrazo {
public:
    // Nothing as limit: only a quit ends the loop.
    explicit LacoComPrazo(std::optional<std::chrono::milliseconds> limite) : FLimite(limite) {}

    // The loop to connect signals to (quit() ends Executa early).
    QEventLoop& Laco() { return FLaco; }
    void Executa();

private:
    std::optional<std::chrono::milliseconds> FLimite;
    QEventLoop FLaco;
};

} // namespace plataforma
