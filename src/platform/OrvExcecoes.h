#pragma once

#include <QString>
#include <stdexcept>

// Errors carry the Portuguese message that the user is shown. The kinds below
// are the ones callers tell apart; everything else is an EOrvErro.
class EOrvErro : public std::runtime_error {
public:
    explicit EOrvErro(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), FMensagem(mensagem) {}
    const QString& Mensagem() const noexcept { return FMensagem; }

private:
    QString FMensagem;
};

// A registry write, or the opening of a key for writing, that failed.
class ERegistryException : public EOrvErro {
public:
    using EOrvErro::EOrvErro;
};

// A file-system operation that failed; carries the system's error code.
class EInOutError : public EOrvErro {
public:
    EInOutError(const QString& mensagem, int codigo) : EOrvErro(mensagem), FCodigo(codigo) {}
    int Codigo() const noexcept { return FCodigo; }

private:
    int FCodigo;
};

// A malformed or unreadable file that the program parses (PE module, .reg file ...).
class EFormatoInvalido : public EOrvErro {
public:
    using EOrvErro::EOrvErro;
};
