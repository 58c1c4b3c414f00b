/*
 * Lists the personal certificates of the NSS database and reads from each its serial, readable
 * names, validity and CPF or CNPJ. Localiza opens the database once per list and asks NSS for the
 * user's certificates. Avalia filters each one by serial, validity and kind of tax number before
 * its names are read. Each kept entry holds its own certificate reference and a share of the
 * database. ProcuraNovo builds a list to find a current certificate with the same tax number.
 */
#include "certs/OrvCertificados.h"

#include "certs/Nss.h"
#include "certs/OrvCPFCNPJ.h"
#include "certs/OrvCertConfig.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"

#include <QDateTime>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

struct LiberaItem {
    void operator()(SECItem* item) const { SECITEM_FreeItem(item, PR_TRUE); }
};

// The first attribute of the name with that tag, in the order the name lists them.
CERTAVA* Atributo(const CERTName& Nome, SECOidTag Tag) {
    // Both levels are null-terminated pointer arrays; a null array counts as empty.
    for (CERTRDN** rdn = Nome.rdns; rdn && *rdn; ++rdn) {
        for (CERTAVA** ava = (*rdn)->avas; ava && *ava; ++ava) {
            if (CERT_GetAVATag(*ava) == Tag)
                return *ava;
        }
    }
    return nullptr;
}

// The name a person reads: the common name, else the organisational unit,
// the organisation or the e-mail address.
QString NomeSimples(const CERTName& Nome, const QString& MensagemErro) {
    constexpr std::array ordem{SEC_OID_AVA_COMMON_NAME, SEC_OID_AVA_ORGANIZATIONAL_UNIT_NAME,
                               SEC_OID_AVA_ORGANIZATION_NAME, SEC_OID_PKCS9_EMAIL_ADDRESS};
    // The first tag in this order that the name carries wins, even if its value is empty. A name
    // with none of these tags gives an empty text.
    for (const SECOidTag tag : ordem) {
        CERTAVA* ava = Atributo(Nome, tag);
        if (!ava)
            continue;
        const std::unique_ptr<SECItem, LiberaItem> valor(CERT_DecodeAVAValue(&ava->value));
        if (!valor)
            throw EOrvErro(MensagemErro.arg(nss::UltimoErro()));
        return QString::fromUtf8(reinterpret_cast<const char*>(valor->data),
                                 static_cast<qsizetype>(valor->len));
    }
    return {};
}

// Start and end of validity, in UTC.
std::optional<std::pair<PRTime, PRTime>> Periodo(CERTCertificate* Cert) {
    PRTime inicio = 0;
    PRTime fim = 0;
    if (!Cert || CERT_GetCertTimes(Cert, &inicio, &fim) != SECSuccess)
        return std::nullopt;
    return std::pair(inicio, fim);
}

TDateTime DataHoraLocal(PRTime Instante) {
    // PRTime counts microseconds, so 1,500,000 becomes 1,500 milliseconds.
    return ParaTDateTime(QDateTime::fromMSecsSinceEpoch(Instante / PR_USEC_PER_MSEC, Qt::UTC));
}

bool ValidoEm(const TCertificado& Cert, TDateTime Momento) {
    // Both ends of the period count as valid.
    return Momento >= Cert.ValidoIni() && Momento <= Cert.ValidoFim();
}

TDateTime Agora() {
    return ParaTDateTime(QDateTime::currentDateTime());
}

} // namespace

QString TextoTipo(TCertType Tipo) {
    switch (Tipo) {
    case ctA1:
        return QStringLiteral("A1");
    case ctA3:
        return QStringLiteral("A3");
    case ctDesconhecido:
        break;
    }
    return QStringLiteral("?");
}

void TCertificado::LiberaCertificado::operator()(CERTCertificate* Cert) const {
    CERT_DestroyCertificate(Cert);
}

TCertificado::TCertificado() = default;
TCertificado::~TCertificado() = default;

TCertType TCertificado::Tipo() const {
    // Only an unknown kind is looked up, so a kind once found is kept, and an unknown one is tried
    // again on each call.
    if (FTipo == ctDesconhecido && FCertCtx)
        FTipo = TCertificados::GetCertType(nss::SlotDaChave(FCertCtx.get()).get());
    return FTipo.load();
}

TCertificados::TCertificados() : TCertificados(true, true, true, QString()) {}

TCertificados::TCertificados(const QString& Serial) : TCertificados(false, false, false, Serial) {}

TCertificados::TCertificados(bool Validos, bool CNPJs, bool CPFs, const QString& Serial) {
    // A serial overrides the flags and turns off every other filter.
    if (!Serial.isEmpty())
        Localiza(false, false, false, Serial);
    else if (Validos || CNPJs || CPFs)
        Localiza(Validos, CNPJs, CPFs, QString());
}

TCertificados::~TCertificados() = default;

void TCertificados::Localiza(bool Validos, bool CNPJs, bool CPFs, const QString& Serial) {
    // Cleared first, so a failure to open the store leaves the list empty rather than stale.
    FItens.clear();
    // Opened once per list and shared with every entry, so the database stays open while any entry
    // lives.
    if (!FStore)
        FStore = nss::AbreBanco(PastaRepositorioCertificados());
    // The personal certificates: those whose private key the database or one
    // of its tokens keeps, as a browser lists "your certificates".
    const nss::ListaCertificados lista(PK11_ListCerts(PK11CertListUser, nullptr));
    if (!lista)
        return;
    const TDateTime agora = Agora();
    for (CERTCertListNode* no = CERT_LIST_HEAD(lista.get()); !CERT_LIST_END(no, lista.get());
         no = CERT_LIST_NEXT(no)) {
        std::unique_ptr<TCertificado> cert = Avalia(no->cert, Validos, CNPJs, CPFs, Serial, agora);
        if (!cert)
            continue;
        // Names are read only for certificates that passed the filters.
        cert->FDescricao = GetSubjectName(no->cert);
        cert->FEmissor = GetIssuerName(no->cert);
        cert->FBanco = FStore;
        cert->FCertCtx.reset(CERT_DupCertificate(no->cert));
        FItens.push_back(std::move(cert));
    }
}

std::unique_ptr<TCertificado> TCertificados::Avalia(CERTCertificate* Cert, bool Validos, bool CNPJs,
                                                    bool CPFs, const QString& Serial, TDateTime Agora) {
    auto cert = std::make_unique<TCertificado>();
    // Compared first, so a certificate with another serial is rejected before anything else is
    // read.
    if (!Serial.isEmpty()) {
        cert->FSerial = GetSerialNumber(Cert);
        if (cert->FSerial != Serial)
            return nullptr;
    }
    cert->FValidoIni = GetNotBefore(Cert);
    // Without Validos the dates are still read and stored, only not tested.
    if (Validos && Agora < cert->FValidoIni)
        return nullptr;
    cert->FValidoFim = GetNotAfter(Cert);
    if (Validos && Agora > cert->FValidoFim)
        return nullptr;
    cert->FCPFCNPJ = GetCPFCNPJ(Cert);
    const qsizetype tamanho = cert->FCPFCNPJ.size();
    // The lengths are those of the formatted text: a CNPJ has 18 characters and a CPF 14. With
    // both flags any number will do, with one flag only that kind, and with neither the number is
    // not tested.
    if ((CNPJs && CPFs && tamanho == 0) || (CNPJs && !CPFs && tamanho != 18) ||
        (CPFs && !CNPJs && tamanho != 14))
        return nullptr;
    if (cert->FSerial.isEmpty())
        cert->FSerial = GetSerialNumber(Cert);
    return cert;
}

TCertificado* TCertificados::Encontra(const QString& ASerial) const {
    // Linear search: the first entry with that serial wins, and nullptr means there is none.
    const auto it = std::find_if(FItens.begin(), FItens.end(),
                                 [&](const auto& cert) { return cert->Serial() == ASerial; });
    return it == FItens.end() ? nullptr : it->get();
}

std::unique_ptr<TCertificado> TCertificados::Extrai(TCertificado* Certificado) {
    const auto it = std::find_if(FItens.begin(), FItens.end(),
                                 [&](const auto& cert) { return cert.get() == Certificado; });
    if (it == FItens.end())
        return nullptr;
    std::unique_ptr<TCertificado> cert = std::move(*it);
    FItens.erase(it);
    return cert;
}

QString TCertificados::GetSerialNumber(CERTCertificate* Cert) {
    if (!Cert)
        return {};
    const QByteArray serial(reinterpret_cast<const char*>(Cert->serialNumber.data),
                            static_cast<qsizetype>(Cert->serialNumber.len));
    // Upper-case hex of the serial's bytes, so bytes 0x01 0xAB give "01AB"; leading zero bytes are
    // kept.
    return QString::fromLatin1(serial.toHex().toUpper()).trimmed();
}

QString TCertificados::GetSubjectName(CERTCertificate* Cert) {
    if (!Cert)
        return {};
    return NomeSimples(Cert->subject, QStringLiteral("Erro ao obter nome do certificado digital. Erro: %1"));
}

QString TCertificados::GetIssuerName(CERTCertificate* Cert) {
    if (!Cert)
        return {};
    return NomeSimples(Cert->issuer,
                       QStringLiteral("Erro ao obter emissor do certificado digital. Erro: %1"));
}

QString TCertificados::GetCPFCNPJ(CERTCertificate* Cert) {
    if (!Cert)
        return {};
    for (CERTCertExtension** ext = Cert->extensions; ext && *ext; ++ext) {
        // Only the first subject alternative name extension is read; a failure to decode it raises
        // EOrvErro.
        if (SECOID_FindOIDTag(&(*ext)->id) == SEC_OID_X509_SUBJECT_ALT_NAME) {
            const SECItem& valor = (*ext)->value;
            return CPFCNPJDosNomesAlternativos(QByteArray::fromRawData(
                reinterpret_cast<const char*>(valor.data), static_cast<qsizetype>(valor.len)));
        }
    }
    return {};
}

TDateTime TCertificados::GetNotBefore(CERTCertificate* Cert) {
    const auto periodo = Periodo(Cert);
    // A failed read gives 0 rather than an exception.
    return periodo ? DataHoraLocal(periodo->first) : 0;
}

TDateTime TCertificados::GetNotAfter(CERTCertificate* Cert) {
    const auto periodo = Periodo(Cert);
    return periodo ? DataHoraLocal(periodo->second) : 0;
}

QString TCertificados::CertToDERBase64(CERTCertificate* Cert) {
    if (!Cert)
        return {};
    const QByteArray der(reinterpret_cast<const char*>(Cert->derCert.data),
                         static_cast<qsizetype>(Cert->derCert.len));
    return QString::fromLatin1(der.toBase64());
}

TCertType TCertificados::GetCertType(PK11SlotInfo* Slot) {
    if (!Slot)
        return ctDesconhecido;
    return PK11_IsInternal(Slot) ? ctA1 : ctA3;
}

QString TCertificados::ProcuraNovo(const QString& Serial) {
    // Every certificate with a CPF or CNPJ, valid or not, so that the one with Serial is found
    // even after it has expired.
    const TCertificados todos(false, true, true, QString());
    const TCertificado* atual = todos.Encontra(Serial);
    if (!atual)
        return {};
    const TDateTime agora = Agora();
    for (const auto& cert : todos.FItens) {
        // Returns the first certificate valid now in store order. While the certificate with
        // Serial is still valid, it can be the one returned.
        if (cert->CPFCNPJ() == atual->CPFCNPJ() && ValidoEm(*cert, agora))
            return cert->Serial();
    }
    return {};
}
