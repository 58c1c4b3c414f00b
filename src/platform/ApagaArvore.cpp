#include "platform/ApagaArvore.h"

#include "platform/Descritor.h"
#include "platform/ListagemPasta.h"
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
#include <vector>

namespace plataforma {

namespace {

[[noreturn]] void Falha(const QString& caminho, int erro) {
    throw EInOutError(
        QStringLiteral("Não foi possível apagar \"%1\": %2.").arg(caminho, MensagemDoErro(erro)), erro);
}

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

// One folder on the way down: its name, what it is, and the subfolders its
// listing found that are still to be deleted. Only names are kept, so a deep
// tree costs memory in proportion to its entries, not to its paths.
struct Nivel {
    QByteArray nome; // in its parent
    dev_t dispositivo;
    ino_t inode;
    bool montagem;
    std::vector<QByteArray> subpastas;
};

// Deletes a tree without recursion and with a fixed number of open
// descriptors, however deep it goes: only the folder being worked on is open,
// and the way back up is its "..", checked to be the folder we came down
// from. Each folder is listed once; its files go at once and its subfolders
// are kept by name, so the listing is closed before going further down.
class Apagador {
public:
    explicit Apagador(QString topo) : FTopo(std::move(topo)) {}

    // Deletes the folder nome inside pai, whose status is info; with
    // removeTopo false it is only emptied (the root, or a folder named
    // relative to itself).
    void Apaga(int pai, const char* nome, const struct stat& info, bool removeTopo) {
        Desce(pai, nome, info);
        while (true) {
            Nivel& nivel = FNiveis.back();
            if (!nivel.subpastas.empty()) {
                const QByteArray sub = std::move(nivel.subpastas.back());
                nivel.subpastas.pop_back();
                ApagaEntrada(sub);
                continue;
            }
            const Nivel feito = std::move(nivel);
            FNiveis.pop_back();
            if (FNiveis.empty()) {
                FAtual = Descritor();
                if (removeTopo && !feito.montagem && ::unlinkat(pai, nome, AT_REMOVEDIR) != 0)
                    Falha(FTopo, errno);
                return;
            }
            Sobe(feito.nome);
            // A mount point is emptied and kept.
            if (!feito.montagem && ::unlinkat(FAtual.Fd(), feito.nome.constData(), AT_REMOVEDIR) != 0)
                FalhaEm(feito.nome);
        }
    }

private:
    // The system's error for the current folder, or one of its entries; the
    // error is taken before the path is built.
    [[noreturn]] void FalhaEm(const QByteArray& entrada = {}) const {
        const int erro = errno;
        Falha(Caminho(entrada), erro);
    }

    // The path of the current folder, or of one of its entries, for messages.
    QString Caminho(const QByteArray& entrada = {}) const {
        QString caminho = FTopo;
        const auto acrescenta = [&](const QByteArray& nome) {
            if (!caminho.endsWith(QLatin1Char('/')))
                caminho += QLatin1Char('/');
            caminho += QFile::decodeName(nome);
        };
        for (size_t i = 1; i < FNiveis.size(); ++i)
            acrescenta(FNiveis[i].nome);
        if (!entrada.isEmpty())
            acrescenta(entrada);
        return caminho;
    }

    // An entry of the current folder: a file (or a link, never followed) goes
    // at once, a folder is entered.
    void ApagaEntrada(const QByteArray& nome) {
        struct stat info {};
        if (::fstatat(FAtual.Fd(), nome.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            FalhaEm(nome);
        if (!S_ISDIR(info.st_mode)) {
            if (::unlinkat(FAtual.Fd(), nome.constData(), 0) != 0)
                FalhaEm(nome);
            return;
        }
        Desce(FAtual.Fd(), nome.constData(), info);
    }

    void Desce(int pai, const char* nome, const struct stat& info) {
        const bool montagem = PontoDeMontagem(pai, nome, info);
        FNiveis.push_back({nome, info.st_dev, info.st_ino, montagem, {}});
        FAtual = AbrePasta(pai, nome, info);
        TornaGravavel();
        Lista();
    }

    // Opens a folder without following a link; a folder we may not read is
    // first given the owner's rights.
    Descritor AbrePasta(int pai, const char* nome, const struct stat& info) const {
        constexpr int modo = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Descritor fd(::openat(pai, nome, modo));
        if (!fd && errno == EACCES && ::fchmodat(pai, nome, info.st_mode | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0)
            fd = Descritor(::openat(pai, nome, modo));
        if (!fd)
            FalhaEm();
        return fd;
    }

    // A read-only folder keeps its entries: the owner gets write access first.
    void TornaGravavel() const {
        struct stat info {};
        if (::fstat(FAtual.Fd(), &info) != 0)
            FalhaEm();
        if ((info.st_mode & S_IRWXU) != S_IRWXU && ::fchmod(FAtual.Fd(), info.st_mode | S_IRWXU) != 0)
            FalhaEm();
    }

    // Deletes the files of the current folder and notes its subfolders; the
    // listing is closed on every way out.
    void Lista() {
        Descritor fd(::openat(FAtual.Fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const ListagemPasta pasta(fd ? ::fdopendir(fd.Fd()) : nullptr);
        if (!pasta)
            FalhaEm();
        fd.Solta(); // the listing owns it now
        Nivel& nivel = FNiveis.back();
        errno = 0;
        while (const dirent* entrada = ::readdir(pasta.get())) {
            const QByteArray nome(entrada->d_name);
            if (nome == "." || nome == "..")
                continue;
            struct stat info {};
            if (::fstatat(FAtual.Fd(), nome.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                FalhaEm(nome);
            if (S_ISDIR(info.st_mode))
                nivel.subpastas.push_back(nome);
            else if (::unlinkat(FAtual.Fd(), nome.constData(), 0) != 0)
                FalhaEm(nome);
            errno = 0;
        }
        if (errno != 0)
            FalhaEm();
    }

    // Back to the parent of the folder just finished, through its ".."; a
    // folder moved away meanwhile is not followed to wherever it went.
    void Sobe(const QByteArray& filho) {
        const Nivel& pai = FNiveis.back();
        Descritor fd(::openat(FAtual.Fd(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.Fd(), &info) != 0)
            FalhaEm(filho);
        if (info.st_dev != pai.dispositivo || info.st_ino != pai.inode) {
            throw EInOutError(
                QStringLiteral("Não foi possível apagar \"%1\": a pasta foi movida durante a exclusão.")
                    .arg(Caminho(filho)),
                ESTALE);
        }
        FAtual = std::move(fd);
    }

    QString FTopo;
    std::vector<Nivel> FNiveis;
    Descritor FAtual;
};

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
            Falha(local.filePath(), errno);
        Apagador(local.filePath()).Apaga(AT_FDCWD, caminho.constData(), info, false);
        return;
    }
    const Descritor pai(
        ::open(QFile::encodeName(local.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat info {};
    if (!pai || ::fstatat(pai.Fd(), nome.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        Falha(local.filePath(), errno);
    if (S_ISLNK(info.st_mode)) {
        // A link in place of the folder is removed, never followed.
        if (::unlinkat(pai.Fd(), nome.constData(), 0) != 0)
            Falha(local.filePath(), errno);
        return;
    }
    if (!S_ISDIR(info.st_mode))
        Falha(local.filePath(), ENOTDIR);
    Apagador(local.filePath()).Apaga(pai.Fd(), nome.constData(), info, true);
}

} // namespace plataforma
