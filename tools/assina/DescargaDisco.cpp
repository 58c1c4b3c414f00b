/*
 * Flushes the filesystem of an output folder in the background as writes add up, then once more at
 * the end. Escrito adds to FPendentes under the lock and wakes the thread every 2 MiB. The thread
 * resets the count and calls syncfs without the lock. Conclui stops the thread, flushes once more
 * and raises the first errno recorded.
 */
#include "DescargaDisco.h"

#include "platform/OrvExcecoes.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Opened before anything is written: a flush reports every failure of the
// disk since then.
TDescargaDisco::TDescargaDisco(const QString& Pasta)
    : FPasta(Pasta),
      FPastaFd(::open(QFile::encodeName(Pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // No thread is started; Conclui raises this error.
    if (!FPastaFd) {
        FErro = errno;
        return;
    }
    FDescarregador = std::thread([this] {
        std::unique_lock<std::mutex> trava(FTrava);
        for (;;) {
            FAviso.wait(trava, [this] { return FFim || FPendentes >= BytesPorDescarga; });
            // Stops even with bytes pending: Conclui's own flush covers them.
            if (FFim)
                return;
            // Bytes written during the flush count toward the next one.
            FPendentes = 0;
            trava.unlock();
            Descarrega();
            trava.lock();
        }
    });
}

TDescargaDisco::~TDescargaDisco() {
    Para();
}

void TDescargaDisco::Escrito(qsizetype Bytes) {
    const std::lock_guard<std::mutex> trava(FTrava);
    FPendentes += Bytes;
    if (FPendentes >= BytesPorDescarga)
        FAviso.notify_one();
}

void TDescargaDisco::Conclui() {
    Para();
    if (FPastaFd)
        Descarrega();
    const std::lock_guard<std::mutex> trava(FTrava);
    if (FErro != 0)
        throw EOrvErro(QStringLiteral("Erro ao gravar em disco os documentos assinados em %1: %2")
                           .arg(FPasta, qt_error_string(FErro)));
}

void TDescargaDisco::Descarrega() {
    if (::syncfs(FPastaFd.Fd()) != 0)
        Anota(errno);
}

void TDescargaDisco::Anota(int Erro) {
    const std::lock_guard<std::mutex> trava(FTrava);
    // Only the first failure is kept.
    if (FErro == 0)
        FErro = Erro;
}

void TDescargaDisco::Para() {
    {
        const std::lock_guard<std::mutex> trava(FTrava);
        FFim = true;
    }
    FAviso.notify_all();
    // False when the open failed, or on the second call, from the destructor after Conclui.
    if (FDescarregador.joinable())
        FDescarregador.join();
}
