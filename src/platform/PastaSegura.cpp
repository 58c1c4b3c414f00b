/*
 * Resolves paths given as components against a held folder descriptor, one openat at a time with
 * O_NOFOLLOW, so each step is taken relative to the folder opened before it. AbrePastaDoUltimo is
 * the shared walk behind CriaArquivo, CriaPasta and ApagaArquivo, which differ only in whether
 * missing folders are created and whether the last component is entered as a folder too. Failures
 * raise EInOutError through Falha, with the joined path and the system's text for errno.
 * EscreveTudo loops over write until every byte is written.
 */
#include "platform/PastaSegura.h"

#include "platform/OrvExcecoes.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plataforma {

namespace {

[[noreturn]] void Falha(const QString& caminho, int erro) {
    throw EInOutError(QStringLiteral("Não foi possível criar \"%1\": %2").arg(caminho, qt_error_string(erro)),
                      erro);
}

bool ComponenteValido(const QString& componente) {
    return !componente.isEmpty() && componente != QLatin1String(".") && componente != QLatin1String("..") &&
           !componente.contains(QLatin1Char('/')) && !componente.contains(QChar(0));
}

// Enters one folder below `pasta`, creating it first when asked; a link in
// its place is refused (O_NOFOLLOW), so the walk never leaves the tree.
Descritor EntraPasta(int pasta, const QByteArray& nome, bool cria) {
    // When mkdirat fails with EEXIST, the code still goes on to openat, which then fails if the
    // existing entry is a link or not a folder; any other mkdirat error returns an empty
    // descriptor and leaves errno for the caller.
    if (cria && ::mkdirat(pasta, nome.constData(), 0755) != 0 && errno != EEXIST) {
        return Descritor();
    }
    return Descritor(::openat(pasta, nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

PastaSegura PastaSegura::Abre(const QString& Pasta) {
    const QByteArray caminho = QFile::encodeName(Pasta);
    Descritor fd(::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // errno is saved before lstat, which may overwrite it. A link at the path gets ELOOP and
        // its own message; anything else reports the original error.
        const int erro = errno;
        struct stat estado {};
        if (::lstat(caminho.constData(), &estado) == 0 && S_ISLNK(estado.st_mode)) {
            throw EInOutError(QStringLiteral("Não foi possível gravar em \"%1\": a pasta é um link; nada é "
                                             "gravado através de um link.")
                                  .arg(Pasta),
                              ELOOP);
        }
        Falha(Pasta, erro);
    }
    return PastaSegura(Pasta, std::move(fd));
}

Descritor PastaSegura::AbrePastaDoUltimo(const QStringList& componentes, bool criaPastas,
                                         bool incluiUltimo) const {
    const QString caminho = FCaminho + QLatin1Char('/') + componentes.join(QLatin1Char('/'));
    // An empty list fails here with EINVAL, before any caller reaches Componentes.last().
    if (componentes.isEmpty() || !std::all_of(componentes.begin(), componentes.end(), ComponenteValido)) {
        Falha(caminho, EINVAL);
    }
    // The walk starts from a duplicate of FFd, so replacing atual step by step never touches the
    // folder's own descriptor.
    Descritor atual(::fcntl(FFd.Fd(), F_DUPFD_CLOEXEC, 0));
    // Example: for {"a","b","f.txt"} with incluiUltimo false, only a and b are entered and b's
    // descriptor is returned. CriaPasta passes true, so f.txt is entered as well, and created as a
    // folder.
    const qsizetype pastas = componentes.size() - (incluiUltimo ? 0 : 1);
    for (qsizetype i = 0; i < pastas && atual; ++i) {
        atual = EntraPasta(atual.Fd(), QFile::encodeName(componentes[i]), criaPastas);
    }
    if (!atual) {
        // errno is whatever the failing fcntl, mkdirat or openat left.
        Falha(caminho, errno);
    }
    return atual;
}

Descritor PastaSegura::CriaArquivo(const QStringList& Componentes, bool CriaPastas, unsigned Modo) const {
    const Descritor pasta = AbrePastaDoUltimo(Componentes, CriaPastas, false);
    const QByteArray nome = QFile::encodeName(Componentes.last());
    const QString caminho = FCaminho + QLatin1Char('/') + Componentes.join(QLatin1Char('/'));
    struct stat existente {};
    if (::fstatat(pasta.Fd(), nome.constData(), &existente, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(existente.st_mode) || S_ISDIR(existente.st_mode)) {
            Falha(caminho, S_ISLNK(existente.st_mode) ? ELOOP : EISDIR);
        }
        // ENOENT is accepted, since the name may be gone between fstatat and unlinkat.
        if (::unlinkat(pasta.Fd(), nome.constData(), 0) != 0 && errno != ENOENT) {
            Falha(caminho, errno);
        }
    }
    // If the name reappears after the unlink, O_EXCL fails with EEXIST instead of opening it.
    Descritor arquivo(::openat(pasta.Fd(), nome.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               static_cast<mode_t>(Modo)));
    if (!arquivo) {
        Falha(caminho, errno);
    }
    return arquivo;
}

void PastaSegura::CriaPasta(const QStringList& Componentes) const {
    AbrePastaDoUltimo(Componentes, true, true);
}

quint64 PastaSegura::EspacoLivre() const {
    struct statvfs sistema {};
    if (::fstatvfs(FFd.Fd(), &sistema) != 0) {
        Falha(FCaminho, errno);
    }
    // f_bavail counts the blocks available to unprivileged users, in units of f_frsize; for
    // example, 1000 blocks of 4096 give 4096000 bytes.
    return quint64(sistema.f_bavail) * sistema.f_frsize;
}

void PastaSegura::ApagaArquivo(const QStringList& Componentes) const noexcept {
    try {
        // The result of unlinkat below is ignored.
        const Descritor pasta = AbrePastaDoUltimo(Componentes, false, false);
        ::unlinkat(pasta.Fd(), QFile::encodeName(Componentes.last()).constData(), 0);
    } catch (const EInOutError&) {
        // Nothing was created there, so there is nothing to remove.
    }
}

void EscreveTudo(const Descritor& Arquivo, const char* Dados, qint64 Tamanho, const QString& Nome) {
    while (Tamanho > 0) {
        const ssize_t n = ::write(Arquivo.Fd(), Dados, static_cast<size_t>(Tamanho));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A write that returns 0 for a nonzero size is reported as ENOSPC.
        if (n <= 0) {
            const int erro = n < 0 ? errno : ENOSPC;
            throw EInOutError(
                QStringLiteral("Não foi possível gravar \"%1\": %2").arg(Nome, qt_error_string(erro)), erro);
        }
        // Short writes advance the pointer; for example, 10000 bytes may go out as 8192 and then
        // 1808.
        Dados += n;
        Tamanho -= n;
    }
}

} // namespace plataforma
