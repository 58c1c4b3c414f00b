#pragma once

// How the certificate routines speak to the person at the screen. The
// routines work without windows (a command-line tool signs with them); a
// program with windows gives them its dialogs, a tool its own messages.
#include <QString>
#include <functional>

struct TInterfaceCertificados {
    // A warning with an OK button that closes itself after TimeOut ms.
    std::function<void(const QString& Texto, int TimeOut)> Aviso;
    // An error that does not stop the work.
    std::function<void(const QString& Texto)> Erro;
};

// Replaces what the routines use; by default they stay silent.
void DefineInterfaceCertificados(TInterfaceCertificados Interface);

// Each runs only on the thread of the application's event loop, and only
// when the caller set it; elsewhere they do nothing.
void AvisoCertificados(const QString& Texto, int TimeOut);
void ErroCertificados(const QString& Texto);
