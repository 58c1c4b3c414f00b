#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace plataforma {

// Full path of the running program, links resolved (/proc/self/exe).
QString CaminhoPrograma();

// Turns the requests to end the program (SIGTERM, SIGINT) into a Qt signal
// delivered by the event loop, where ending the run is safe. The signals are
// unblocked as it is created, so a request that arrived while they were
// blocked (as a launcher may leave them) is delivered now. One instance at a
// time; the previous handling is restored when it is destroyed.
class PedidoTermino : public QObject {
    Q_OBJECT
public:
    explicit PedidoTermino(QObject* parent = nullptr);
    ~PedidoTermino() override;
    PedidoTermino(const PedidoTermino&) = delete;
    PedidoTermino& operator=(const PedidoTermino&) = delete;

Q_SIGNALS:
    void Pedido();

private:
    struct Estado;
    std::unique_ptr<Estado> FEstado;
};

} // namespace plataforma
