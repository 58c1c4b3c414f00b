/*
 * Closes the owned descriptor once and marks it empty for later calls.
 */
#include "platform/Descritor.h"

#include <unistd.h>

namespace plataforma {

void Descritor::Fecha() noexcept {
    if (FFd >= 0) {
        ::close(FFd);
        FFd = -1;
    }
}

} // namespace plataforma
