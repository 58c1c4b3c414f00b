#pragma once

#include "platform/Descritor.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace plataforma {

// Splits a Windows-style command line into arguments by the rules Windows
// programs use: blanks and tabs separate arguments outside quotes; 2n
// backslashes before a quote give n backslashes and the quote opens or closes
// a quoted part; 2n+1 give n backslashes and a literal quote; backslashes
// elsewhere are kept; inside a quoted part, "" gives a literal quote and ends it.
QStringList DivideLinhaDeComando(const QString& linha);

// The usual name of a signal ("SIGKILL" for 9), for messages that name what
// ended a program; "sinal N" for a number that names none.
QString NomeDoSinal(int Sinal);

// A program started with an argument vector (never through a shell), from
// our current folder, with our environment and no descriptor of ours but
// standard input, output and error. The object owns the child: a child still
// running when the object goes away is left running and reaped in the
// background, so it never lingers as a zombie.
class Processo {
public:
    // Starts programa (looked up in PATH when it holds no "/") with the given
    // arguments; nothing when it cannot be started.
    static std::optional<Processo> Inicia(const QString& programa, const QStringList& argumentos);

    Processo(Processo&& outro) noexcept;
    Processo& operator=(Processo&&) = delete;
    Processo(const Processo&) = delete;
    Processo& operator=(const Processo&) = delete;
    ~Processo();

    int Pid() const { return FPid; }

    // Waits for the program's end while the event loop keeps running and the
    // thread sleeps; nothing as limit waits for as long as it takes. True
    // when the program has ended.
    bool AguardaFim(std::optional<std::chrono::milliseconds> limite);

    // Asks the program to end (SIGTERM) and kills it (SIGKILL) when it has not
    // ended after a short grace; returns once it is gone.
    void Encerra();

    bool Terminou() const { return FCodigo.has_value(); }
    // Exit status of an ended program; 128 + the signal number when a signal
    // ended it, as a shell reports it (Sinal tells the two apart).
    int CodigoSaida() const { return FCodigo.value_or(0); }
    // The signal that ended the program; 0 when it ended by itself.
    int Sinal() const { return FSinal; }

private:
    Processo(int pid, Descritor pidfd);
    // Collects the end of the child without blocking; true when it has ended.
    bool Recolhe();

    int FPid;
    Descritor FPidFd; // invalid on kernels without pidfd_open
    std::optional<int> FCodigo;
    int FSinal = 0;
};

} // namespace plataforma
