#pragma once

#include "platform/OrvExcecoes.h"

#include <QString>
#include <functional>

namespace certs_teste {

// The message of the EOrvErro that Acao raises, or "(sem erro)".
inline QString MensagemDoErro(const std::function<void()>& Acao) {
    try {
        Acao();
    } catch (const EOrvErro& erro) {
        return erro.Mensagem();
    }
    return QStringLiteral("(sem erro)");
}

} // namespace certs_teste
