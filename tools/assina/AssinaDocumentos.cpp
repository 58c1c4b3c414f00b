#include "AssinaDocumentos.h"

#include "certs/OrvCodificacaoXML.h"
#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <atomic>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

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

// Puts everything written in the run on the disk of Pasta. The files were
// renamed into place unflushed: a disk that fails here may lose them, and the
// run must not end as a success.
void Descarrega(const QString& Pasta) {
    const plataforma::Descritor pasta(
        ::open(QFile::encodeName(Pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!pasta || ::syncfs(pasta.Fd()) != 0)
        throw EOrvErro(QStringLiteral("Erro ao gravar em disco os documentos assinados em %1: %2")
                           .arg(Pasta, qt_error_string(errno)));
}

mode_t Umask() {
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    return mascara;
}

// One run: the documents, where each goes and what failed.
class TLote {
public:
    TLote(const TCertificado& Cert, const OpcoesAssina& Opcoes, const QString& Pin, bool Pasta)
        : FCert(Cert), FOpcoes(Opcoes), FPin(Pin), FUmask(Umask()), FFalhas(Opcoes.entradas.size()) {
        // Documents bound for the same name are signed in their order by one
        // worker, so the last one's stays, as when signed one by one.
        QHash<QString, qsizetype> grupoDoDestino;
        for (const QString& entrada : Opcoes.entradas) {
            FDestinos << (Pasta ? QDir(Opcoes.saida).filePath(QFileInfo(entrada).fileName()) : Opcoes.saida);
            auto grupo = grupoDoDestino.find(FDestinos.back());
            if (grupo == grupoDoDestino.end()) {
                grupo = grupoDoDestino.insert(FDestinos.back(), static_cast<qsizetype>(FGrupos.size()));
                FGrupos.emplace_back();
            }
            FGrupos[static_cast<size_t>(*grupo)].push_back(FDestinos.size() - 1);
        }
    }

    // On every core. The first document is signed here, on the thread that
    // may speak to the person: a certificate close to its end is told about
    // once, before the others.
    void Assina() {
        if (FGrupos.empty())
            return;
        AssinaGrupo(FGrupos[FProximo++]);
        std::vector<std::jthread> trabalhadores;
        const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 1; i < nucleos; ++i)
            trabalhadores.emplace_back([this] { Trabalha(); });
        Trabalha();
    }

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
    void Trabalha() {
        for (size_t grupo = FProximo++; grupo < FGrupos.size(); grupo = FProximo++)
            AssinaGrupo(FGrupos[grupo]);
    }

    void AssinaGrupo(const std::vector<qsizetype>& Indices) {
        for (const qsizetype indice : Indices) {
            try {
                AssinaUm(FOpcoes.entradas.at(indice), FDestinos.at(indice));
            } catch (const EOrvErro& erro) {
                FFalhas[indice] = erro.Mensagem();
            } catch (const std::exception& erro) {
                FFalhas[indice] = QString::fromLocal8Bit(erro.what());
            }
        }
    }

    void AssinaUm(const QString& Entrada, const QString& Destino) const {
        const TEntrada lida = LeEntrada(Entrada);
        TDocumentoXML documento;
        try {
            documento = DecodificaXML(lida.Bytes);
        } catch (const EOrvErro& erro) {
            throw EOrvErro(QStringLiteral("Erro ao ler %1: %2").arg(Entrada, erro.Mensagem()));
        }
        const QByteArray assinado = FCert.AssinaXMLUtf8(FOpcoes.hash, documento.Utf8, FOpcoes.elemento,
                                                        FOpcoes.uri, FOpcoes.id, FPin);
        // The input's permissions within the umask: a signed copy is never
        // readable by more people than the document it came from. Its disk is
        // flushed once for the whole run (Descarrega).
        plataforma::GravaArquivoAtomico(Destino, CodificaXML(assinado, documento.Codificacao),
                                        lida.Modo & ~FUmask, false);
    }

    const TCertificado& FCert;
    const OpcoesAssina& FOpcoes;
    const QString& FPin;
    const mode_t FUmask;
    QStringList FDestinos;
    std::vector<std::vector<qsizetype>> FGrupos;
    std::atomic<size_t> FProximo = 0;
    // Each written by the one worker that signs the document.
    std::vector<std::optional<QString>> FFalhas;
};

} // namespace

int AssinaDocumentos(const TCertificado& Cert, const OpcoesAssina& Opcoes, const QString& Pin,
                     QTextStream& Erros) {
    const bool pasta = SaidaEPasta(Opcoes);
    if (pasta && !QDir().mkpath(Opcoes.saida))
        throw EOrvErro(QStringLiteral("Não foi possível criar a pasta de saída %1.").arg(Opcoes.saida));
    TLote lote(Cert, Opcoes, Pin, pasta);
    lote.Assina();
    const int falhas = lote.Relata(Erros);
    Descarrega(pasta ? Opcoes.saida : QFileInfo(Opcoes.saida).absolutePath());
    return falhas;
}
