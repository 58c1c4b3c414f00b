#pragma once

// The certificate settings, read at start-up: which cryptography engine
// serves hashing and signing, which XML canonicaliser is used, where the
// store is.
#include <QString>
#include <memory>

enum TCryptoLib { cryAuto = 0, cryCNG = 1, cryCAPI = 2 };
enum TCanonLib { cnAuto = 0, cnOrvanta = 1, cnLibXML2 = 2 };

// The certificate settings, kept under "\Software\Orvanta\Certificados".
class TCertConfig {
public:
    // Everything automatic, no log, then the registry's values.
    TCertConfig();

    void CarregaConfig();
    // Raises ERegistryException when the key cannot be written.
    void SalvaConfig() const;

    TCryptoLib Crypto() const { return FCrypto; }
    void SetCrypto(TCryptoLib Valor) { FCrypto = Valor; }
    TCanonLib Canon() const { return FCanon; }
    void SetCanon(TCanonLib Valor) { FCanon = Valor; }
    bool Log() const { return FLog; }
    void SetLog(bool Valor) { FLog = Valor; }
    const QString& ExpCert() const { return FExpCert; }
    void SetExpCert(const QString& Valor) { FExpCert = Valor; }
    // The folder of the NSS database that serves as the store ("PastaNSS");
    // empty: the user's own, ~/.pki/nssdb.
    const QString& PastaNSS() const { return FPastaNSS; }
    void SetPastaNSS(const QString& Valor) { FPastaNSS = Valor; }
    // PastaNSS, or the user's own database when it is empty.
    QString PastaRepositorio() const;

private:
    TCryptoLib FCrypto = cryAuto;
    TCanonLib FCanon = cnAuto;
    bool FLog = false;
    QString FExpCert;
    QString FPastaNSS;
};

// The settings of this process, created at start-up.
extern std::unique_ptr<TCertConfig> CertConfig;

// The store of this process: CertConfig's, or the user's own database when
// the settings were not read.
QString PastaRepositorioCertificados();

// The system's class functions of TCertFuncs live in the headers of their
// concern (this one, certs/OrvHashAssinatura.h, certs/OrvCanonicalizacao.h):
// a namespace, so that each declares its own.
namespace TCertFuncs {

TCryptoLib DefCrypto();
bool IsCryptoCompat(TCryptoLib Lib);
inline TCanonLib DefCanon() {
    return cnOrvanta;
}
bool IsCanonCompat(TCanonLib Lib);

} // namespace TCertFuncs
