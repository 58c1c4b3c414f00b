#pragma once

#include "platform/RegistryStore.h"
#include "util/OrvDataHora.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

// The registry accessor of the system: a root chosen when it is made
// (HKEY_CURRENT_USER unless told otherwise), one open key, and typed reads
// that never fail but answer the caller's default. Writes and opening a key for writing raise
// ERegistryException.
class TOrvRegistry {
public:
    explicit TOrvRegistry(plataforma::RaizRegistro raiz = plataforma::RaizRegistro::CurrentUser);
    ~TOrvRegistry();
    TOrvRegistry(const TOrvRegistry&) = delete;
    TOrvRegistry& operator=(const TOrvRegistry&) = delete;

    // Opens Key for writing; with CanCreate a missing key (and its parents) is
    // created. Answers false when the key is missing and may not be created;
    // raises when the store cannot be written.
    bool OpenKey(const QString& Key, bool CanCreate);
    // Opens Key for reading; false when it does not exist.
    bool OpenKeyReadOnly(const QString& Key);
    void CloseKey();
    const QString& CurrentPath() const { return FChave; }

    bool KeyExists(const QString& Key) const;
    bool ValueExists(const QString& Name) const;
    QStringList GetValueNames() const;
    QStringList GetKeyNames() const;

    // Reads that never fail.
    bool ReadBool(const QString& Name, bool Default) const;
    qint32 ReadInteger(const QString& Name, qint32 Default) const;
    qint64 ReadInt64(const QString& Name, qint64 Default) const;
    QString ReadString(const QString& Name, const QString& Default) const;
    double ReadFloat(const QString& Name, double Default) const;
    TDateTime ReadDate(const QString& Name, TDateTime Default) const;
    TDateTime ReadDateTime(const QString& Name, TDateTime Default) const;
    TDateTime ReadTime(const QString& Name, TDateTime Default) const;
    // The amount times 10000, as the 64-bit fixed-point currency stores it.
    qint64 ReadCurrency(const QString& Name, qint64 Default) const;

    // Writes into the open key; raise ERegistryException when no key is open
    // for writing or the store cannot be written.
    void WriteString(const QString& Name, const QString& Value);
    void WriteExpandString(const QString& Name, const QString& Value);
    void WriteInteger(const QString& Name, qint32 Value);
    void WriteBool(const QString& Name, bool Value);
    void WriteInt64(const QString& Name, qint64 Value);
    void WriteFloat(const QString& Name, double Value);
    void WriteBinaryData(const QString& Name, const QByteArray& Value);
    bool DeleteValue(const QString& Name);
    bool DeleteKey(const QString& Key);

private:
    std::optional<plataforma::ValorRegistro> LeValor(const QString& Name) const;
    void Grava(const QString& Name, const plataforma::ValorRegistro& Value);
    QString Caminho(const QString& Key) const; // relative keys below the open one
    bool Existe(const QString& caminho) const; // the root always exists
    void Abre(const QString& caminho, bool escrita);

    std::unique_ptr<plataforma::RegistryStore> FStore;
    QString FChave;
    bool FAberta = false;
    bool FEscrita = false;
};
