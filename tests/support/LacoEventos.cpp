#include "support/LacoEventos.h"

#include <QCoreApplication>
#include <memory>

namespace suporte {

int RodaNoLaco(const std::function<void()>& acao) {
    QObject* aplicacao = QCoreApplication::instance();
    // The closing event may outlive this loop when `acao` ended it first; it
    // must not end a later one.
    auto rodando = std::make_shared<bool>(true);
    QMetaObject::invokeMethod(
        aplicacao,
        [aplicacao, acao, rodando] {
            acao();
            QMetaObject::invokeMethod(
                aplicacao,
                [rodando] {
                    if (*rodando) {
                        QCoreApplication::exit(LacoNaoEncerrado);
                    }
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    const int codigo = QCoreApplication::exec();
    *rodando = false;
    return codigo;
}

} // namespace suporte
