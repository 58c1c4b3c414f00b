#include "platform/ApagaArvore.h"

#include "platform/Descritor.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

[[noreturn]] void FalhaDoSistema() {
    const int erro = errno;
    throw EInOutError(MensagemDoErro(erro), erro);
}

struct FechaPasta {
    void operator()(DIR* pasta) const { ::closedir(pasta); }
};
using Pasta = std::unique_ptr<DIR, FechaPasta>;

// Whether the folder is the root of a mount: statx says so directly; kernels
// before 5.8 do not, and the device differing from the parent's tells instead.
bool PontoDeMontagem(int pai, const char* nome, const struct stat& info) {
    struct statx detalhes {};
    if (::statx(pai, nome, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &detalhes) == 0 &&
        (detalhes.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
        return (detalhes.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    struct stat infoPai {};
    return ::fstat(pai, &infoPai) == 0 && infoPai.st_dev != info.st_dev;
}

// Opens a folder below pai without following a link; a folder we may not read
// is first given the owner's rights.
Descritor AbrePasta(int pai, const char* nome, const struct stat& info) {
    constexpr int modo = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    Descritor fd(::openat(pai, nome, modo));
    if (!fd && errno == EACCES && ::fchmodat(pai, nome, info.st_mode | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
        fd = Descritor(::openat(pai, nome, modo));
    if (!fd)
        FalhaDoSistema();
    return fd;
}

// A read-only folder keeps its entries: the owner gets write access first.
void TornaGravavel(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        FalhaDoSistema();
    if ((info.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(fd, info.st_mode | S_IRWXU) != 0)
        FalhaDoSistema();
}

void Esvazia(Descritor fd);

// Deletes one entry of the folder pai.
void ApagaEntrada(int pai, const char* nome) {
    struct stat info {};
    if (::fstatat(pai, nome, &info, AT_SYMLINK_NOFOLLOW) != 0)
        FalhaDoSistema();
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(pai, nome, 0) != 0)
            FalhaDoSistema();
        return;
    }
    const bool montagem = PontoDeMontagem(pai, nome, info);
    Esvazia(AbrePasta(pai, nome, info));
    if (!montagem && ::unlinkat(pai, nome, AT_REMOVEDIR) != 0)
        FalhaDoSistema();
}

// Deletes every entry of the folder; the enumeration is closed on every way out.
void Esvazia(Descritor fd) {
    TornaGravavel(fd.Fd());
    const Pasta pasta(::fdopendir(fd.Fd()));
    if (!pasta)
        FalhaDoSistema();
    fd.Solta(); // the enumeration owns it now
    const int descritor = ::dirfd(pasta.get());
    errno = 0;
    while (const dirent* entrada = ::readdir(pasta.get())) {
        const QByteArray nome(entrada->d_name);
        if (nome != "." && nome != "..")
            ApagaEntrada(descritor, nome.constData());
        errno = 0;
    }
    if (errno != 0)
        FalhaDoSistema();
}

} // namespace

void ApagaArvore(const QString& pasta) {
    const QFileInfo local(QDir::cleanPath(pasta));
    const QByteArray nome = QFile::encodeName(local.fileName());
    if (nome.isEmpty() || nome == "." || nome == "..") {
        // The root, or a folder named only relative to itself: it has no
        // entry of its own to remove, so it is emptied.
        const QByteArray caminho = QFile::encodeName(local.filePath());
        struct stat info {};
        if (::stat(caminho.constData(), &info) != 0)
            FalhaDoSistema();
        Esvazia(AbrePasta(AT_FDCWD, caminho.constData(), info));
        return;
    }
    const Descritor pai(
        ::open(QFile::encodeName(local.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!pai || ::fstatat(pai.Fd(), nome.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        FalhaDoSistema();
    if (!S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode)) {
        errno = ENOTDIR;
        FalhaDoSistema();
    }
    ApagaEntrada(pai.Fd(), nome.constData());
}

} // namespace plataforma
