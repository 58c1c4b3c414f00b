/*
 * Holds the process's certificate settings. TCertConfig loads them from the registry key when it
 * is built and can write them back. It also resolves the NSS database folder, falling back to
 * ~/.pki/nssdb. The TCertFuncs functions pick the default engine and canonicaliser and check a
 * stored choice.
 */
#include "certs/OrvCertConfig.h"

#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QDir>

std::unique_ptr<TCertConfig> CertConfig;

namespace {

const QString ChaveConfig = QStringLiteral("\\Software\\Orvanta\\Certificados");

QString PastaNssDoUsuario() {
    return QDir::homePath() + QStringLiteral("/.pki/nssdb");
}

} // namespace

TCertConfig::TCertConfig() {
    CarregaConfig();
}

void TCertConfig::CarregaConfig() {
    TOrvRegistry registro;
    // When the key cannot be opened the current values stay; after construction these are the
    // member defaults.
    if (!registro.OpenKeyReadOnly(ChaveConfig))
        return;
    FCrypto = static_cast<TCryptoLib>(registro.ReadInteger(QStringLiteral("CryptoLib"), cryAuto));
    FCanon = static_cast<TCanonLib>(registro.ReadInteger(QStringLiteral("CanonLib"), cnAuto));
    FLog = registro.ReadBool(QStringLiteral("Log"), false);
    FPastaNSS = registro.ReadString(QStringLiteral("PastaNSS"), QString());
}

void TCertConfig::SalvaConfig() const {
    TOrvRegistry registro;
    // The second argument creates the key when it is missing.
    registro.OpenKey(ChaveConfig, true);
    registro.WriteInteger(QStringLiteral("CryptoLib"), FCrypto);
    registro.WriteInteger(QStringLiteral("CanonLib"), FCanon);
    registro.WriteBool(QStringLiteral("Log"), FLog);
    // The user's own database needs no entry.
    if (FPastaNSS.isEmpty())
        registro.DeleteValue(QStringLiteral("PastaNSS"));
    else
        registro.WriteString(QStringLiteral("PastaNSS"), FPastaNSS);
}

QString TCertConfig::PastaRepositorio() const {
    return FPastaNSS.isEmpty() ? PastaNssDoUsuario() : FPastaNSS;
}

QString PastaRepositorioCertificados() {
    // Until CertConfig exists, the user's own database is used.
    return CertConfig ? CertConfig->PastaRepositorio() : PastaNssDoUsuario();
}

TCryptoLib TCertFuncs::DefCrypto() {
    return VersaoWindows() >= 9 ? cryCNG : cryCAPI;
}

bool TCertFuncs::IsCryptoCompat(TCryptoLib Lib) {
    switch (Lib) {
    case cryAuto:
    case cryCAPI:
        return true;
    case cryCNG:
        // CNG passes on the same version test that makes DefCrypto choose it.
        return VersaoWindows() >= 9;
    }
    // Reached for a value outside the enum, such as a stored integer that was cast.
    return false;
}

bool TCertFuncs::IsCanonCompat(TCanonLib Lib) {
    return Lib == cnAuto || Lib == cnOrvanta || Lib == cnLibXML2;
}
