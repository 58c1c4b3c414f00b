#pragma once

#include "platform/Descritor.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

// Puts a run's outputs on the disk of their folder. The disk's writing is
// started while the run goes on, a few megabytes at a time on a thread of
// its own, so that the flush the run ends with waits only for the last
// ones. The files were renamed into place unflushed: a disk that fails
// here may lose them, and the run must not end as a success.
class TDescargaDisco {
public:
    // Pasta must exist.
    explicit TDescargaDisco(const QString& Pasta);
    ~TDescargaDisco();
    TDescargaDisco(const TDescargaDisco&) = delete;
    TDescargaDisco& operator=(const TDescargaDisco&) = delete;

    // An output of Bytes bytes was written into the folder.
    void Escrito(qsizetype Bytes);

    // Waits until everything written is on the disk. Raises EOrvErro when
    // the folder could not be opened or any flush of the run failed.
    void Conclui();

private:
    // Written between two flushes of the thread.
    static constexpr qsizetype BytesPorDescarga = 2 << 20;

    void Descarrega();
    void Anota(int Erro);
    void Para();

    const QString FPasta;
    const plataforma::Descritor FPastaFd;
    std::mutex FTrava;
    std::condition_variable FAviso;
    qsizetype FPendentes = 0;
    bool FFim = false;
    // The first failure, an errno; 0 while none.
    int FErro = 0;
    // Last: joined before what it reads goes.
    std::thread FDescarregador;
};
