#include "platform/SubstituiArquivo.h"

#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/ListagemPasta.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

constexpr mode_t ModoNovoPrograma = 0755;
// A program placed by someone else may carry them; the maker's new program
// must never run with another account's rights because of that.
constexpr mode_t BitsNuncaHerdados = S_ISUID | S_ISGID;
constexpr char SufixoCopia[] = ".novo.";

[[noreturn]] void Falha(const QString& caminho, int erro) {
    throw EInOutError(
        QStringLiteral("Não foi possível substituir \"%1\": %2").arg(caminho, qt_error_string(erro)), erro);
}

// A write past the file-size limit must fail like a full disk, with an error
// the caller handles, instead of ending the whole program by a signal.
void FalhasDeEscritaSemSinal() {
    static std::once_flag feito;
    std::call_once(feito, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

// The hidden names beside the installed file: "." + its name + suffix.
QByteArray NomeAoLado(const QByteArray& nome, const QByteArray& sufixo) {
    return '.' + nome + sufixo;
}

bool MesmoArquivo(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A copy whose writer is gone: nobody holds its lock any more (see
// CopiaTemporaria), or it was left by a version that took none. A copy
// still being written is locked and stays. Removed while we hold its lock,
// and only when the name still is that file.
void RemoveSeAbandonada(int pasta, const char* nome) {
    const Descritor copia(::openat(pasta, nome, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat aberta {};
    struct stat atual {};
    if (copia && ::fstat(copia.Fd(), &aberta) == 0 && S_ISREG(aberta.st_mode) &&
        ::flock(copia.Fd(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(pasta, nome, &atual, AT_SYMLINK_NOFOLLOW) == 0 && MesmoArquivo(aberta, atual)) {
        ::unlinkat(pasta, nome, 0);
    }
}

// Copies that a run killed while it replaced this program left beside it,
// each the size of the whole program: they go when the program is next
// replaced. What cannot be listed or removed is left for a later run.
void RemoveCopiasAbandonadas(int pasta, const QByteArray& nome) {
    const QByteArray prefixo = NomeAoLado(nome, SufixoCopia);
    Descritor fd(::openat(pasta, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const ListagemPasta listagem(fd ? ::fdopendir(fd.Fd()) : nullptr);
    if (!listagem) {
        return;
    }
    fd.Solta(); // the listing owns it now
    while (const dirent* entrada = ::readdir(listagem.get())) {
        if (QByteArrayView(entrada->d_name).startsWith(prefixo)) {
            RemoveSeAbandonada(pasta, entrada->d_name);
        }
    }
}

// The new program's content under a hidden name beside the installed one,
// written through the descriptor it was created with. The file stays locked
// while it lives, so that a later run tells a copy still being written from
// one whose writer was killed; it is removed unless it was renamed into place.
class CopiaTemporaria {
public:
    CopiaTemporaria(int pasta, const QByteArray& nome)
        : FPasta(pasta), FNome(NomeAoLado(nome, SufixoCopia) + QByteArray::number(::getpid())),
          FFd(::openat(pasta, FNome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       ModoNovoPrograma)) {
        if (FFd) {
            ::flock(FFd.Fd(), LOCK_EX);
        }
    }
    ~CopiaTemporaria() {
        if (FFd && !FRenomeada) {
            ::unlinkat(FPasta, FNome.constData(), 0);
        }
    }
    CopiaTemporaria(const CopiaTemporaria&) = delete;
    CopiaTemporaria& operator=(const CopiaTemporaria&) = delete;

    bool Criada() const { return FFd.Valido(); }
    int Fd() const { return FFd.Fd(); }
    bool RenomeiaPara(const QByteArray& nome) {
        FRenomeada = ::renameat(FPasta, FNome.constData(), FPasta, nome.constData()) == 0;
        return FRenomeada;
    }

private:
    int FPasta;
    QByteArray FNome;
    Descritor FFd;
    bool FRenomeada = false;
};

// Fills the copy and gives it its final mode and owner, from the installed
// file when there is one (never its setuid or setgid bits); a new
// installation keeps 0755 less the umask, as the file was created with it.
void PreparaCopia(const CopiaTemporaria& copia, const QString& novo, const QString& destino,
                  const struct stat* anterior) {
    CopiaTrecho(novo, 0, QFileInfo(novo).size(), copia.Fd());
    // Another owner can be kept only by root; anyone else keeps his own.
    if (anterior && (anterior->st_uid != ::geteuid() || anterior->st_gid != ::getegid())) {
        (void)::fchown(copia.Fd(), anterior->st_uid, anterior->st_gid);
    }
    if ((anterior && ::fchmod(copia.Fd(), anterior->st_mode & 07777 & ~BitsNuncaHerdados) != 0) ||
        ::fsync(copia.Fd()) != 0) {
        Falha(destino, errno);
    }
}

} // namespace

SubstituicaoArquivo SubstituicaoArquivo::Substitui(const QString& Novo, const QString& Destino) {
    FalhasDeEscritaSemSinal();
    const QFileInfo info(Destino);
    const Descritor pasta(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!pasta) {
        Falha(Destino, errno);
    }
    const QByteArray nome = QFile::encodeName(info.fileName());
    struct stat estado {};
    const bool existia = ::fstatat(pasta.Fd(), nome.constData(), &estado, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existia && errno != ENOENT) {
        Falha(Destino, errno);
    }
    if (existia && S_ISLNK(estado.st_mode)) {
        throw EInOutError(
            QStringLiteral("Não foi possível substituir \"%1\": o programa instalado é um link; "
                           "um programa nunca é substituído através de um link.")
                .arg(Destino),
            ELOOP);
    }
    RemoveCopiasAbandonadas(pasta.Fd(), nome);
    CopiaTemporaria copia(pasta.Fd(), nome);
    if (!copia.Criada()) {
        Falha(Destino, errno);
    }
    PreparaCopia(copia, Novo, Destino, existia ? &estado : nullptr);
    const QByteArray anterior = NomeAoLado(nome, ".anterior");
    ::unlinkat(pasta.Fd(), anterior.constData(), 0);
    if ((existia && ::linkat(pasta.Fd(), nome.constData(), pasta.Fd(), anterior.constData(), 0) != 0) ||
        !copia.RenomeiaPara(nome)) {
        const int erro = errno;
        ::unlinkat(pasta.Fd(), anterior.constData(), 0);
        Falha(Destino, erro);
    }
    // The new program is in place; flushing the folder only makes that
    // survive a power loss, so a failure here undoes nothing.
    ::fsync(pasta.Fd());
    return SubstituicaoArquivo(
        Destino, existia ? info.absolutePath() + QLatin1Char('/') + QFile::decodeName(anterior) : QString(),
        existia);
}

SubstituicaoArquivo::SubstituicaoArquivo(SubstituicaoArquivo&& outra) noexcept
    : FDestino(std::move(outra.FDestino)), FAnterior(std::move(outra.FAnterior)), FExistia(outra.FExistia),
      FAtiva(outra.FAtiva) {
    outra.FAtiva = false;
}

SubstituicaoArquivo::~SubstituicaoArquivo() {
    if (FAtiva && !FAnterior.isEmpty()) {
        ::unlink(QFile::encodeName(FAnterior).constData());
    }
}

void SubstituicaoArquivo::Desfaz() {
    if (!FAtiva) {
        return;
    }
    const QByteArray destino = QFile::encodeName(FDestino);
    const bool feito = FExistia ? ::rename(QFile::encodeName(FAnterior).constData(), destino.constData()) == 0
                                : ::unlink(destino.constData()) == 0;
    if (!feito) {
        Falha(FDestino, errno);
    }
    FAtiva = false;
}

} // namespace plataforma
