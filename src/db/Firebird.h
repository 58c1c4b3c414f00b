#pragma once

// The Firebird 3 client library as the data layer uses it: the master
// interface, a status that raises, owners for every interface the layer
// holds, and the texts of its errors.

#include <QString>
#include <firebird/Interface.h>
#include <utility>

namespace fb {

// The client library's master interface. The first call points the embedded
// engine at a lock folder of the user's own (FIREBIRD_LOCK, unless the
// environment already names one): the engine's default folder is shared by
// all users and an ordinary user cannot write there.
Firebird::IMaster* Mestre();

// A status vector that raises Firebird::FbException on every error and is
// given back to the library with its scope.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::ThrowStatusWrapper* Ptr() noexcept { return &FWrapper; }

private:
    Firebird::ThrowStatusWrapper FWrapper;
};

// How each kind of interface is given back when its owner goes: an
// attachment is detached, a transaction rolled back, a statement freed and a
// cursor closed, a service manager left; when that fails the reference is
// only released.
void Finaliza(Firebird::IAttachment* anexo) noexcept;
void Finaliza(Firebird::IService* servico) noexcept;
void Finaliza(Firebird::ITransaction* transacao) noexcept;
void Finaliza(Firebird::IStatement* comando) noexcept;
void Finaliza(Firebird::IResultSet* cursor) noexcept;
void Finaliza(Firebird::IXpbBuilder* construtor) noexcept;
inline void Finaliza(Firebird::IReferenceCounted* objeto) noexcept {
    objeto->release();
}

// Owns one interface of the client library.
template <class T> class Ref {
public:
    Ref() = default;
    explicit Ref(T* ptr) noexcept : FPtr(ptr) {}
    Ref(Ref&& outro) noexcept : FPtr(std::exchange(outro.FPtr, nullptr)) {}
    Ref& operator=(Ref&& outro) noexcept {
        if (this != &outro) {
            Reset(std::exchange(outro.FPtr, nullptr));
        }
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Reset(); }

    T* operator->() const noexcept { return FPtr; }
    T* Get() const noexcept { return FPtr; }
    explicit operator bool() const noexcept { return FPtr != nullptr; }

    void Reset(T* ptr = nullptr) noexcept {
        if (T* antigo = std::exchange(FPtr, ptr)) {
            Finaliza(antigo);
        }
    }

    // Runs a call that gives the object back to the library itself when it
    // succeeds (commit, detach, free, close); when it raises, the object
    // stays owned here and is finalised the usual way.
    template <class F> void Encerra(F&& chamada) {
        chamada(FPtr);
        FPtr = nullptr;
    }

private:
    T* FPtr = nullptr;
};

// The parameter block of an attachment: the user, the password when there is
// one, texts in UTF-8 both ways (file name and data), and how many seconds a
// server may take to answer the connection (above 0 only).
Ref<Firebird::IXpbBuilder> ParametrosAnexo(Status& status, const QString& usuario, const QString& senha,
                                           int segundosConexao = 0);

// The library's own text of an error, one line per entry of the status vector.
QString TextoErro(const Firebird::FbException& erro);

// True when the error says that the attachment is gone (network failure,
// server down, connection shut down or killed).
bool ConexaoPerdida(const Firebird::FbException& erro);

} // namespace fb
