#pragma once

// The certificates of the user's store and what is read from them.
#include "certs/OrvSignHash.h"
#include "util/OrvDataHora.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// NSS's certificate, as the store hands it out.
struct CERTCertificateStr;
typedef struct CERTCertificateStr CERTCertificate;
struct PK11SlotInfoStr;
typedef struct PK11SlotInfoStr PK11SlotInfo;

namespace nss {
class Banco;
}
struct TChaveNss;
struct TLeituraXML;
struct TPedidoLeitura;

// A document made ready for its enveloped signature before any certificate
// is at hand (TCertificado::PreparaAssinaturaXML): the digest of what the
// reference names, and SignedInfo in canonical form.
struct TAssinaturaXML {
    TOrvSignHash Hash = sha256;
    // The document without its tabs, breaks and empty Signature element.
    QByteArray Documento{};
    // Where in Documento the Signature element goes.
    qsizetype Posicao = 0;
    // That element without its value and certificate.
    QByteArray Modelo{};
    QByteArray SignedInfo{};
};

// Where the private key of a certificate is kept.
enum TCertType { ctDesconhecido = 0, ctA1 = 1, ctA3 = 2 };

// "?", "A1" or "A3".
QString TextoTipo(TCertType Tipo);

// One certificate of the user's store.
class TCertificado {
public:
    TCertificado();
    ~TCertificado();
    TCertificado(const TCertificado&) = delete;
    TCertificado& operator=(const TCertificado&) = delete;

    const QString& Serial() const { return FSerial; }
    void SetSerial(const QString& Valor) { FSerial = Valor; }
    const QString& Descricao() const { return FDescricao; }
    void SetDescricao(const QString& Valor) { FDescricao = Valor; }
    const QString& CPFCNPJ() const { return FCPFCNPJ; }
    void SetCPFCNPJ(const QString& Valor) { FCPFCNPJ = Valor; }
    TDateTime ValidoIni() const { return FValidoIni; }
    void SetValidoIni(TDateTime Valor) { FValidoIni = Valor; }
    TDateTime ValidoFim() const { return FValidoFim; }
    void SetValidoFim(TDateTime Valor) { FValidoFim = Valor; }
    const QString& Emissor() const { return FEmissor; }
    void SetEmissor(const QString& Valor) { FEmissor = Valor; }
    // Found on first read; an answer of ctDesconhecido is looked for again on
    // the next read.
    TCertType Tipo() const;
    CERTCertificate* CertCtx() const { return FCertCtx.get(); }
    // The database the certificate was read from; whatever uses the
    // certificate's key holds it open with this share.
    const std::shared_ptr<nss::Banco>& Banco() const { return FBanco; }

    // XML with an enveloped signature of the element Elementos put where the
    // empty "<Signature></Signature>" or "<Signature/>" stands. URI (with its
    // "#") names the signed element in the reference, TagID becomes the
    // signature's Id. SenhaPin is used only for a key on a token; it is never
    // logged or kept. Raises EOrvErro with the reason.
    QString AssinaXML(TOrvSignHash HashType, const QString& XML, const QString& Elementos, const QString& URI,
                      const QString& TagID, const QString& SenhaPin) const;
    // The same over the UTF-8 bytes of a document, answered in UTF-8: a
    // caller that holds the bytes signs without decoding them.
    QByteArray AssinaXMLUtf8(TOrvSignHash HashType, QByteArrayView XML, const QString& Elementos,
                             const QString& URI, const QString& TagID, const QString& SenhaPin) const;
    // AssinaXMLUtf8 in two steps, for a signer of many documents that reads
    // them while the certificate is still being opened: everything that needs
    // no key, then the signature in its place. Each raises EOrvErro as
    // AssinaXMLUtf8 does.
    static TAssinaturaXML PreparaAssinaturaXML(TOrvSignHash HashType, QByteArrayView XML,
                                               const QString& Elementos, const QString& URI,
                                               const QString& TagID);
    QByteArray CompletaAssinaturaXML(const TAssinaturaXML& Preparada, const QString& SenhaPin) const;
    // Once per certificate and run: the person is told that it expires soon.
    void AvisaExpiracao() const;

private:
    friend class TCertificados;
    friend std::shared_ptr<TChaveNss>
    ChavePrivada(const TCertificado& Cert,
                 const std::function<std::optional<QString>(const QString&)>& PedePin);

    // Base64 of the digest of Data, or of its RSA signature with the key of
    // Cert, through the configured engine.
    static QByteArray CalculaHash(const TCertificado* Cert, const QByteArray& Data, TOrvSignHash Hash,
                                  bool Assina, const QString& SenhaPin);
    QString CertificadoBase64() const;
    // The element Pedido names in canonical form through the configured
    // canonicaliser, with debug copies of input and output when the settings
    // ask for them.
    static TLeituraXML Canoniza(QByteArrayView XML, const TPedidoLeitura& Pedido);
    struct LiberaCertificado {
        void operator()(CERTCertificate* Cert) const;
    };

    QString FSerial;
    QString FDescricao;
    QString FCPFCNPJ;
    TDateTime FValidoIni = 0;
    TDateTime FValidoFim = 0;
    QString FEmissor;
    // Read by every thread that signs with the certificate.
    mutable std::atomic<TCertType> FTipo = ctDesconhecido;
    // The database goes after the certificate: members are released in
    // reverse order.
    std::shared_ptr<nss::Banco> FBanco;
    std::unique_ptr<CERTCertificate, LiberaCertificado> FCertCtx;
    // The private key once found: a look-up in the store costs more than a
    // signature, so a certificate that signs many documents looks once.
    mutable std::mutex FTravaChave;
    mutable std::shared_ptr<TChaveNss> FChave;
};

// The certificates of the user's store (the personal certificates of the NSS
// database: those whose private key it or one of its tokens keeps), filtered.
// The list owns its entries.
class TCertificados {
public:
    // Every valid certificate that carries a CPF or a CNPJ.
    TCertificados();
    // The certificate with that serial number, valid or not.
    explicit TCertificados(const QString& Serial);
    // With every flag false and no serial the list stays empty and the store
    // is not opened.
    TCertificados(bool Validos, bool CNPJs, bool CPFs, const QString& Serial);
    ~TCertificados();
    TCertificados(const TCertificados&) = delete;
    TCertificados& operator=(const TCertificados&) = delete;

    // Refills the list from the store, in store order. Raises EOrvErro when
    // the store cannot be opened or a certificate cannot be read.
    void Localiza(bool Validos, bool CNPJs, bool CPFs, const QString& Serial);
    TCertificado* Encontra(const QString& ASerial) const;
    // Takes the entry out of the list; the caller owns it afterwards.
    std::unique_ptr<TCertificado> Extrai(TCertificado* Certificado);

    int Count() const { return static_cast<int>(FItens.size()); }
    TCertificado* Items(int Index) const { return FItens.at(Index).get(); }
    void SetItems(int Index, std::unique_ptr<TCertificado> Item) { FItens.at(Index) = std::move(Item); }

    // Readings of one certificate; no certificate gives an empty text or 0.
    static QString GetSerialNumber(CERTCertificate* Cert);
    static QString GetSubjectName(CERTCertificate* Cert);
    static QString GetIssuerName(CERTCertificate* Cert);
    static QString GetCPFCNPJ(CERTCertificate* Cert);
    static TDateTime GetNotBefore(CERTCertificate* Cert);
    static TDateTime GetNotAfter(CERTCertificate* Cert);
    static QString CertToDERBase64(CERTCertificate* Cert);
    // The kind of key a token keeps: NSS's own software token is A1, any
    // other PKCS#11 token A3; no token: ctDesconhecido.
    static TCertType GetCertType(PK11SlotInfo* Slot);
    // The serial of a certificate valid now that carries the same CPF or CNPJ
    // as the certificate with Serial; empty when there is none.
    static QString ProcuraNovo(const QString& Serial);

private:
    // A new entry for Cert when it passes the filters, in their order; none otherwise.
    static std::unique_ptr<TCertificado> Avalia(CERTCertificate* Cert, bool Validos, bool CNPJs, bool CPFs,
                                                const QString& Serial, TDateTime Agora);

    std::vector<std::unique_ptr<TCertificado>> FItens;
    std::shared_ptr<nss::Banco> FStore;
};
