#include "certs/OrvInterfaceCertificados.h"

#include <QCoreApplication>
#include <QThread>

namespace {

TInterfaceCertificados& Atual() {
    static TInterfaceCertificados atual;
    return atual;
}

// A window may be shown only from the thread that runs the event loop.
bool NaLinhaPrincipal() {
    const QCoreApplication* aplicacao = QCoreApplication::instance();
    return aplicacao && QThread::currentThread() == aplicacao->thread();
}

} // namespace

void DefineInterfaceCertificados(TInterfaceCertificados Interface) {
    Atual() = std::move(Interface);
}

void AvisoCertificados(const QString& Texto, int TimeOut) {
    if (NaLinhaPrincipal() && Atual().Aviso)
        Atual().Aviso(Texto, TimeOut);
}

void ErroCertificados(const QString& Texto) {
    if (NaLinhaPrincipal() && Atual().Erro)
        Atual().Erro(Texto);
}
