/*
 * Gives a registry-style key and value interface over a RegistryStore for one root. The object
 * remembers one open key path, FChave, and whether it was opened for writing, and every value read
 * or write goes to that path. Reads swallow store exceptions and fall back to the caller's
 * default. Writes demand a writable open key and rethrow store failures as ERegistryException
 * carrying the value's name.
 */
#include "util/OrvRegistry.h"

#include "platform/OrvExcecoes.h"

#include <QtEndian>
#include <bit>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::TipoValor;
using plataforma::ValorRegistro;

namespace {

// Doubles and currency amounts are kept as 8 raw bytes (REG_BINARY).
std::optional<quint64> OitoBytes(const std::optional<ValorRegistro>& valor) {
    // Only a REG_BINARY of exactly 8 bytes counts; any other type or size, such as a 4-byte DWORD,
    // makes the reader return its default.
    if (!valor || valor->tipo != TipoValor::Binary || valor->dados.size() != sizeof(quint64)) {
        return std::nullopt;
    }
    // Little-endian order, as BytesDe writes it, so a value reads back the same on any host.
    return qFromLittleEndian<quint64>(valor->dados.constData());
}

QByteArray BytesDe(quint64 bits) {
    const quint64 le = qToLittleEndian(bits);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

} // namespace

// No key is open at first, so FChave is empty and paths resolve from the root.
TOrvRegistry::TOrvRegistry(RaizRegistro raiz) : FStore(std::make_unique<RegistryStore>(raiz)) {}

TOrvRegistry::~TOrvRegistry() = default;

QString TOrvRegistry::Caminho(const QString& Key) const {
    // "\Software\X" is below the root; "Software\X" is below the open key,
    // which is the root itself when no key is open.
    QString caminho = Key.startsWith(QLatin1Char('\\')) ? Key : FChave + QLatin1Char('\\') + Key;
    // Trace: with FChave "Software\Orvanta" and Key "Renovex\", the join ends in a separator,
    // which is chopped; with no key open, the join starts with "\", which is removed.
    if (caminho.startsWith(QLatin1Char('\\'))) {
        caminho.remove(0, 1);
    }
    if (caminho.endsWith(QLatin1Char('\\'))) {
        caminho.chop(1);
    }
    return caminho;
}

bool TOrvRegistry::Existe(const QString& caminho) const {
    // An empty path is the root itself, which always counts as existing.
    return caminho.isEmpty() || FStore->ExisteChave(caminho);
}

bool TOrvRegistry::KeyExists(const QString& Key) const {
    return Existe(Caminho(Key));
}

bool TOrvRegistry::OpenKey(const QString& Key, bool CanCreate) {
    const QString caminho = Caminho(Key);
    if (!Existe(caminho)) {
        if (!CanCreate) {
            return false;
        }
        FStore->CriaChave(caminho);
    }
    Abre(caminho, true);
    return true;
}

bool TOrvRegistry::OpenKeyReadOnly(const QString& Key) {
    const QString caminho = Caminho(Key);
    if (!Existe(caminho)) {
        return false;
    }
    Abre(caminho, false);
    return true;
}

// Opening only records the path and the mode, so the store is asked again by that path at each
// later read or write.
void TOrvRegistry::Abre(const QString& caminho, bool escrita) {
    FChave = caminho;
    FAberta = true;
    FEscrita = escrita;
}

void TOrvRegistry::CloseKey() {
    FChave.clear();
    FAberta = false;
    FEscrita = false;
}

std::optional<ValorRegistro> TOrvRegistry::LeValor(const QString& Name) const {
    // Reads never fail: whatever goes wrong, the caller gets its default.
    try {
        // Any std::exception thrown by the store makes the value count as absent.
        return FStore->LeValor(FChave, Name);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool TOrvRegistry::ValueExists(const QString& Name) const {
    return LeValor(Name).has_value();
}

QStringList TOrvRegistry::GetValueNames() const {
    const plataforma::ArvoreRegistro arvore = FStore->Le();
    QStringList nomes;
    if (const auto* chave = arvore.Chave(FChave)) {
        for (const auto& [nome, valor] : chave->valores) {
            nomes << nome;
        }
    }
    return nomes;
}

QStringList TOrvRegistry::GetKeyNames() const {
    return FStore->Le().SubChaves(FChave);
}

bool TOrvRegistry::ReadBool(const QString& Name, bool Default) const {
    const auto valor = LeValor(Name);
    // A value that ComoDword cannot give, such as a text, falls back to Default; 0 is false and
    // any other number is true.
    const auto dword = valor ? valor->ComoDword() : std::nullopt;
    return dword ? *dword != 0 : Default;
}

qint32 TOrvRegistry::ReadInteger(const QString& Name, qint32 Default) const {
    const auto valor = LeValor(Name);
    const auto dword = valor ? valor->ComoDword() : std::nullopt;
    // The 32 bits are reinterpreted as signed: 0xFFFFFFFF reads as -1.
    return dword ? static_cast<qint32>(*dword) : Default;
}

qint64 TOrvRegistry::ReadInt64(const QString& Name, qint64 Default) const {
    const auto valor = LeValor(Name);
    if (!valor) {
        return Default;
    }
    // A DWORD is tried first, so 0xFFFFFFFF gives -1, not 4294967295; otherwise a QWORD is taken
    // as stored.
    if (const auto dword = valor->ComoDword()) {
        return static_cast<qint32>(*dword); // sign-extended
    }
    const auto qword = valor->ComoQword();
    return qword ? static_cast<qint64>(*qword) : Default;
}

QString TOrvRegistry::ReadString(const QString& Name, const QString& Default) const {
    // An empty text and a missing value cannot be told apart: both give Default.
    const auto valor = LeValor(Name);
    const auto texto = valor ? valor->ComoTexto() : std::nullopt;
    return texto && !texto->isEmpty() ? *texto : Default;
}

double TOrvRegistry::ReadFloat(const QString& Name, double Default) const {
    const auto bits = OitoBytes(LeValor(Name));
    // The 8 bytes are the double's own bit pattern, as WriteFloat stores it.
    return bits ? std::bit_cast<double>(*bits) : Default;
}

// Dates and times share the double form of TDateTime, so all three of these readers read it the
// same way.
TDateTime TOrvRegistry::ReadDate(const QString& Name, TDateTime Default) const {
    return ReadFloat(Name, Default);
}

TDateTime TOrvRegistry::ReadDateTime(const QString& Name, TDateTime Default) const {
    return ReadFloat(Name, Default);
}

TDateTime TOrvRegistry::ReadTime(const QString& Name, TDateTime Default) const {
    return ReadFloat(Name, Default);
}

qint64 TOrvRegistry::ReadCurrency(const QString& Name, qint64 Default) const {
    const auto bits = OitoBytes(LeValor(Name));
    // The 8 bytes are taken as a signed 64-bit integer, with no scaling.
    return bits ? static_cast<qint64>(*bits) : Default;
}

void TOrvRegistry::Grava(const QString& Name, const ValorRegistro& Value) {
    const QString falha = QStringLiteral("Failed to set data for '%1'").arg(Name);
    // A write needs a key opened by OpenKey; with none open, or a read-only one, this throws
    // before the store is touched.
    if (!FAberta || !FEscrita) {
        throw ERegistryException(falha);
    }
    try {
        FStore->GravaValor(FChave, Name, Value);
    } catch (const ERegistryException& erro) {
        // The store's own text says why (a damaged file, no permission).
        throw ERegistryException(falha + QStringLiteral("\r\n") + erro.Mensagem());
    }
}

void TOrvRegistry::WriteString(const QString& Name, const QString& Value) {
    Grava(Name, ValorRegistro::Texto(Value));
}

void TOrvRegistry::WriteExpandString(const QString& Name, const QString& Value) {
    Grava(Name, ValorRegistro::Texto(Value, TipoValor::ExpandSz));
}

void TOrvRegistry::WriteInteger(const QString& Name, qint32 Value) {
    // Negative numbers keep their bits: -1 is stored as 0xFFFFFFFF, and ReadInteger gives -1 back.
    Grava(Name, ValorRegistro::Dword(static_cast<quint32>(Value)));
}

void TOrvRegistry::WriteBool(const QString& Name, bool Value) {
    WriteInteger(Name, Value ? 1 : 0);
}

void TOrvRegistry::WriteInt64(const QString& Name, qint64 Value) {
    Grava(Name, ValorRegistro::Qword(static_cast<quint64>(Value)));
}

void TOrvRegistry::WriteFloat(const QString& Name, double Value) {
    // Stored as the double's bit pattern in 8 little-endian bytes, the form ReadFloat and the date
    // readers accept.
    Grava(Name, ValorRegistro::Binario(BytesDe(std::bit_cast<quint64>(Value))));
}

void TOrvRegistry::WriteBinaryData(const QString& Name, const QByteArray& Value) {
    Grava(Name, ValorRegistro::Binario(Value));
}

bool TOrvRegistry::DeleteValue(const QString& Name) {
    if (!FAberta || !FEscrita) {
        throw ERegistryException(
            QStringLiteral("Nenhuma chave aberta para gravação ao apagar o valor '%1'.").arg(Name));
    }
    return FStore->ApagaValor(FChave, Name);
}

bool TOrvRegistry::DeleteKey(const QString& Key) {
    // Unlike DeleteValue, this needs no open key; a relative name resolves below the open key, as
    // in OpenKey.
    return FStore->ApagaChave(Caminho(Key));
}
