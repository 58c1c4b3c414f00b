#pragma once

#include "platform/Descritor.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <mutex>
#include <thread>

namespace suporte {

// A server on 127.0.0.1 that answers every connection with the same bytes,
// exactly as given: for answers no well-behaved server library would send
// (broken heads, bodies longer than announced, a peer that goes quiet).
class ServidorBruto {
public:
    // After the answer the connection is closed, or, with MantemAberta, held
    // open without another byte until the client leaves.
    explicit ServidorBruto(QByteArray Resposta, bool MantemAberta = false);
    // One answer per connection, in order; the last one answers every
    // connection after it.
    explicit ServidorBruto(QList<QByteArray> Respostas);
    ~ServidorBruto();
    ServidorBruto(const ServidorBruto&) = delete;
    ServidorBruto& operator=(const ServidorBruto&) = delete;

    int Porta() const noexcept { return FPorta; }
    QString Url(const QString& Caminho) const;
    // Connections served so far.
    int Conexoes() const noexcept { return FConexoes; }
    // The heads of the requests received so far, in order.
    QList<QByteArray> Pedidos() const;

private:
    void Atende();
    ServidorBruto(QList<QByteArray> Respostas, bool MantemAberta);
    void AtendeConexao(const plataforma::Descritor& Conexao, const QByteArray& Resposta);
    // Waits until Fd can be read or the server stops; false when it stops.
    bool Espera(int Fd) const;

    QList<QByteArray> FRespostas;
    bool FMantemAberta;
    mutable std::mutex FTrava;
    QList<QByteArray> FPedidos;
    plataforma::Descritor FEscuta;
    plataforma::Descritor FParada;
    int FPorta = 0;
    std::atomic<int> FConexoes{0};
    std::thread FLinha;
};

} // namespace suporte
