#include "platform/Programa.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>

using plataforma::CaminhoPrograma;
using plataforma::PedidoTermino;

TEST(CaminhoPrograma, IsTheRunningTestExecutable) {
    const QString caminho = CaminhoPrograma();
    EXPECT_TRUE(QFileInfo(caminho).isAbsolute());
    EXPECT_EQ(caminho, QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
}

// Each request, even one that arrived while the signal was blocked, reaches
// the event loop as one Pedido, and the process is not ended by it.
TEST(PedidoTermino, SignalsReachTheEventLoop) {
    for (const int sinal : {SIGTERM, SIGINT}) {
        sigset_t bloqueio;
        sigemptyset(&bloqueio);
        sigaddset(&bloqueio, sinal);
        ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &bloqueio, nullptr), 0);
        ASSERT_EQ(::raise(sinal), 0); // pending until the watcher unblocks it

        PedidoTermino termino;
        int pedidos = 0;
        QObject::connect(&termino, &PedidoTermino::Pedido, [&pedidos] {
            ++pedidos;
            QCoreApplication::exit(0);
        });
        EXPECT_EQ(QCoreApplication::exec(), 0) << "signal " << sinal;
        EXPECT_EQ(pedidos, 1) << "signal " << sinal;
    }
}

TEST(PedidoTermino, RestoresThePreviousHandling) {
    struct sigaction antes {};
    ::sigaction(SIGTERM, nullptr, &antes);
    { PedidoTermino termino; }
    struct sigaction depois {};
    ::sigaction(SIGTERM, nullptr, &depois);
    EXPECT_EQ(depois.sa_handler, antes.sa_handler);
}
