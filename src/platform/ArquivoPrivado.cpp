/*
 * Reads secret files only after checking the opened descriptor, and creates new files without ever
 * replacing one. LeArquivoPrivado opens the file and judges the descriptor with fstat: it must be
 * a regular file, private to its owner and small. It then reads in 4 KiB blocks and checks the
 * size again as it goes. CriaArquivoNovo creates the file with O_EXCL, forces its mode with
 * fchmod, writes in a loop and flushes, and removes the file on any write failure. Messages carry
 * the path and the reason, never the content.
 */
#include "platform/ArquivoPrivado.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plataforma {

namespace {

// The 1 MiB cap is applied to the size fstat reports and again to the bytes actually read.
constexpr qint64 TamanhoMaximo = 1024 * 1024;

// Capitalizes only the first character so that a name like "a chave privada" can begin a sentence;
// an empty name comes back unchanged.
QString Maiuscula(QString texto) {
    if (!texto.isEmpty()) {
        texto[0] = texto[0].toUpper();
    }
    return texto;
}

[[noreturn]] void FalhaLeitura(const QString& Caminho, const QString& Nome, const QString& Motivo) {
    throw EOrvErro(QStringLiteral("Não foi possível ler %1 em %2: %3.").arg(Nome, Caminho, Motivo));
}

} // namespace

QByteArray LeArquivoPrivado(const QString& Caminho, const QString& Nome) {
    // fstat on the open descriptor: the file checked is the file read,
    // whatever happens to the name meanwhile.
    const Descritor fd(::open(QFile::encodeName(Caminho).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        FalhaLeitura(Caminho, Nome, qt_error_string(errno));
    }
    struct stat estado {};
    if (::fstat(fd.Fd(), &estado) != 0) {
        FalhaLeitura(Caminho, Nome, qt_error_string(errno));
    }
    if (!S_ISREG(estado.st_mode)) {
        FalhaLeitura(Caminho, Nome, QStringLiteral("não é um arquivo comum"));
    }
    // 077 covers every group and other bit, so even group read or others' execute refuses the
    // file; 0600 or 0400 passes.
    if ((estado.st_mode & 077) != 0) {
        throw EOrvErro(QStringLiteral("%1 em %2 pode ser lida por outros usuários; use o modo 0600.")
                           .arg(Maiuscula(Nome), Caminho));
    }
    if (estado.st_size > TamanhoMaximo) {
        FalhaLeitura(Caminho, Nome, QStringLiteral("arquivo grande demais"));
    }
    QByteArray conteudo;
    char bloco[4096];
    for (;;) {
        const ssize_t lidos = ::read(fd.Fd(), bloco, sizeof bloco);
        // An interrupted read has read nothing and is simply retried.
        if (lidos < 0 && errno == EINTR) {
            continue;
        }
        if (lidos < 0) {
            FalhaLeitura(Caminho, Nome, qt_error_string(errno));
        }
        // End of file: the content is complete, and it may be empty.
        if (lidos == 0) {
            return conteudo;
        }
        conteudo.append(bloco, lidos);
        // st_size is only a snapshot, so a file that grows past 1 MiB after fstat is still
        // refused, after at most one extra block.
        if (conteudo.size() > TamanhoMaximo) {
            FalhaLeitura(Caminho, Nome, QStringLiteral("arquivo grande demais"));
        }
    }
}

void CriaArquivoNovo(const QString& Caminho, const QByteArray& Conteudo, unsigned Modo) {
    const QByteArray nome = QFile::encodeName(Caminho);
    // O_EXCL also refuses a dangling link: nothing is ever written through one.
    Descritor fd(
        ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(Modo)));
    if (!fd) {
        const int erro = errno;
        throw EInOutError(erro == EEXIST
                              ? QStringLiteral("O arquivo %1 já existe; ele não é substituído.").arg(Caminho)
                              : QStringLiteral("Não foi possível criar o arquivo %1: %2")
                                    .arg(Caminho, qt_error_string(erro)),
                          erro);
    }
    // Removes the partly written file by its name before raising, so a failed write or flush
    // leaves no file behind.
    const auto falha = [&](int erro) {
        ::unlink(nome.constData());
        throw EInOutError(
            QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(Caminho, qt_error_string(erro)),
            erro);
    };
    // The creation mode passes through the umask; the mode asked for is the mode kept.
    if (::fchmod(fd.Fd(), static_cast<mode_t>(Modo)) != 0) {
        falha(errno);
    }
    // A short write advances feito by n; an EINTR adds nothing and the loop retries until every
    // byte is out.
    for (qsizetype feito = 0; feito < Conteudo.size();) {
        const ssize_t n =
            ::write(fd.Fd(), Conteudo.constData() + feito, static_cast<size_t>(Conteudo.size() - feito));
        if (n < 0 && errno != EINTR) {
            falha(errno);
        }
        feito += n > 0 ? n : 0;
    }
    // close is checked too, since it can report a deferred write error; Solta hands the descriptor
    // to close so that Descritor does not close it again.
    if (::fsync(fd.Fd()) != 0 || ::close(fd.Solta()) != 0) {
        falha(errno);
    }
}

} // namespace plataforma
