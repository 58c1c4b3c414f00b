// The extraction of a whole archive, on two threads.
#include "platform/OrvExcecoes.h"
#include "platform/PastaSegura.h"
#include "zip/ArquivoZip.h"
#include "zip/FluxoEntrada.h"
#include "zip/NomeEntrada.h"
#include "zip/SaidaEntrada.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace compactacao {

namespace {

// Decryption is a serial chain per entry, so more entries at once is the
// only way to go faster: two threads, each decrypting two entries side by
// side. The machines this runs on have at least two cores.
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
    QSet<QString> arquivos;
    for (const EntradaZip& entrada : entradas) {
        const std::optional<QStringList> componentes = ComponentesSeguros(entrada.nome);
        if (!componentes) {
            FalhaEntrada(entrada, MotivoFalha::NomeInseguro,
                         QStringLiteral("Nome inseguro no arquivo compactado"));
        }
        if (!LeituraPropria(entrada) && !entrada.pasta && entrada.cifra != ZIP_EM_NONE &&
            entrada.cifra != ZIP_EM_TRAD_PKWARE) {
            FalhaEntrada(entrada, MotivoFalha::MetodoNaoSuportado,
                         QStringLiteral("Método de compactação ou cifra não suportado na entrada"));
        }
        if (entrada.link) {
            FalhaEntrada(entrada, MotivoFalha::NomeInseguro,
                         QStringLiteral("Link simbólico no arquivo compactado"));
        }
        // Two entries of one name would be written by two threads into one
        // file: whatever the order, the result is neither of them.
        const QString caminho = componentes->join(QLatin1Char('/'));
        if (!entrada.pasta && !componentes->isEmpty() && arquivos.contains(caminho)) {
            FalhaEntrada(entrada, MotivoFalha::NomeInseguro,
                         QStringLiteral("Entrada repetida no arquivo compactado"));
        }
        if (!componentes->isEmpty()) {
            arquivos.insert(caminho);
            plano.push_back({&entrada, *componentes});
        }
    }
    std::stable_sort(plano.begin(), plano.end(), [](const Planejada& a, const Planejada& b) {
        return a.entrada->tamanhoCompactado + a.entrada->tamanho >
               b.entrada->tamanhoCompactado + b.entrada->tamanho;
    });
    return plano;
}

// Checked before the first byte is written: a disk that fills half-way
// leaves a half-installed system.
void ExigeEspaco(const plataforma::PastaSegura& destino, quint64 necessario) {
    const quint64 livre = destino.EspacoLivre();
    if (necessario > livre) {
        throw EFalhaExtracao(
            MotivoFalha::SemEspaco,
            QStringLiteral("Espaço insuficiente em \"%1\": são necessários %2 bytes, há %3 livres")
                .arg(destino.Caminho())
                .arg(necessario)
                .arg(livre));
    }
}

// An entry of the fast path on its way: its file and its data.
struct EmCurso {
    EmCurso(const QString& arquivo, const Planejada& item, const QByteArray& senha, ExtracaoComum& comum)
        : saida(*item.entrada, item.componentes, comum, CrcGuardado(*item.entrada)),
          fluxo(arquivo, *item.entrada, senha, saida) {}
    SaidaEntrada saida;
    FluxoEntrada fluxo;
};

// Decrypts the blocks just read by the two entries in progress: together in
// one loop as far as both go, then what is left of the longer one alone.
void DecifraBlocos(std::array<std::unique_ptr<EmCurso>, 2>& vagas, const std::array<size_t, 2>& lidos) {
    CifraPkware* cifras[2] = {vagas[0] ? vagas[0]->fluxo.Cifra() : nullptr,
                              vagas[1] ? vagas[1]->fluxo.Cifra() : nullptr};
    size_t juntos = 0;
    if (cifras[0] && cifras[1]) {
        juntos = std::min(lidos[0], lidos[1]);
        CifraPkware::DecifraDois(*cifras[0], vagas[0]->fluxo.Bloco(), *cifras[1], vagas[1]->fluxo.Bloco(),
                                 juntos);
    }
    for (int v = 0; v < 2; ++v) {
        if (cifras[v] && lidos[v] > juntos) {
            cifras[v]->Decifra(vagas[v]->fluxo.Bloco() + juntos, lidos[v] - juntos);
        }
    }
}

// Under the PKWARE cipher the largest entries go in pairs to the threads in
// order, so that the two largest of all are decrypted side by side in one
// loop. Other entries gain nothing from that: the largest, whose chain is
// the longest of the archive, goes alone to the first thread, and the other
// threads share the rest, so that the two largest run on different cores and
// the small entries never hold the largest one up.
bool ParesPkware(const std::vector<Planejada>& plano) {
    return plano.size() >= 2 && plano[0].entrada->cifra == ZIP_EM_TRAD_PKWARE &&
           plano[1].entrada->cifra == ZIP_EM_TRAD_PKWARE;
}

// Takes entries off the shared plan until none is left or the extraction
// fails; the first failure is kept for the caller. Each thread keeps two
// entries in progress, so that their decryption runs interleaved.
class Trabalho {
public:
    Trabalho(const std::vector<Planejada>& plano, ExtracaoComum& comum, const QString& arquivo,
             const QByteArray& senha, size_t linhas, bool paresPkware)
        : FPlano(plano), FComum(comum), FArquivo(arquivo), FSenha(senha), FLinhas(linhas),
          FParesPkware(paresPkware), FProxima(paresPkware || linhas == 1 ? 2 * linhas : 2 * linhas - 1) {}

    void Executa(size_t linha) {
        try {
            LeitorLibzip libzip(FArquivo, FSenha);
            std::array<std::unique_ptr<EmCurso>, 2> vagas;
            for (size_t v = 0; v < 2; ++v) {
                Preenche(vagas[v], Inicial(linha, v), libzip);
            }
            while ((vagas[0] || vagas[1]) && !FComum.DeveParar()) {
                Avanca(vagas, libzip);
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
    // The item of the plan that a thread's slot starts with (past the plan's end: none).
    size_t Inicial(size_t linha, size_t vaga) const {
        if (FParesPkware || FLinhas == 1) {
            return 2 * linha + vaga;
        }
        if (linha == 0) {
            return vaga == 0 ? 0 : FPlano.size();
        }
        return vaga == 0 ? linha : FLinhas - 1 + linha;
    }

    // Puts the item at `indice` (then the next ones of the plan) into the
    // slot; entries libzip reads are done there and then.
    void Preenche(std::unique_ptr<EmCurso>& vaga, size_t indice, LeitorLibzip& libzip) {
        for (; indice < FPlano.size() && !FComum.DeveParar(); indice = FProxima++) {
            const Planejada& item = FPlano[indice];
            if (item.entrada->pasta) {
                continue;
            }
            if (LeituraPropria(*item.entrada)) {
                vaga = std::make_unique<EmCurso>(FArquivo, item, FSenha, FComum);
                return;
            }
            // libzip checks the CRC itself.
            SaidaEntrada saida(*item.entrada, item.componentes, FComum, false);
            libzip.Extrai(*item.entrada, saida);
        }
    }

    // A slot whose entry is read on a thread of its own and has no block
    // ready yet is passed over while the other slot has work, so that the
    // small entries beside a large one never wait for its reading.
    void Avanca(std::array<std::unique_ptr<EmCurso>, 2>& vagas, LeitorLibzip& libzip) {
        std::array<bool, 2> ativas{};
        for (size_t v = 0; v < 2; ++v) {
            ativas[v] = vagas[v] && vagas[v]->fluxo.Pronto();
        }
        if (!ativas[0] && !ativas[1]) {
            ativas = {vagas[0] != nullptr, vagas[1] != nullptr};
        }
        std::array<size_t, 2> lidos{};
        for (size_t v = 0; v < 2; ++v) {
            lidos[v] = ativas[v] ? vagas[v]->fluxo.Le() : 0;
        }
        DecifraBlocos(vagas, lidos);
        for (size_t v = 0; v < 2; ++v) {
            if (!ativas[v]) {
                continue;
            }
            vagas[v]->fluxo.Consome(lidos[v]);
            if (vagas[v]->fluxo.Acabou()) {
                vagas[v]->fluxo.Conclui();
                vagas[v].reset();
                Preenche(vagas[v], FProxima++, libzip);
            }
        }
    }

    const std::vector<Planejada>& FPlano;
    ExtracaoComum& FComum;
    QString FArquivo;
    QByteArray FSenha;
    size_t FLinhas;
    bool FParesPkware;
    std::atomic<size_t> FProxima;
    std::mutex FTrava;
    std::exception_ptr FErro;
};

} // namespace

void ArquivoZip::ExtraiTudo(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
                            const std::atomic<bool>& Parar) const {
    try {
        Extrai(Destino, CriaPastas, AoProgredir, Parar);
    } catch (const EFalhaExtracao&) {
        throw;
    } catch (const EOrvErro& erro) {
        throw EFalhaExtracao(MotivoDoErro(erro), erro.Mensagem());
    }
}

void ArquivoZip::Extrai(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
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
    ExigeEspaco(destino, TamanhoTotal());
    ExtracaoComum comum{destino, CriaPastas, TamanhoTotal(), AoProgredir, Parar};
    const bool pares = ParesPkware(plano);
    const size_t linhas =
        std::clamp<size_t>(pares ? (plano.size() + 1) / 2 : plano.size(), 1, LinhasExtracao);
    Trabalho trabalho(plano, comum, FArquivo, FSenha, linhas, pares);
    std::vector<std::jthread> outras;
    for (size_t i = 1; i < linhas; ++i) {
        outras.emplace_back([&trabalho, i] { trabalho.Executa(i); });
    }
    trabalho.Executa(0);
    outras.clear();
    trabalho.RelancaErro();
    if (Parar) {
        throw EOperacaoInterrompida();
    }
}

} // namespace compactacao
