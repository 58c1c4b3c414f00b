#include "platform/GravaArquivo.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void GravaArquivoAtomico(const QString& caminho, const QByteArray& conteudo, unsigned modo) {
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
    if (::fchmod(temporario.Fd(), static_cast<mode_t>(modo)) != 0 || ::fsync(temporario.Fd()) != 0 ||
        !temporario.Fecha() || !temporario.RenomeiaPara(destino)) {
        Falha(caminho, errno);
    }
    // The rename is done; flushing the folder only makes it survive a power
    // loss, so a failure here does not undo the write.
    const Descritor pasta(::open(QFile::encodeName(QFileInfo(caminho).absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (pasta.Valido()) {
        ::fsync(pasta.Fd());
    }
}

} // namespace plataforma
