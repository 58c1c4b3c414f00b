#include "zip/BlocoTrabalho.h"

#include <mutex>
#include <vector>

namespace compactacao {

namespace {

// Two extraction threads with two entries each, every entry with a block
// read and one inflated, and under WinZip AES up to four more read ahead by
// the entry's reading thread: twenty-four cover them all.
constexpr size_t BlocosGuardados = 24;

struct Guardados {
    std::mutex trava;
    std::vector<std::unique_ptr<char[]>> blocos;
};

Guardados& Reserva() {
    static Guardados reserva;
    return reserva;
}

} // namespace

BlocoTrabalho::BlocoTrabalho() {
    Guardados& reserva = Reserva();
    {
        const std::lock_guard trava(reserva.trava);
        if (!reserva.blocos.empty()) {
            FDados = std::move(reserva.blocos.back());
            reserva.blocos.pop_back();
            return;
        }
    }
    FDados = std::make_unique_for_overwrite<char[]>(Tamanho);
}

BlocoTrabalho::~BlocoTrabalho() {
    Guardados& reserva = Reserva();
    const std::lock_guard trava(reserva.trava);
    if (reserva.blocos.size() < BlocosGuardados) {
        reserva.blocos.push_back(std::move(FDados));
    }
}

} // namespace compactacao
