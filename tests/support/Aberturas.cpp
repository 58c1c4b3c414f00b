#include "support/Aberturas.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace suporte {

Aberturas::Aberturas(const QString& arquivo) : FObservador(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_TRUE(FObservador);
    // Closes are watched too: two identical events in a row that were not
    // read yet would be merged into one, and an open is always followed by
    // its close before the next open of the code under test.
    EXPECT_GE(
        ::inotify_add_watch(FObservador.Fd(), QFile::encodeName(arquivo).constData(), IN_OPEN | IN_CLOSE), 0)
        << arquivo.toStdString();
}

int Aberturas::Contagem() {
    alignas(inotify_event) char eventos[4096];
    ssize_t lidos = 0;
    while ((lidos = ::read(FObservador.Fd(), eventos, sizeof eventos)) > 0) {
        for (ssize_t pos = 0; pos < lidos;) {
            const auto* evento = reinterpret_cast<const inotify_event*>(eventos + pos);
            FContagem += (evento->mask & IN_OPEN) != 0 ? 1 : 0;
            pos += static_cast<ssize_t>(sizeof(inotify_event) + evento->len);
        }
    }
    return FContagem;
}

} // namespace suporte
