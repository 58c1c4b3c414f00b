#include "platform/GravaArquivo.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

// Where a file goes: a name relative to a folder's descriptor (AT_FDCWD for
// a path), and the path that messages give.
struct Lugar {
    int pasta;
    QByteArray nome;
    const QString& caminho;
};

// A name beside destino no one uses yet: a new file there is created, never
// opened, so a link or a file someone put under it is never written.
QByteArray NomeTemporario(const QByteArray& destino) {
    static constexpr char letras[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand sorteio(std::random_device{}());
    QByteArray nome = destino + ".XXXXXX";
    for (qsizetype i = destino.size() + 1; i < nome.size(); ++i)
        nome[i] = letras[sorteio() % (sizeof letras - 1)];
    return nome;
}

// The temporary file; removed unless it was renamed into place.
class Temporario {
public:
    Temporario(const Lugar& destino, mode_t modo) : FPasta(destino.pasta) {
        for (int tentativa = 0; tentativa < 100 && !FFd && (tentativa == 0 || errno == EEXIST); ++tentativa) {
            FNome = NomeTemporario(destino.nome);
            FFd = Descritor(::openat(FPasta, FNome.constData(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo));
        }
        FCriado = FFd.Valido();
    }
    // Only a file this one created: after a failed creation the last name
    // tried may be someone else's.
    ~Temporario() {
        if (FCriado && !FRenomeado) {
            ::unlinkat(FPasta, FNome.constData(), 0);
        }
    }
    Temporario(const Temporario&) = delete;
    Temporario& operator=(const Temporario&) = delete;

    int Fd() const { return FFd.Fd(); }
    bool Criado() const { return FCriado; }
    bool Fecha() { return ::close(FFd.Solta()) == 0; }
    bool RenomeiaPara(const QByteArray& destino, unsigned opcoes = 0) {
        FRenomeado = ::renameat2(FPasta, FNome.constData(), FPasta, destino.constData(), opcoes) == 0;
        return FRenomeado;
    }

private:
    int FPasta;
    QByteArray FNome;
    Descritor FFd;
    bool FCriado = false;
    bool FRenomeado = false;
};

void Escreve(int fd, const QByteArray& conteudo, const QString& caminho) {
    for (qsizetype feito = 0; feito < conteudo.size();) {
        const ssize_t n =
            ::write(fd, conteudo.constData() + feito, static_cast<size_t>(conteudo.size() - feito));
        if (n < 0 && errno != EINTR) {
            Falha(caminho, errno);
        }
        feito += n > 0 ? n : 0;
    }
}

// How the new file gets its permissions.
struct Permissoes {
    unsigned modo;
    // Set whatever the umask says (fchmod), or given at the creation, where
    // the umask applies.
    bool exatas;
};

// Renames the temporary file over destino and answers the file it replaced,
// if there was one. A new name, the usual case, is taken without looking it
// up first (a lookup of a name not there waits for the folder's lock while
// another thread creates a file in it).
Descritor RenomeiaRetendoAnterior(Temporario& temporario, const Lugar& destino) {
    if (temporario.RenomeiaPara(destino.nome, RENAME_NOREPLACE)) {
        return {};
    }
    if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) {
        Falha(destino.caminho, errno);
    }
    // O_PATH: neither a FIFO nor a file without read permission stops it.
    Descritor substituido(::openat(destino.pasta, destino.nome.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!temporario.RenomeiaPara(destino.nome)) {
        Falha(destino.caminho, errno);
    }
    return substituido;
}

// Writes conteudo into a temporary file beside destino and renames it over
// destino. Anterior, when given, receives the file that was replaced, taken
// just before the rename (none when destino did not exist).
void GravaERenomeia(const Lugar& destino, const QByteArray& conteudo, Permissoes permissoes, bool descarrega,
                    Descritor* anterior) {
    Temporario temporario(destino, permissoes.exatas ? 0600 : static_cast<mode_t>(permissoes.modo));
    if (!temporario.Criado()) {
        Falha(destino.caminho, errno);
    }
    Escreve(temporario.Fd(), conteudo, destino.caminho);
    if ((permissoes.exatas && ::fchmod(temporario.Fd(), static_cast<mode_t>(permissoes.modo)) != 0) ||
        (descarrega && ::fsync(temporario.Fd()) != 0) || !temporario.Fecha()) {
        Falha(destino.caminho, errno);
    }
    if (anterior) {
        *anterior = RenomeiaRetendoAnterior(temporario, destino);
    } else if (!temporario.RenomeiaPara(destino.nome)) {
        Falha(destino.caminho, errno);
    }
}

} // namespace

void GravaArquivoAtomico(const QString& caminho, const QByteArray& conteudo, unsigned modo, bool descarrega) {
    GravaERenomeia(Lugar{AT_FDCWD, QFile::encodeName(caminho), caminho}, conteudo, Permissoes{modo, true},
                   descarrega, nullptr);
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

PastaSubstituicao::PastaSubstituicao(const QString& Caminho)
    : FCaminho(Caminho),
      FPasta(::open(QFile::encodeName(Caminho).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
      FErro(FPasta ? 0 : errno) {}

Descritor PastaSubstituicao::Substitui(const QString& Nome, const QByteArray& Conteudo, unsigned Modo) const {
    const QString caminho = FCaminho + QLatin1Char('/') + Nome;
    if (!FPasta) {
        Falha(caminho, FErro);
    }
    Descritor anterior;
    GravaERenomeia(Lugar{FPasta.Fd(), QFile::encodeName(Nome), caminho}, Conteudo, Permissoes{Modo, false},
                   false, &anterior);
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
