#include "platform/Pastas.h"

#include "platform/Descritor.h"
#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <fcntl.h>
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

void ApagaArquivo(const QString& caminho) {
    if (::unlink(QFile::encodeName(caminho).constData()) != 0 && errno != ENOENT)
        FalhaDoSistema(errno);
}

} // namespace plataforma
