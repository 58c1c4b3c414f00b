#include "platform/GravaArquivo.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plataforma {

namespace {

[[noreturn]] void Falha(const QString& caminho, int erro) {
    throw EInOutError(
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, qt_error_string(erro)),
        erro);
}

// The temporary file; removed unless it was renamed into place.
class Temporario {
public:
    explicit Temporario(const QByteArray& destino) : FCaminho(destino + ".XXXXXX") {
        FFd = Descritor(::mkostemp(FCaminho.data(), O_CLOEXEC));
    }
    ~Temporario() {
        if (!FRenomeado) {
            ::unlink(FCaminho.constData());
        }
    }
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;

    int Fd() const { return FFd.Fd(); }
    bool Criado() const { return FFd.Valido(); }
    bool Fecha() { return ::close(FFd.Solta()) == 0; }
    bool RenomeiaPara(const QByteArray& destino) {
        FRenomeado = ::rename(FCaminho.constData(), destino.constData()) == 0;
        return FRenomeado;
    }

private:
    QByteArray FCaminho;
    Descritor FFd;
    bool FRenomeado = false;
};

} // namespace

namespace {

// Writes conteudo into a temporary file beside caminho and renames it over
// caminho. Anterior, when given, receives the file that was replaced, taken
// just before the rename (none when caminho did not exist).
void GravaERenomeia(const QString& caminho, const QByteArray& conteudo, unsigned modo, bool descarrega,
                    Descritor* anterior) {
    const QByteArray destino = QFile::encodeName(caminho);
    Temporario temporario(destino);
    if (!temporario.Criado()) {
        Falha(caminho, errno);
    }
    for (qsizetype feito = 0; feito < conteudo.size();) {
        const ssize_t n = ::write(temporario.Fd(), conteudo.constData() + feito,
                                  static_cast<size_t>(conteudo.size() - feito));
        if (n < 0 && errno != EINTR) {
            Falha(caminho, errno);
        }
        feito += n > 0 ? n : 0;
    }
    if (::fchmod(temporario.Fd(), static_cast<mode_t>(modo)) != 0 ||
        (descarrega && ::fsync(temporario.Fd()) != 0) || !temporario.Fecha()) {
        Falha(caminho, errno);
    }
    // O_PATH: neither a FIFO nor a file without read permission stops it.
    Descritor substituido(anterior ? ::open(destino.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (!temporario.RenomeiaPara(destino)) {
        Falha(caminho, errno);
    }
    if (anterior) {
        *anterior = std::move(substituido);
    }
}

} // namespace

void GravaArquivoAtomico(const QString& caminho, const QByteArray& conteudo, unsigned modo, bool descarrega) {
    GravaERenomeia(caminho, conteudo, modo, descarrega, nullptr);
    if (!descarrega) {
        return;
    }
    // The rename is done; flushing the folder only makes it survive a power
    // loss, so a failure here does not undo the write.
    const Descritor pasta(::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (pasta.Valido()) {
        ::fsync(pasta.Fd());
    }
}

Descritor GravaArquivoRetendoAnterior(const QString& caminho, const QByteArray& conteudo, unsigned modo) {
    Descritor anterior;
    GravaERenomeia(caminho, conteudo, modo, false, &anterior);
    return anterior;
}

namespace {

[[noreturn]] void FalhaCopia(const QString& caminho, int erro) {
    throw EInOutError(
        QStringLiteral("Não foi possível copiar \"%1\": %2").arg(caminho, qt_error_string(erro)), erro);
}

// Answers how many bytes were copied, or -1 when the kernel cannot copy
// between these files (another file system on old kernels, special files).
qint64 CopiaPeloNucleo(int origem, loff_t deslocamento, int destino, qint64 tamanho, const QString& nome) {
    qint64 feito = 0;
    while (feito < tamanho) {
        const ssize_t n = ::copy_file_range(origem, &deslocamento, destino, nullptr,
                                            static_cast<size_t>(tamanho - feito), 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && feito == 0 &&
            (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            return -1;
        }
        if (n < 0) {
            FalhaCopia(nome, errno);
        }
        if (n == 0) {
            FalhaCopia(nome, EIO); // the source ended early
        }
        feito += n;
    }
    return feito;
}

void CopiaEmBlocos(int origem, qint64 deslocamento, int destino, qint64 tamanho, const QString& nome) {
    std::vector<char> bloco(1 << 20);
    while (tamanho > 0) {
        const ssize_t lidos =
            ::pread(origem, bloco.data(), std::min<size_t>(bloco.size(), size_t(tamanho)), deslocamento);
        if (lidos < 0 && errno == EINTR) {
            continue;
        }
        if (lidos <= 0) {
            FalhaCopia(nome, lidos < 0 ? errno : EIO);
        }
        for (ssize_t escrito = 0; escrito < lidos;) {
            const ssize_t n = ::write(destino, bloco.data() + escrito, size_t(lidos - escrito));
            if (n < 0 && errno != EINTR) {
                FalhaCopia(nome, errno);
            }
            escrito += n > 0 ? n : 0;
        }
        deslocamento += lidos;
        tamanho -= lidos;
    }
}

Descritor AbreOrigem(const QString& origem) {
    Descritor fd(::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        FalhaCopia(origem, errno);
    }
    return fd;
}

void Copia(int origem, qint64 deslocamento, int destino, qint64 tamanho, const QString& nome) {
    if (CopiaPeloNucleo(origem, deslocamento, destino, tamanho, nome) < 0) {
        CopiaEmBlocos(origem, deslocamento, destino, tamanho, nome);
    }
}

} // namespace

void CopiaTrecho(const QString& Origem, qint64 Deslocamento, qint64 Tamanho, const QString& Destino,
                 unsigned Modo) {
    // The source first: a missing one leaves the destination untouched.
    const Descritor origem = AbreOrigem(Origem);
    const Descritor destino(::open(QFile::encodeName(Destino).constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(Modo)));
    if (!destino) {
        FalhaCopia(Destino, errno);
    }
    Copia(origem.Fd(), Deslocamento, destino.Fd(), Tamanho, Origem);
}

void CopiaTrecho(const QString& Origem, qint64 Deslocamento, qint64 Tamanho, int Destino) {
    Copia(AbreOrigem(Origem).Fd(), Deslocamento, Destino, Tamanho, Origem);
}

} // namespace plataforma
