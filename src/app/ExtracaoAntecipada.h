#pragma once

#include "app/InstalaPacote.h"
#include "archive/OrvZip.h"

#include <QString>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QEventLoop;
class QProgressBar;

// The run's packages taken apart on workers while the next ones arrive, so
// that the installation finds each one ready when its turn comes. Taking a
// package apart is the installation's own first step, done ahead: its ZIPDATA
// copied out and that archive extracted with the packages' password into the
// package's work folder. At most Simultaneas packages are taken apart at once
// (each holds a few blocks of the engine, so memory stays bounded whatever
// the number of packages); the others wait in the order given. The workers
// touch no window: the interface thread reads what they leave, and waits for
// them with its event loop alive.
class TExtracaoAntecipada {
public:
    // As many at once as there are cores (one when that is unknown).
    explicit TExtracaoAntecipada(unsigned Simultaneas = std::thread::hardware_concurrency());
    ~TExtracaoAntecipada() { Para(); }
    TExtracaoAntecipada(const TExtracaoAntecipada&) = delete;
    TExtracaoAntecipada& operator=(const TExtracaoAntecipada&) = delete;

    // The package is complete and accepted in the work folder: its
    // extraction is queued.
    void Inicia(const TCaminhosPacote& Caminhos, const QString& Senha);

    // The extraction of the package, waited for while Barra shows its
    // progress; started now, ahead of the queue, when it was not started
    // before. Answers its result, as Descompacta answers; raises what taking
    // ZIPDATA out of the package raised (EFormatoInvalido naming a file that
    // is no update package, EInOutError), at this call, as if it had been
    // done here.
    TResultadoDescompacta Aguarda(const TCaminhosPacote& Caminhos, const QString& Senha, QProgressBar* Barra);

    // The package will not be installed: its extraction is stopped and what
    // it wrote is removed, so that nothing read from it is left.
    void Descarta(const TCaminhosPacote& Caminhos);

    // Stops every extraction, queued or running, and waits for the workers:
    // nothing writes into the work folder once this returns.
    void Para();

private:
    struct Tarefa;

    std::shared_ptr<Tarefa> Adianta(const TCaminhosPacote& Caminhos, const QString& Senha);
    void GaranteLinhas();
    void Trabalha(std::stop_token Parar);
    void AguardaFim(const Tarefa& Aguardada, QProgressBar* Barra);

    const unsigned FSimultaneas;
    std::mutex FTrava;
    std::condition_variable_any FMudou;
    // Queued, not yet begun, in the order they are to run.
    std::deque<std::shared_ptr<Tarefa>> FFila;
    // Every extraction not yet waited for, by package.
    std::map<QString, std::shared_ptr<Tarefa>> FTarefas;
    // The interface thread's wait, woken when an extraction ends.
    QEventLoop* FEspera = nullptr;
    std::vector<std::jthread> FLinhas;
};
