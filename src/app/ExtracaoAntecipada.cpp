#include "app/ExtracaoAntecipada.h"

#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"
#include "zip/PacoteAtualizacao.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <exception>

namespace {

// How often a wait moves the bar while the extraction it waits for runs.
constexpr int IntervaloProgresso = 50;

} // namespace

struct TExtracaoAntecipada::Tarefa {
    Tarefa(const TCaminhosPacote& Caminhos, const QString& Senha) : caminhos(Caminhos), senha(Senha) {}

    const TCaminhosPacote caminhos;
    const QString senha;
    std::atomic<qint32> percentual{0};
    std::atomic<bool> parar{false};
    // Under FTrava: the worker has left it, and what follows is written.
    bool pronta = false;
    TResultadoDescompacta resultado;
    std::exception_ptr erro;

    // The installation's first step, on the worker's thread.
    void Executa() {
        try {
            GarantePacote7z();
            // Not mkpath: a work folder removed meanwhile is not made again.
            QDir().mkdir(caminhos.Trabalho);
            if (parar) {
                resultado = {compactacao::MotivoFalha::Interrompida,
                             QStringLiteral("Operação cancelada pelo usuário")};
                return;
            }
            // Only the package's resource is read; its own code never runs.
            compactacao::ExtraiZipData(caminhos.Pacote, caminhos.Dados);
            compactacao::ArquivoZip arquivo = compactacao::ArquivoZip::Abre(caminhos.Dados);
            arquivo.DefineSenha(senha);
            resultado = ExtraiSemJanela(arquivo, caminhos.Trabalho, false, percentual, parar);
        } catch (const compactacao::EFalhaExtracao& erro) {
            // A damaged archive is a failed extraction like damaged data inside it.
            resultado = {erro.Motivo(), erro.Mensagem()};
        } catch (...) {
            erro = std::current_exception();
        }
    }
};

TExtracaoAntecipada::TExtracaoAntecipada(unsigned Simultaneas) : FSimultaneas(std::max(1u, Simultaneas)) {}

void TExtracaoAntecipada::Inicia(const TCaminhosPacote& Caminhos, const QString& Senha) {
    auto tarefa = std::make_shared<Tarefa>(Caminhos, Senha);
    {
        const std::lock_guard trava(FTrava);
        FTarefas[Caminhos.Pacote] = tarefa;
        FFila.push_back(std::move(tarefa));
        GaranteLinhas();
    }
    FMudou.notify_one();
}

// The extraction the installation needs now goes before every other one
// still queued.
std::shared_ptr<TExtracaoAntecipada::Tarefa> TExtracaoAntecipada::Adianta(const TCaminhosPacote& Caminhos,
                                                                          const QString& Senha) {
    std::shared_ptr<Tarefa> tarefa;
    {
        const std::lock_guard trava(FTrava);
        if (const auto existente = FTarefas.find(Caminhos.Pacote); existente != FTarefas.end()) {
            tarefa = existente->second;
            const auto naFila = std::find(FFila.begin(), FFila.end(), tarefa);
            if (naFila == FFila.end()) {
                return tarefa;
            }
            FFila.erase(naFila);
        } else {
            tarefa = std::make_shared<Tarefa>(Caminhos, Senha);
            FTarefas[Caminhos.Pacote] = tarefa;
        }
        FFila.push_front(tarefa);
        GaranteLinhas();
    }
    FMudou.notify_one();
    return tarefa;
}

// Called under FTrava. The workers are made with the first extraction, and
// again after Para.
void TExtracaoAntecipada::GaranteLinhas() {
    while (FLinhas.size() < FSimultaneas) {
        FLinhas.emplace_back([this](std::stop_token parar) { Trabalha(parar); });
    }
}

void TExtracaoAntecipada::Trabalha(std::stop_token Parar) {
    for (;;) {
        std::shared_ptr<Tarefa> tarefa;
        {
            std::unique_lock trava(FTrava);
            if (!FMudou.wait(trava, Parar, [this] { return !FFila.empty(); })) {
                return;
            }
            tarefa = std::move(FFila.front());
            FFila.pop_front();
        }
        tarefa->Executa();
        const std::lock_guard trava(FTrava);
        tarefa->pronta = true;
        if (FEspera) {
            QMetaObject::invokeMethod(FEspera, &QEventLoop::quit, Qt::QueuedConnection);
        }
    }
}

// Sleeps in the event loop until the extraction has ended, woken by its end
// or, to move the bar, by a short timer.
void TExtracaoAntecipada::AguardaFim(const Tarefa& Aguardada, QProgressBar* Barra) {
    QEventLoop laco;
    QTimer relogio;
    relogio.setInterval(IntervaloProgresso);
    QObject::connect(&relogio, &QTimer::timeout, &laco, &QEventLoop::quit);
    {
        const std::lock_guard trava(FTrava);
        FEspera = &laco;
    }
    const auto solta = qScopeGuard([this] {
        const std::lock_guard trava(FTrava);
        FEspera = nullptr;
    });
    relogio.start();
    for (;;) {
        if (Barra) {
            Barra->setValue(Aguardada.percentual.load(std::memory_order_relaxed));
        }
        {
            const std::lock_guard trava(FTrava);
            if (Aguardada.pronta) {
                return;
            }
        }
        laco.exec();
    }
}

TResultadoDescompacta TExtracaoAntecipada::Aguarda(const TCaminhosPacote& Caminhos, const QString& Senha,
                                                   QProgressBar* Barra) {
    const std::shared_ptr<Tarefa> tarefa = Adianta(Caminhos, Senha);
    if (Barra) {
        Barra->setRange(0, 100);
        Barra->setValue(0);
    }
    AguardaFim(*tarefa, Barra);
    {
        const std::lock_guard trava(FTrava);
        FTarefas.erase(Caminhos.Pacote);
    }
    if (tarefa->erro) {
        std::rethrow_exception(tarefa->erro);
    }
    return tarefa->resultado;
}

void TExtracaoAntecipada::Descarta(const TCaminhosPacote& Caminhos) {
    std::shared_ptr<Tarefa> tarefa;
    {
        const std::lock_guard trava(FTrava);
        if (const auto existente = FTarefas.find(Caminhos.Pacote); existente != FTarefas.end()) {
            tarefa = existente->second;
            FTarefas.erase(existente);
            tarefa->parar = true;
            if (const auto naFila = std::find(FFila.begin(), FFila.end(), tarefa); naFila != FFila.end()) {
                FFila.erase(naFila);
                tarefa->pronta = true;
            }
        }
    }
    if (!tarefa) {
        return;
    }
    AguardaFim(*tarefa, nullptr);
    if (QFileInfo::exists(Caminhos.Trabalho)) {
        try {
            ApagaPasta(Caminhos.Trabalho);
        } catch (const EOrvErro&) {
            // What is left goes with the work folder at the end of the run;
            // nothing reads it before.
        }
    }
}

void TExtracaoAntecipada::Para() {
    {
        const std::lock_guard trava(FTrava);
        for (const auto& [pacote, tarefa] : FTarefas) {
            tarefa->parar = true;
        }
        FFila.clear();
        FTarefas.clear();
        for (std::jthread& linha : FLinhas) {
            linha.request_stop();
        }
    }
    // Each worker ends at its next block, or at once when it waits.
    FLinhas.clear();
}
