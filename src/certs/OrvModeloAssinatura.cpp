#include "certs/OrvModeloAssinatura.h"

#include "certs/OrvLeituraXML.h"
#include "platform/OrvExcecoes.h"

namespace {

const QString SignedInfoComNamespace =
    QStringLiteral("<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">");

} // namespace

TMarcaAssinatura LocalizaMarcaAssinatura(const QString& XML) {
    for (const QString& marca : {QStringLiteral("<Signature></Signature>"), QStringLiteral("<Signature/>")}) {
        const qsizetype posicao = XML.indexOf(marca);
        if (posicao >= 0)
            return {posicao, marca.size()};
    }
    throw EOrvErro(QStringLiteral("Tag de assinatura Signature não encontrada no XML!"));
}

QString ModeloAssinatura(TOrvSignHash Hash, const QString& URI, const QString& TagID, const QString& Digest) {
    QString modelo =
        QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">") + SignedInfoComNamespace +
        QStringLiteral("<CanonicalizationMethod "
                       "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                       "<SignatureMethod Algorithm=\"") +
        MetodoAssinatura(Hash) + QStringLiteral("\"/><Reference URI=\"") + EscapaAtributoXML(URI) +
        QStringLiteral("\"><Transforms>"
                       "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
                       "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                       "</Transforms><DigestMethod Algorithm=\"") +
        MetodoDigest(Hash) + QStringLiteral("\"/><DigestValue>") + Digest +
        QStringLiteral("</DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
                       "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
                       "</Signature>");
    // The Id goes right after the namespace of the opening tag.
    if (!TagID.isEmpty())
        modelo.insert(modelo.indexOf(QLatin1Char('>')),
                      QStringLiteral(" Id=\"") + EscapaAtributoXML(TagID) + QLatin1Char('"'));
    return modelo;
}

QString TrechoSignedInfo(const QString& Assinatura) {
    const qsizetype inicio = Assinatura.indexOf(QLatin1String("<SignedInfo"));
    if (inicio < 0)
        throw EOrvErro(QStringLiteral("Tag de assinatura SignedInfo não encontrada no XML!"));
    const QString final = QStringLiteral("</SignedInfo>");
    const qsizetype fim = Assinatura.indexOf(final, inicio);
    if (fim < 0)
        throw EOrvErro(QStringLiteral("Tag final de assinatura /SignedInfo não encontrada no XML!"));
    return Assinatura.mid(inicio, fim + final.size() - inicio);
}

QString CompletaAssinatura(QString Assinatura, const QString& Valor, const QString& Certificado) {
    Assinatura.replace(QLatin1String("<SignatureValue></SignatureValue>"),
                       QStringLiteral("<SignatureValue>") + Valor + QStringLiteral("</SignatureValue>"));
    Assinatura.replace(QLatin1String("<X509Certificate></X509Certificate>"),
                       QStringLiteral("<X509Certificate>") + Certificado +
                           QStringLiteral("</X509Certificate>"));
    Assinatura.replace(SignedInfoComNamespace, QStringLiteral("<SignedInfo>"));
    return Assinatura;
}

QString SignedInfoNoLugar(const QString& SignedInfo, const TContextoXML& Contexto) {
    QString lugar = QStringLiteral("<Lugar");
    for (const TAtributosXML* lista : {&Contexto.Declaracoes, &Contexto.AtributosXml}) {
        for (const TAtributoXML& atributo : *lista) {
            // SignedInfo declares its own default namespace.
            if (atributo.Nome != u"xmlns")
                lugar += QLatin1Char(' ') + atributo.Nome + QStringLiteral("=\"") +
                         EscapaValorXML(atributo.Valor) + QLatin1Char('"');
        }
    }
    return lugar + QLatin1Char('>') + SignedInfo + QStringLiteral("</Lugar>");
}
