#include "db/AnimationThread.h"

#include "db/ConexaoBanco.h"
#include "platform/OrvExcecoes.h"

TAnimationThread::~TAnimationThread() {
    wait();
}

void TAnimationThread::run() {
    FReturnValue = 0;
    FErrorMsg.clear();
    // A test connection must fail once and tell why, not retry behind the
    // user's back; the caller's own choice comes back afterwards.
    Connection->SetAutoReconnect(false);
    try {
        Connection->Open();
    } catch (const EOrvErro& erro) {
        FReturnValue = 1;
        FErrorMsg = erro.Mensagem();
    } catch (const std::exception& erro) {
        FReturnValue = 1;
        FErrorMsg = QString::fromLocal8Bit(erro.what());
    }
    Connection->RestauraAutoReconnect();
    FTerminado.store(true, std::memory_order_release);
}
