/*
 * Only EOrvErro is caught and shown; any other exception still reaches the caller.
 */
#include "app/ProtegeEvento.h"

#include "platform/OrvExcecoes.h"
#include "ui/OrvDialogs.h"

void ProtegeEvento(const std::function<void()>& Acao) {
    try {
        Acao();
    } catch (const EOrvErro& erro) {
        ShowErro(erro.Mensagem());
    }
}
