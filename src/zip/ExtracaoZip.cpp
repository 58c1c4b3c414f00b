// The extraction of a whole archive, on two threads.
#include "platform/OrvExcecoes.h"
#include "platform/PastaSegura.h"
#include "zip/ArquivoZip.h"
#include "zip/LeitorEntradas.h"
#include "zip/NomeEntrada.h"
#include "zip/SaidaEntrada.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>

namespace compactacao {

namespace {

// Decryption is a serial chain per entry, so two cores only help with two
// entries at a time; the machines this runs on have at least two.
constexpr size_t LinhasExtracao = 2;

struct Planejada {
    const EntradaZip* entrada;
    QStringList componentes;
};

// Every name is checked before anything is written, so an archive with one
// unsafe entry leaves the destination untouched. The largest entries go
// first, so the two threads end close together.
std::vector<Planejada> Planeja(const std::vector<EntradaZip>& entradas) {
    std::vector<Planejada> plano;
    for (const EntradaZip& entrada : entradas) {
        const std::optional<QStringList> componentes = ComponentesSeguros(entrada.nome);
        if (!componentes) {
            FalhaEntrada(entrada, QStringLiteral("Nome inseguro no arquivo compactado"));
        }
        if (entrada.link) {
            FalhaEntrada(entrada, QStringLiteral("Link simbólico no arquivo compactado"));
        }
        if (!componentes->isEmpty()) {
            plano.push_back({&entrada, *componentes});
        }
    }
    std::stable_sort(plano.begin(), plano.end(), [](const Planejada& a, const Planejada& b) {
        return a.entrada->tamanhoCompactado + a.entrada->tamanho >
               b.entrada->tamanhoCompactado + b.entrada->tamanho;
    });
    return plano;
}

// Takes entries off the shared plan until none is left or the extraction
// fails; the first failure is kept for the caller.
class Trabalho {
public:
    Trabalho(const std::vector<Planejada>& plano, ExtracaoComum& comum) : FPlano(plano), FComum(comum) {}

    void Executa(const QString& arquivo, const QByteArray& senha) {
        try {
            LeitorEntradas leitor(arquivo, senha);
            for (size_t i = FProxima++; i < FPlano.size() && !FComum.DeveParar(); i = FProxima++) {
                const Planejada& item = FPlano[i];
                if (item.entrada->pasta) {
                    continue;
                }
                SaidaEntrada saida(*item.entrada, item.componentes, FComum);
                leitor.Extrai(*item.entrada, saida);
            }
        } catch (...) {
            const std::lock_guard trava(FTrava);
            if (!FErro) {
                FErro = std::current_exception();
            }
            FComum.falhou = true;
        }
    }

    void RelancaErro() const {
        if (FErro) {
            std::rethrow_exception(FErro);
        }
    }

private:
    const std::vector<Planejada>& FPlano;
    ExtracaoComum& FComum;
    std::atomic<size_t> FProxima{0};
    std::mutex FTrava;
    std::exception_ptr FErro;
};

} // namespace

void ArquivoZip::ExtraiTudo(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
                            const std::atomic<bool>& Parar) const {
    const std::vector<Planejada> plano = Planeja(FEntradas);
    const auto destino = plataforma::PastaSegura::Abre(Destino);
    if (CriaPastas) {
        for (const Planejada& item : plano) {
            if (item.entrada->pasta) {
                destino.CriaPasta(item.componentes);
            }
        }
    }
    ExtracaoComum comum{destino, CriaPastas, TamanhoTotal(), AoProgredir, Parar};
    Trabalho trabalho(plano, comum);
    const size_t linhas = std::min(LinhasExtracao, plano.size());
    std::vector<std::jthread> outras;
    for (size_t i = 1; i < linhas; ++i) {
        outras.emplace_back([&] { trabalho.Executa(FArquivo, FSenha); });
    }
    trabalho.Executa(FArquivo, FSenha);
    outras.clear();
    trabalho.RelancaErro();
    if (Parar) {
        throw EOperacaoInterrompida();
    }
}

} // namespace compactacao
