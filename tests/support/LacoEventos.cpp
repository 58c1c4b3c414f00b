#include "support/LacoEventos.h"

#include <QCoreApplication>
#include <memory>

namespace suporte {

namespace {

// Ends the loop with LacoNaoEncerrado after `passos` more passes of it. The
// loop delivers the events posted before a pass in that pass and stops after
// a pass in which an end was requested, so a request that `acao` queued wins.
void EncerraDepois(int passos, const std::shared_ptr<bool>& rodando) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [passos, rodando] {
            if (!*rodando) {
                return; // left over from a loop that has already ended
            }
            if (passos > 1) {
                EncerraDepois(passos - 1, rodando);
            } else {
                QCoreApplication::exit(LacoNaoEncerrado);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

int RodaNoLaco(const std::function<void()>& acao) {
    auto rodando = std::make_shared<bool>(true);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [acao, rodando] {
            acao();
            EncerraDepois(2, rodando);
        },
        Qt::QueuedConnection);
    const int codigo = QCoreApplication::exec();
    *rodando = false;
    return codigo;
}

} // namespace suporte
