// The enveloped XML signature of a certificate of the store.
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvCertConfig.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/OrvInterfaceCertificados.h"
#include "certs/OrvLeituraXML.h"
#include "certs/OrvLogCanonicalizacao.h"
#include "certs/OrvModeloAssinatura.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <cstring>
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

// The Id of the element the reference names; empty for the whole document.
// Other references ("#xpointer(...)", another document) would be resolved by
// a verifier in ways the digest does not follow.
QString IdDaReferencia(const QString& URI) {
    if (URI.isEmpty())
        return {};
    const QString id = URI.mid(1);
    const bool simples =
        URI.startsWith(QLatin1Char('#')) && !id.isEmpty() && std::none_of(id.begin(), id.end(), [](QChar c) {
            return c.isSpace() || c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('(') ||
                   c == QLatin1Char('#');
        });
    if (!simples)
        throw EOrvErro(QStringLiteral("Referência %1 não suportada: use \"#\" seguido do Id do elemento "
                                      "assinado, ou nenhuma para o documento inteiro.")
                           .arg(URI));
    return id;
}

// XML without its tabs and line breaks. Most documents come without any:
// the first is looked for with memchr, and a document without one is copied
// whole.
QByteArray SemQuebras(QByteArrayView XML) {
    if (XML.isEmpty())
        return {};
    qsizetype primeira = XML.size();
    for (const char quebra : {'\t', '\r', '\n'}) {
        if (const void* achada = std::memchr(XML.data(), quebra, static_cast<size_t>(primeira)))
            primeira = static_cast<const char*>(achada) - XML.data();
    }
    QByteArray documento(XML.size(), Qt::Uninitialized);
    std::memcpy(documento.data(), XML.data(), static_cast<size_t>(primeira));
    const auto fim = std::remove_copy_if(XML.begin() + primeira, XML.end(), documento.begin() + primeira,
                                         [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
    documento.truncate(fim - documento.begin());
    return documento;
}

// Now as TDateTime, worked out again once a second: the local time costs a
// look at the time zone's file, and a thousand documents are signed within a
// second or two.
TDateTime AgoraLocal() {
    thread_local qint64 segundo = -1;
    thread_local TDateTime agora = 0;
    const QDateTime instante = QDateTime::currentDateTimeUtc();
    if (instante.toSecsSinceEpoch() != segundo) {
        segundo = instante.toSecsSinceEpoch();
        agora = ParaTDateTime(instante.toLocalTime());
    }
    return agora;
}

bool MesmoNome(const QString& Nome, const QString& Elemento) {
    return Nome == Elemento || Nome.mid(Nome.indexOf(QLatin1Char(':')) + 1) == Elemento;
}

// The digest must be of what the reference names, and the signature must
// have a place among the elements.
void ConfereReferencia(const TLeituraXML& Referencia, const QString& Elementos, const QString& Id) {
    if (!Referencia.Contexto)
        throw EOrvErro(QStringLiteral("Tag de assinatura Signature não encontrada no XML!"));
    if (Id.isEmpty() && !MesmoNome(Referencia.Raiz, Elementos))
        throw EOrvErro(QStringLiteral("Sem referência (URI) a assinatura é do documento inteiro: o elemento "
                                      "assinado precisa ser a raiz do XML, %1, não %2.")
                           .arg(Referencia.Raiz, Elementos));
    if (!Id.isEmpty() && !MesmoNome(Referencia.Achado, Elementos))
        throw EOrvErro(
            QStringLiteral("O elemento com Id=\"%1\" é %2, não %3.").arg(Id, Referencia.Achado, Elementos));
}

} // namespace

void TCertificado::AvisaExpiracao() const {
    const double dias = ValidoFim() - AgoraLocal();
    if (dias >= 30 || !MarcaAvisado(Serial()))
        return;
    AvisoCertificados(QStringLiteral("O certificado digital selecionado está a %1 dia(s) de expirar. Favor "
                                     "providenciar sua renovação!")
                          .arg(static_cast<int>(dias)),
                      30000);
}

QByteArray TCertificado::CalculaHash(const TCertificado* Cert, const QByteArray& Data, TOrvSignHash Hash,
                                     bool Assina, const QString& SenhaPin) {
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
        return lib == cryCAPI ? TCertFuncs::CalcHashCAPI(Cert, Data, Hash, Assina, SenhaPin)
                              : TCertFuncs::CalcHashCNG(Cert, Data, Hash, Assina, SenhaPin);
    } catch (const EOrvErro& erro) {
        throw falha(erro.Mensagem());
    } catch (const std::exception& erro) {
        throw falha(QString::fromLocal8Bit(erro.what()));
    }
}

QString TCertificado::CertificadoBase64() const {
    return TCertificados::CertToDERBase64(CertCtx());
}

TLeituraXML TCertificado::Canoniza(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    const TCanonLib lib =
        CertConfig && CertConfig->Canon() != cnAuto ? CertConfig->Canon() : TCertFuncs::DefCanon();
    const QString log = CertConfig && CertConfig->Log() ? NomeLogCanonicalizacao() : QString();
    if (!log.isEmpty())
        SalvaLog(XML.toByteArray(), log + QStringLiteral("-in.txt"));
    TLeituraXML leitura = lib == cnLibXML2 ? CanonizaLibXML2(XML, Pedido) : CanonizaOrvanta(XML, Pedido);
    if (!log.isEmpty())
        SalvaLog(leitura.Canonico, log + QStringLiteral("-out.txt"));
    return leitura;
}

QString TCertificado::AssinaXML(TOrvSignHash HashType, const QString& XML, const QString& Elementos,
                                const QString& URI, const QString& TagID, const QString& SenhaPin) const {
    return QString::fromUtf8(AssinaXMLUtf8(HashType, XML.toUtf8(), Elementos, URI, TagID, SenhaPin));
}

QByteArray TCertificado::AssinaXMLUtf8(TOrvSignHash HashType, QByteArrayView XML, const QString& Elementos,
                                       const QString& URI, const QString& TagID,
                                       const QString& SenhaPin) const {
    AvisaExpiracao();
    return CompletaAssinaturaXML(PreparaAssinaturaXML(HashType, XML, Elementos, URI, TagID), SenhaPin);
}

TAssinaturaXML TCertificado::PreparaAssinaturaXML(TOrvSignHash HashType, QByteArrayView XML,
                                                  const QString& Elementos, const QString& URI,
                                                  const QString& TagID) {
    // The breaks go before the digest: taken out afterwards they would
    // change what was signed.
    TAssinaturaXML preparada{.Hash = HashType, .Documento = SemQuebras(XML)};
    const TMarcaAssinatura marca = LocalizaMarcaAssinatura(preparada.Documento);
    preparada.Documento.remove(marca.Posicao, marca.Tamanho);
    preparada.Posicao = marca.Posicao;

    const QString id = IdDaReferencia(URI);
    const TLeituraXML referencia = Canoniza(
        preparada.Documento, TPedidoLeitura{.Elemento = Elementos, .Id = id, .Lugar = marca.Posicao});
    ConfereReferencia(referencia, Elementos, id);
    const QByteArray digest = CalculaHash(nullptr, referencia.Canonico, HashType, false, QString());
    preparada.Modelo = ModeloAssinatura(HashType, URI, TagID, digest);
    // Canonicalised where it will stand, as every verifier canonicalises it.
    preparada.SignedInfo =
        Canoniza(SignedInfoNoLugar(TrechoSignedInfo(preparada.Modelo), *referencia.Contexto),
                 TPedidoLeitura{.Elemento = QStringLiteral("SignedInfo")})
            .Canonico;
    return preparada;
}

QByteArray TCertificado::CompletaAssinaturaXML(const TAssinaturaXML& Preparada,
                                               const QString& SenhaPin) const {
    const QByteArray valor = CalculaHash(this, Preparada.SignedInfo, Preparada.Hash, true, SenhaPin);
    QByteArray documento = Preparada.Documento;
    documento.insert(Preparada.Posicao,
                     CompletaAssinatura(Preparada.Modelo, valor, CertificadoBase64().toLatin1()));
    return documento;
}
