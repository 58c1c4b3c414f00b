#include "platform/Pastas.h"

#include "platform/Descritor.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

constexpr mode_t SoDoDono = S_IRWXU;

[[noreturn]] void FalhaDoSistema(int erro) {
    throw EInOutError(MensagemDoErro(erro), erro);
}

bool PastaPrivadaDoUsuario(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0777) == SoDoDono;
}

// $TMPDIR counts only when it is a folder of ours that nobody else may enter.
QString TmpDirPrivado() {
    const QString tmpdir = QFile::decodeName(qgetenv("TMPDIR"));
    struct stat info {};
    if (tmpdir.isEmpty() || !QDir::isAbsolutePath(tmpdir) ||
        ::stat(QFile::encodeName(tmpdir).constData(), &info) != 0 || !PastaPrivadaDoUsuario(info))
        return {};
    return QDir::cleanPath(tmpdir);
}

// $XDG_CACHE_HOME/orvanta/tmp, made private: created with mode 0700; when it
// exists it must be a real folder of ours, and loose permissions are tightened.
QString PastaTemporariaDoCache() {
    const QString base =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/orvanta");
    const QString pasta = base + QStringLiteral("/tmp");
    // A failure here shows up as the system's error of the mkdir below.
    QDir().mkpath(base);
    const QByteArray nome = QFile::encodeName(pasta);
    if (::mkdir(nome.constData(), SoDoDono) != 0 && errno != EEXIST)
        FalhaDoSistema(errno);
    // Opened without following a link, so the checks and the chmod touch the
    // folder itself.
    const Descritor fd(::open(nome.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Fd(), &info) != 0)
        FalhaDoSistema(errno);
    if (info.st_uid != ::geteuid())
        throw EInOutError(QStringLiteral("A pasta temporária %1 não pertence ao usuário.").arg(pasta), EPERM);
    if ((info.st_mode & 0777) != SoDoDono && ::fchmod(fd.Fd(), SoDoDono) != 0)
        FalhaDoSistema(errno);
    return pasta;
}

// Everything a descriptor still has to give; nothing when reading fails.
std::optional<QByteArray> LeTudo(const Descritor& fd) {
    QByteArray conteudo;
    char bloco[4096];
    for (;;) {
        const ssize_t lidos = ::read(fd.Fd(), bloco, sizeof bloco);
        if (lidos == 0)
            return conteudo;
        if (lidos < 0 && errno != EINTR)
            return std::nullopt;
        if (lidos > 0)
            conteudo.append(bloco, lidos);
    }
}

bool EscreveTudo(const Descritor& fd, const QByteArray& bytes) {
    for (qsizetype feito = 0; feito < bytes.size();) {
        const ssize_t escritos =
            ::write(fd.Fd(), bytes.constData() + feito, static_cast<size_t>(bytes.size() - feito));
        if (escritos < 0 && errno != EINTR)
            return false;
        feito += escritos > 0 ? escritos : 0;
    }
    return true;
}

// The file's content; nothing when it does not exist.
std::optional<QByteArray> LeSeExistir(const QByteArray& nome) {
    const Descritor fd(::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        if (errno == ENOENT)
            return std::nullopt;
        FalhaDoSistema(errno);
    }
    std::optional<QByteArray> conteudo = LeTudo(fd);
    if (!conteudo)
        FalhaDoSistema(errno);
    return conteudo;
}

// A name that exists only until the destructor runs.
class NomeTemporario {
public:
    explicit NomeTemporario(QByteArray nome) : FNome(std::move(nome)) {}
    ~NomeTemporario() { ::unlink(FNome.constData()); }
    NomeTemporario(const NomeTemporario&) = delete;
    NomeTemporario& operator=(const NomeTemporario&) = delete;

private:
    QByteArray FNome;
};

QString ProgramFiles() {
    const auto valor = RegistryStore(RaizRegistro::LocalMachine)
                           .LeValor(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                                    QStringLiteral("ProgramFilesDir"));
    const std::optional<QString> texto = valor ? valor->ComoTexto() : std::nullopt;
    return texto && !texto->isEmpty() ? *texto : QStringLiteral("/opt");
}

QString Local(QStandardPaths::StandardLocation local) {
    return QStandardPaths::writableLocation(local);
}

} // namespace

QString PastaTemporariaPrivada() {
    const QString tmpdir = TmpDirPrivado();
    return !tmpdir.isEmpty() ? tmpdir : PastaTemporariaDoCache();
}

QString PastaLogDoUsuario() {
    const QString estado =
        qEnvironmentVariable("XDG_STATE_HOME", QDir::homePath() + QStringLiteral("/.local/state"));
    return estado + QStringLiteral("/orvanta/log");
}

QString PastaEspecial(int numero) {
    switch (numero) {
    case 0:
        return QStringLiteral("/usr/lib");
    case 1:
        return QStringLiteral("/usr");
    case 2:
        return PastaTemporariaPrivada();
    case 3:
    case 8:
        return Local(QStandardPaths::DesktopLocation);
    case 4:
        return ProgramFiles();
    case 5:
        return Local(QStandardPaths::GenericDataLocation) + QStringLiteral("/fonts");
    case 6:
        return Local(QStandardPaths::ApplicationsLocation);
    case 7:
        return QStringLiteral("/usr/share/applications");
    case 9:
        return Local(QStandardPaths::GenericConfigLocation) + QStringLiteral("/orvanta");
    case 10:
        return Local(QStandardPaths::DocumentsLocation);
    case 11:
        return Local(QStandardPaths::MusicLocation);
    case 12:
        return Local(QStandardPaths::DownloadLocation);
    default:
        return {};
    }
}

bool CriaArquivoNovo(const QString& caminho) {
    return AbreArquivoNovo(caminho, 0600).Valido();
}

Descritor AbreArquivoNovo(const QString& caminho, unsigned Modo) {
    Descritor fd(::open(QFile::encodeName(caminho).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(Modo)));
    if (!fd && errno != EEXIST)
        FalhaDoSistema(errno);
    return fd;
}

Descritor AbreArquivoExistente(const QString& caminho, bool escrita) {
    // Not blocking: a FIFO under that name must not hold the caller up.
    Descritor fd(::open(QFile::encodeName(caminho).constData(),
                        (escrita ? O_WRONLY : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        // Missing, a link (ELOOP), a folder or something else that cannot be
        // opened this way: not a file of ours to go on writing.
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == ENXIO)
            return {};
        FalhaDoSistema(errno);
    }
    struct stat info {};
    if (::fstat(fd.Fd(), &info) != 0)
        FalhaDoSistema(errno);
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1)
        return {};
    return fd;
}

void ApagaArquivo(const QString& caminho) {
    if (::unlink(QFile::encodeName(caminho).constData()) != 0 && errno != ENOENT)
        FalhaDoSistema(errno);
}

QByteArray ConteudoPrivado(const QString& caminho, const QByteArray& novo) {
    const QByteArray nome = QFile::encodeName(caminho);
    if (std::optional<QByteArray> existente = LeSeExistir(nome))
        return *existente;

    const QString pasta = QFileInfo(caminho).absolutePath();
    // A failure here shows up as the system's error of the mkdir below.
    QDir().mkpath(QFileInfo(pasta).absolutePath());
    if (::mkdir(QFile::encodeName(pasta).constData(), SoDoDono) != 0 && errno != EEXIST)
        FalhaDoSistema(errno);

    // Written whole under a temporary name (mkstemp gives mode 0600), then
    // linked to its own name, which fails when another process got there
    // first: a reader never sees a half-written file.
    QByteArray modelo = nome + ".XXXXXX";
    const Descritor fd(::mkostemp(modelo.data(), O_CLOEXEC));
    if (!fd)
        FalhaDoSistema(errno);
    const NomeTemporario temporario(modelo);
    if (!EscreveTudo(fd, novo) || ::fsync(fd.Fd()) != 0)
        FalhaDoSistema(errno);
    if (::link(modelo.constData(), nome.constData()) == 0)
        return novo;
    if (errno != EEXIST)
        FalhaDoSistema(errno);
    std::optional<QByteArray> primeiro = LeSeExistir(nome);
    if (!primeiro)
        FalhaDoSistema(ENOENT);
    return *primeiro;
}

} // namespace plataforma
