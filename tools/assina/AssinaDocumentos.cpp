#include "AssinaDocumentos.h"

#include "DescargaDisco.h"
#include "certs/OrvCodificacaoXML.h"
#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// The output is a folder when it is one already, ends with "/" or receives
// more than one document.
bool SaidaEPasta(const OpcoesAssina& Opcoes) {
    return Opcoes.entradas.size() > 1 || Opcoes.saida.endsWith(QLatin1Char('/')) ||
           QFileInfo(Opcoes.saida).isDir();
}

// A document as read, with the permissions of its file.
struct TEntrada {
    QByteArray Bytes;
    mode_t Modo = 0;
};

// Read through its descriptor alone: a thousand documents make the calls
// per file count.
TEntrada LeEntrada(const QString& Arquivo) {
    const auto falha = [&](int Erro) {
        throw EOrvErro(QStringLiteral("Erro ao ler %1: %2").arg(Arquivo, qt_error_string(Erro)));
    };
    const plataforma::Descritor entrada(::open(QFile::encodeName(Arquivo).constData(), O_RDONLY | O_CLOEXEC));
    struct stat estado {};
    if (!entrada || ::fstat(entrada.Fd(), &estado) != 0)
        falha(errno);
    if (!S_ISREG(estado.st_mode))
        falha(EINVAL);
    TEntrada lida{QByteArray(static_cast<qsizetype>(estado.st_size), Qt::Uninitialized),
                  estado.st_mode & 0777};
    qsizetype feito = 0;
    while (feito < lida.Bytes.size()) {
        const ssize_t n =
            ::read(entrada.Fd(), lida.Bytes.data() + feito, static_cast<size_t>(lida.Bytes.size() - feito));
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR)
            falha(errno);
        feito += std::max<ssize_t>(n, 0);
    }
    lida.Bytes.truncate(feito);
    return lida;
}

// The outputs of an earlier run that this one replaced, freed on threads of
// their own. Freeing a file's blocks may wait on the disk (online discard
// sends it a request per file and waits for the answer): no processor is
// spent waiting, and the signing threads go on meanwhile. Bounded, so the
// descriptors held never near the process's limit: with the queue full, the
// thread that hands one in frees it itself.
class TDescarteAnteriores {
public:
    TDescarteAnteriores() {
        for (int i = 0; i < Liberadores; ++i)
            FLiberadores.emplace_back([this] { Libera(); });
    }
    ~TDescarteAnteriores() { Termina(); }
    TDescarteAnteriores(const TDescarteAnteriores&) = delete;
    TDescarteAnteriores& operator=(const TDescarteAnteriores&) = delete;

    void Entrega(plataforma::Descritor Anterior) {
        if (!Anterior)
            return;
        {
            const std::lock_guard<std::mutex> trava(FTrava);
            if (FFila.size() < Pendentes) {
                FFila.push_back(std::move(Anterior));
                // Waking a thread per file costs the signing threads a
                // switch each time: the files go in batches.
                if (FFila.size() % Lote == 0)
                    FAviso.notify_one();
                return;
            }
        }
        // Anterior is freed here, on leaving.
    }

    // Returns once every file handed in is freed.
    void Termina() {
        {
            const std::lock_guard<std::mutex> trava(FTrava);
            FFim = true;
        }
        FAviso.notify_all();
        FLiberadores.clear();
    }

private:
    // The disk answers several requests at once: two threads waiting free
    // the files of a thousand documents within the time it takes to sign
    // them.
    static constexpr int Liberadores = 2;
    static constexpr size_t Pendentes = 256;
    static constexpr size_t Lote = 32;

    void Libera() {
        for (;;) {
            std::unique_lock<std::mutex> trava(FTrava);
            FAviso.wait(trava, [this] { return FFim || FFila.size() >= Lote; });
            if (FFila.empty())
                return;
            // Freed with the lock let go, on leaving the block.
            const std::deque<plataforma::Descritor> lote = std::exchange(FFila, {});
            trava.unlock();
        }
    }

    std::mutex FTrava;
    std::condition_variable FAviso;
    std::deque<plataforma::Descritor> FFila;
    bool FFim = false;
    // Last: joined before the queue they read goes.
    std::vector<std::jthread> FLiberadores;
};

// A document read and made ready, waiting for its signature.
struct TPreparado {
    qsizetype Indice = 0;
    TAssinaturaXML Assinatura;
    TCodificacaoXML Codificacao;
    mode_t Modo = 0;
};

// One run: the documents, where each goes and what failed.
class TLote {
public:
    TLote(const OpcoesAssina& Opcoes, bool Pasta)
        : FOpcoes(Opcoes), FPastaSaida(Pasta ? Opcoes.saida : QFileInfo(Opcoes.saida).absolutePath()),
          FFalhas(Opcoes.entradas.size()) {
        // Documents bound for the same name are signed in their order by one
        // worker, so the last one's stays, as when signed one by one.
        QHash<QString, qsizetype> grupoDoDestino;
        for (const QString& entrada : Opcoes.entradas) {
            FNomes << QFileInfo(Pasta ? entrada : Opcoes.saida).fileName();
            auto grupo = grupoDoDestino.find(FNomes.back());
            if (grupo == grupoDoDestino.end()) {
                grupo = grupoDoDestino.insert(FNomes.back(), static_cast<qsizetype>(FGrupos.size()));
                FGrupos.emplace_back();
            }
            FGrupos[static_cast<size_t>(*grupo)].push_back(FNomes.size() - 1);
        }
    }

    // On every core. The certificate is opened here, on the thread that may
    // speak to the person (a PIN, a certificate close to its end, told about
    // once before any document is signed), while the other cores read the
    // first documents. Preparar runs once the certificate is open, before
    // anything is written. Raises what Abre or Preparar raise, with nothing
    // written.
    void Assina(const TAbreCertificado& Abre, const std::function<void()>& Preparar) {
        std::vector<std::jthread> trabalhadores;
        const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < nucleos && i < FGrupos.size(); ++i)
            trabalhadores.emplace_back([this] { Trabalha(); });
        try {
            FAberto = Abre();
            FAberto.Cert->AvisaExpiracao();
            Preparar();
            FSaida.emplace(FPastaSaida);
            FDescarga.emplace(FPastaSaida);
        } catch (...) {
            Decide(Falhou);
            throw;
        }
        Decide(Aberto);
        Trabalha();
        trabalhadores.clear();
        FDescarte.Termina();
    }

    // Returns once everything the run wrote is on the disk; raises EOrvErro
    // when it may not be.
    void Descarrega() { FDescarga->Conclui(); }

    // The failures in the order of the inputs.
    int Relata(QTextStream& Erros) const {
        int falhas = 0;
        for (size_t i = 0; i < FFalhas.size(); ++i) {
            if (!FFalhas[i])
                continue;
            ++falhas;
            Erros << FOpcoes.entradas.at(static_cast<qsizetype>(i)) << QStringLiteral(": ") << *FFalhas[i]
                  << '\n';
        }
        return falhas;
    }

private:
    enum TEstado { Abrindo, Aberto, Falhou };
    // What a worker holds made ready ahead of the certificate: thousands of
    // the usual notes, more than its opening takes, yet bounded however large
    // the documents and however long the person takes to type a PIN.
    static constexpr qsizetype BytesAdiantados = 32 << 20;

    void Decide(TEstado Estado) {
        FEstado = Estado;
        FEstado.notify_all();
    }

    // Waits for the certificate; false when it could not be opened.
    bool AguardaCertificado() const {
        FEstado.wait(Abrindo);
        return FEstado == Aberto;
    }

    void Trabalha() {
        std::vector<TPreparado> prontos;
        qsizetype bytes = 0;
        for (size_t grupo = FProximo++; grupo < FGrupos.size() && FEstado != Falhou; grupo = FProximo++) {
            for (const qsizetype indice : FGrupos[grupo]) {
                if (std::optional<TPreparado> preparado = Prepara(indice)) {
                    bytes += preparado->Assinatura.Documento.size();
                    prontos.push_back(std::move(*preparado));
                }
                if (FEstado == Abrindo && bytes < BytesAdiantados)
                    continue;
                if (!AguardaCertificado())
                    return;
                // In the order they were read: a name shared by several
                // documents keeps the last one's.
                for (const TPreparado& pronto : prontos)
                    Completa(pronto);
                prontos.clear();
                bytes = 0;
            }
        }
        if (AguardaCertificado()) {
            for (const TPreparado& pronto : prontos)
                Completa(pronto);
        }
    }

    // Runs Passo for the document Indice; what it raises becomes the
    // document's failure.
    template <typename TPasso> void Tenta(qsizetype Indice, TPasso&& Passo) {
        try {
            Passo();
        } catch (const EOrvErro& erro) {
            FFalhas[static_cast<size_t>(Indice)] = erro.Mensagem();
        } catch (const std::exception& erro) {
            FFalhas[static_cast<size_t>(Indice)] = QString::fromLocal8Bit(erro.what());
        }
    }

    std::optional<TPreparado> Prepara(qsizetype Indice) {
        std::optional<TPreparado> preparado;
        Tenta(Indice, [&] {
            const QString& entrada = FOpcoes.entradas.at(Indice);
            const TEntrada lida = LeEntrada(entrada);
            TDocumentoXML documento;
            try {
                documento = DecodificaXML(lida.Bytes);
            } catch (const EOrvErro& erro) {
                throw EOrvErro(QStringLiteral("Erro ao ler %1: %2").arg(entrada, erro.Mensagem()));
            }
            preparado = TPreparado{
                .Indice = Indice,
                .Assinatura = TCertificado::PreparaAssinaturaXML(FOpcoes.hash, documento.Utf8,
                                                                 FOpcoes.elemento, FOpcoes.uri, FOpcoes.id),
                .Codificacao = documento.Codificacao,
                // The input's permissions, less the umask as the output is
                // created: a signed copy is never readable by more people
                // than the document it came from.
                .Modo = lida.Modo,
            };
        });
        return preparado;
    }

    void Completa(const TPreparado& Preparado) {
        Tenta(Preparado.Indice, [&] {
            const QByteArray assinado =
                FAberto.Cert->CompletaAssinaturaXML(Preparado.Assinatura, FAberto.Pin);
            const QByteArray gravado = CodificaXML(assinado, Preparado.Codificacao);
            FDescarte.Entrega(FSaida->Substitui(FNomes.at(Preparado.Indice), gravado, Preparado.Modo));
            FDescarga->Escrito(gravado.size());
        });
    }

    const OpcoesAssina& FOpcoes;
    // The folder the outputs go into.
    const QString FPastaSaida;
    // The name of each input's output in the folder.
    QStringList FNomes;
    std::vector<std::vector<qsizetype>> FGrupos;
    std::atomic<size_t> FProximo = 0;
    // Written before FEstado turns Aberto, read only after.
    TCertificadoAberto FAberto;
    mutable std::atomic<TEstado> FEstado = Abrindo;
    // Each written by the one worker that signs the document.
    std::vector<std::optional<QString>> FFalhas;
    TDescarteAnteriores FDescarte;
    // Made once the output folder exists.
    std::optional<plataforma::PastaSubstituicao> FSaida;
    std::optional<TDescargaDisco> FDescarga;
};

} // namespace

int AssinaDocumentos(const TAbreCertificado& Abre, const OpcoesAssina& Opcoes, QTextStream& Erros) {
    const bool pasta = SaidaEPasta(Opcoes);
    TLote lote(Opcoes, pasta);
    lote.Assina(Abre, [&] {
        if (pasta && !QDir().mkpath(Opcoes.saida))
            throw EOrvErro(QStringLiteral("Não foi possível criar a pasta de saída %1.").arg(Opcoes.saida));
    });
    const int falhas = lote.Relata(Erros);
    lote.Descarrega();
    return falhas;
}
