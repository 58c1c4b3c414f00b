#pragma once

#include <QString>

namespace suporte {

// The per-process sandbox that TestMain prepares before anything else runs.
class Sandbox {
public:
    // Creates the sandbox folder and points HOME, the XDG folders, TMPDIR and
    // ORVANTA_REGISTRY_DIR into it; leaves no session bus address.
    static void Prepara();
    // The sandbox's root folder (no trailing "/").
    static QString Raiz();
    // A new empty folder inside the sandbox.
    static QString NovaPasta(const QString& nome);
    // Folder with the built programs (build/bin) and the screens folder.
    static QString PastaBinarios();
    static QString PastaTelas();
};

} // namespace suporte
