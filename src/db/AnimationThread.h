#pragma once

#include <QString>
#include <QThread>
#include <atomic>

class TConexaoBanco;

// Opens one connection object away from the interface thread, so that a
// slow or unreachable server never freezes the window that waits for it.
// Created idle; the window starts it once and then polls Terminado(). The
// result and the error text are written before the flag is raised and read
// only after it is seen raised.
class TAnimationThread : public QThread {
    Q_OBJECT

public:
    explicit TAnimationThread(TConexaoBanco* AConnection = nullptr) : Connection(AConnection) {}
    ~TAnimationThread() override;

    // The connection to open, not owned; nobody else touches it while the
    // thread runs.
    TConexaoBanco* Connection;

    // Set by the thread itself when it has finished its work.
    bool Terminado() const { return FTerminado.load(std::memory_order_acquire); }
    // 0 when the connection was opened, 1 when it failed. Valid once Terminado().
    int ReturnValue() const { return FReturnValue; }
    // The data layer's own message of the failure.
    const QString& ErrorMsg() const { return FErrorMsg; }

protected:
    void run() override;

private:
    int FReturnValue = 0;
    QString FErrorMsg;
    std::atomic<bool> FTerminado{false};
};
