#pragma once

#include <QEventLoop>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>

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

// Runs Tarefa on a worker thread while this thread's event loop keeps the
// windows alive, and answers its result: reading a large package through
// would otherwise freeze the interface. Tarefa must not throw.
template <class Tarefa> std::invoke_result_t<Tarefa&> EmSegundoPlano(Tarefa tarefa) {
    std::optional<std::invoke_result_t<Tarefa&>> resultado;
    const std::unique_ptr<QThread> trabalho(QThread::create([&] { resultado.emplace(tarefa()); }));
    LacoComPrazo laco(std::nullopt);
    QObject::connect(trabalho.get(), &QThread::finished, &laco.Laco(), &QEventLoop::quit);
    trabalho->start();
    laco.Executa();
    trabalho->wait();
    return std::move(*resultado);
}

} // namespace plataforma
