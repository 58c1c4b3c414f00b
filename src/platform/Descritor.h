#pragma once

#include <unistd.h>

namespace plataforma {

// Owns one file descriptor and closes it when it goes out of scope.
class Descritor {
public:
    Descritor() = default;
    explicit Descritor(int fd) noexcept : FFd(fd) {}
    Descritor(Descritor&& outro) noexcept : FFd(outro.Solta()) {}
    Descritor& operator=(Descritor&& outro) noexcept {
        if (this != &outro) {
            Fecha();
            FFd = outro.Solta();
        }
        return *this;
    }
    Descritor(const Descritor&) = delete;
    Descritor& operator=(const Descritor&) = delete;
    ~Descritor() { Fecha(); }

    int Fd() const noexcept { return FFd; }
    bool Valido() const noexcept { return FFd >= 0; }
    explicit operator bool() const noexcept { return Valido(); }

    // Hands the descriptor over to someone else who will close it.
    int Solta() noexcept {
        const int fd = FFd;
        FFd = -1;
        return fd;
    }

private:
    void Fecha() noexcept {
        if (FFd >= 0) {
            ::close(FFd);
            FFd = -1;
        }
    }

    int FFd = -1;
};

} // namespace plataforma
