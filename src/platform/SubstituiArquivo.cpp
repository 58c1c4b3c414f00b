#include "platform/SubstituiArquivo.h"

#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

constexpr mode_t ModoNovoPrograma = 0755;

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

// The hidden names beside the installed file.
QByteArray NomeAoLado(const QString& destino, const char* sufixo) {
    const QFileInfo info(destino);
    return QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()) + sufixo;
}

// Writes the copy under a temporary name and gives it its final mode and
// owner; answers the temporary name. A new installation gets 0755 less the
// umask, as the file is created with it.
QByteArray PreparaCopia(const QString& novo, const QString& destino, const struct stat* anterior) {
    const QByteArray temporario = NomeAoLado(destino, ".novo.") + QByteArray::number(::getpid());
    ::unlink(temporario.constData());
    const Descritor fd(
        ::open(temporario.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ModoNovoPrograma));
    if (!fd) {
        Falha(destino, errno);
    }
    try {
        CopiaTrecho(novo, 0, QFileInfo(novo).size(), QFile::decodeName(temporario), ModoNovoPrograma);
        // Another owner can be kept only by root; anyone else keeps his own.
        if (anterior && (anterior->st_uid != ::geteuid() || anterior->st_gid != ::getegid())) {
            (void)::fchown(fd.Fd(), anterior->st_uid, anterior->st_gid);
        }
        if ((anterior && ::fchmod(fd.Fd(), anterior->st_mode & 07777) != 0) || ::fsync(fd.Fd()) != 0) {
            Falha(destino, errno);
        }
    } catch (...) {
        ::unlink(temporario.constData());
        throw;
    }
    return temporario;
}

} // namespace

SubstituicaoArquivo SubstituicaoArquivo::Substitui(const QString& Novo, const QString& Destino) {
    FalhasDeEscritaSemSinal();
    const QByteArray destino = QFile::encodeName(Destino);
    struct stat estado {};
    const bool existia = ::stat(destino.constData(), &estado) == 0;
    if (!existia && errno != ENOENT) {
        Falha(Destino, errno);
    }
    const QByteArray temporario = PreparaCopia(Novo, Destino, existia ? &estado : nullptr);
    const QByteArray anterior = NomeAoLado(Destino, ".anterior");
    ::unlink(anterior.constData());
    if ((existia && ::link(destino.constData(), anterior.constData()) != 0) ||
        ::rename(temporario.constData(), destino.constData()) != 0) {
        const int erro = errno;
        ::unlink(temporario.constData());
        ::unlink(anterior.constData());
        Falha(Destino, erro);
    }
    return SubstituicaoArquivo(Destino, existia ? QFile::decodeName(anterior) : QString(), existia);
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
