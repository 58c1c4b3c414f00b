/*
 * Builds a private sandbox for the test process under one fresh temporary folder, and points the
 * environment into it: HOME, the XDG folders, TMPDIR and ORVANTA_REGISTRY_DIR each get a
 * subfolder, created on demand. The folder object lives in a function-local static set by Prepara.
 * Prepara must therefore run before Raiz, NovaPasta or anything that calls them. The program and
 * screens folders come from environment variables set outside the process.
 */
#include "support/Sandbox.h"

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace suporte {

namespace {

// A function-local static, built on first use. Its QTemporaryDir removes the whole sandbox when it
// is destroyed at process exit.
std::unique_ptr<QTemporaryDir>& Pasta() {
    static std::unique_ptr<QTemporaryDir> pasta;
    return pasta;
}

void Define(const char* nome, const QString& valor) {
    ::setenv(nome, QFile::encodeName(valor).constData(), 1);
}

// mkpath creates any missing parents, so "home/.config" also creates "home" if Define has not done
// so yet.
QString Sub(const QString& nome) {
    const QString caminho = Sandbox::Raiz() + QLatin1Char('/') + nome;
    QDir().mkpath(caminho);
    return caminho;
}

} // namespace

void Sandbox::Prepara() {
    Pasta() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/renovex-teste-XXXXXX"));
    Define("HOME", Sub(QStringLiteral("home")));
    Define("XDG_CONFIG_HOME", Sub(QStringLiteral("home/.config")));
    Define("XDG_CACHE_HOME", Sub(QStringLiteral("home/.cache")));
    Define("XDG_DATA_HOME", Sub(QStringLiteral("home/.local/share")));
    Define("XDG_RUNTIME_DIR", Sub(QStringLiteral("runtime")));
    // The XDG base directory rules expect the runtime folder to be readable only by its owner
    // (0700).
    QFile::setPermissions(Raiz() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString tmp = Sub(QStringLiteral("tmp"));
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Define("TMPDIR", tmp);
    Define("ORVANTA_REGISTRY_DIR", Sub(QStringLiteral("registro")));
    // Nothing reaches the user's own session bus; a test that needs one
    // starts its own (BarramentoSessao).
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

QString Sandbox::Raiz() {
    return Pasta()->path();
}

QString Sandbox::NovaPasta(const QString& nome) {
    // The "-XXXXXX" template makes each call a distinct folder, so two calls with the same nome
    // never collide.
    QTemporaryDir modelo(Raiz() + QLatin1Char('/') + nome + QStringLiteral("-XXXXXX"));
    // Auto-removal is off so the folder outlives this local object. It still goes when the sandbox
    // root is removed.
    modelo.setAutoRemove(false);
    return modelo.path();
}

QString Sandbox::PastaBinarios() {
    return QString::fromLocal8Bit(qgetenv("RENOVEX_BIN_DIR"));
}

QString Sandbox::PastaTelas() {
    const QString pasta = QString::fromLocal8Bit(qgetenv("RENOVEX_SCREENS_DIR"));
    QDir().mkpath(pasta);
    return pasta;
}

} // namespace suporte
