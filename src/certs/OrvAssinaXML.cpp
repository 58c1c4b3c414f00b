// The enveloped XML signature of a certificate of the store.
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvCertConfig.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/OrvInterfaceCertificados.h"
#include "certs/OrvLogCanonicalizacao.h"
#include "certs/OrvModeloAssinatura.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"

#include <QDateTime>
#include <QSet>
#include <mutex>

namespace {

// The certificates already warned about in this run, by upper-case serial;
// shared by every thread that signs.
struct TAvisados {
    std::mutex Trava;
    QSet<QString> Seriais;
};

TAvisados& Avisados() {
    static TAvisados avisados;
    return avisados;
}

// Notes the serial; true when it was not noted before.
bool MarcaAvisado(const QString& Serial) {
    TAvisados& avisados = Avisados();
    const std::lock_guard<std::mutex> trava(avisados.Trava);
    const qsizetype antes = avisados.Seriais.size();
    avisados.Seriais.insert(Serial.toUpper());
    return avisados.Seriais.size() != antes;
}

const TConjuntoCaracteres QuebrasETabs = Conjunto(QStringLiteral("\t\r\n"));

} // namespace

void TCertificado::AvisaExpiracao() const {
    const double dias = ValidoFim() - ParaTDateTime(QDateTime::currentDateTime());
    if (dias >= 30 || !MarcaAvisado(Serial()))
        return;
    AvisoCertificados(QStringLiteral("O certificado digital selecionado está a %1 dia(s) de expirar. Favor "
                                     "providenciar sua renovação!")
                          .arg(static_cast<int>(dias)),
                      30000);
}

QByteArray TCertificado::CalculaHash(const QByteArray& Data, TOrvSignHash Hash, bool Assina,
                                     const QString& SenhaPin) const {
    const TCryptoLib lib =
        CertConfig && CertConfig->Crypto() != cryAuto ? CertConfig->Crypto() : TCertFuncs::DefCrypto();
    const auto falha = [Assina](const QString& Mensagem) {
        return EOrvErro(
            QStringLiteral("Erro ao %1 via certificado digital.\r\n\r\n%2")
                .arg(Assina ? QStringLiteral("assinar documento XML") : QStringLiteral("calcular hash"),
                     Mensagem));
    };
    // Whatever fails below (the libraries' own errors included) reaches the
    // caller with the same words around its message.
    try {
        return lib == cryCAPI ? TCertFuncs::CalcHashCAPI(this, Data, Hash, Assina, SenhaPin)
                              : TCertFuncs::CalcHashCNG(this, Data, Hash, Assina, SenhaPin);
    } catch (const EOrvErro& erro) {
        throw falha(erro.Mensagem());
    } catch (const std::exception& erro) {
        throw falha(QString::fromLocal8Bit(erro.what()));
    }
}

QString TCertificado::CertificadoBase64() const {
    return TCertificados::CertToDERBase64(CertCtx());
}

QByteArray TCertificado::Canoniza(const QString& XML, const QString& Elementos) {
    const TCanonLib lib =
        CertConfig && CertConfig->Canon() != cnAuto ? CertConfig->Canon() : TCertFuncs::DefCanon();
    const QString log = CertConfig && CertConfig->Log() ? NomeLogCanonicalizacao() : QString();
    if (!log.isEmpty())
        SalvaLog(XML.toUtf8(), log + QStringLiteral("-in.txt"));
    const QByteArray canonico = lib == cnLibXML2 ? TCertFuncs::CanonLibXML2(XML, Elementos)
                                                 : TCertFuncs::CanonOrvanta(XML, Elementos);
    if (!log.isEmpty())
        SalvaLog(canonico, log + QStringLiteral("-out.txt"));
    return canonico;
}

QString TCertificado::AssinaXML(TOrvSignHash HashType, const QString& XML, const QString& Elementos,
                                const QString& URI, const QString& TagID, const QString& SenhaPin) const {
    AvisaExpiracao();
    // The breaks go before the digest: taken out afterwards they would
    // change what was signed.
    QString documento = RemoveCaracteres(XML, QuebrasETabs);
    const TMarcaAssinatura marca = LocalizaMarcaAssinatura(documento);
    documento.remove(marca.Posicao, marca.Tamanho);

    const QByteArray digest = CalculaHash(Canoniza(documento, Elementos), HashType, false, QString());
    const QString modelo = ModeloAssinatura(HashType, URI, TagID, QString::fromLatin1(digest));
    const QByteArray signedInfo = Canoniza(TrechoSignedInfo(modelo), QStringLiteral("SignedInfo"));
    const QByteArray valor = CalculaHash(signedInfo, HashType, true, SenhaPin);

    documento.insert(marca.Posicao,
                     CompletaAssinatura(modelo, QString::fromLatin1(valor), CertificadoBase64()));
    return documento;
}
