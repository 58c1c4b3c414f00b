/*
 * Builds and finishes an enveloped signature by byte operations alone, with no parsing: find the
 * empty Signature marker, write a template whose SignedInfo declares its own xmldsig namespace,
 * cut SignedInfo out, wrap it with the namespaces in scope for canonicalising, and finally fill in
 * value and certificate while dropping SignedInfo's repeated declaration. Each search takes the
 * first literal occurrence, so attribute order and spacing must match the texts written here
 * exactly.
 */
#include "certs/OrvModeloAssinatura.h"

#include "certs/OrvLeituraXML.h"
#include "platform/OrvExcecoes.h"

namespace {

// CompletaAssinatura removes exactly this text, so the template and that replacement depend on it
// byte for byte.
constexpr QByteArrayView SignedInfoComNamespace = "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">";

} // namespace

TMarcaAssinatura LocalizaMarcaAssinatura(QByteArrayView XML) {
    // The paired form is searched in the whole document first: with "<Signature/>" at byte 10 and
    // "<Signature></Signature>" at byte 50 the result is 50.
    for (const QByteArrayView marca :
         {QByteArrayView("<Signature></Signature>"), QByteArrayView("<Signature/>")}) {
        const qsizetype posicao = XML.indexOf(marca);
        if (posicao >= 0)
            return {posicao, marca.size()};
    }
    throw EOrvErro(QStringLiteral("Tag de assinatura Signature não encontrada no XML!"));
}

QByteArray ModeloAssinatura(TOrvSignHash Hash, const QString& URI, const QString& TagID,
                            QByteArrayView Digest) {
    // URI and TagID are escaped, the digest goes in as given; the first '>' of the result ends the
    // Signature opening tag, which is where the Id is inserted below.
    QByteArray modelo =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" + SignedInfoComNamespace.toByteArray() +
        "<CanonicalizationMethod "
        "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"" +
        MetodoAssinatura(Hash).toUtf8() + "\"/><Reference URI=\"" + EscapaAtributoXML(URI).toUtf8() +
        "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "</Transforms><DigestMethod Algorithm=\"" +
        MetodoDigest(Hash).toUtf8() + "\"/><DigestValue>" + Digest.toByteArray() +
        "</DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
        "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo>"
        "</Signature>";
    // The Id goes right after the namespace of the opening tag.
    if (!TagID.isEmpty())
        modelo.insert(modelo.indexOf('>'), " Id=\"" + EscapaAtributoXML(TagID).toUtf8() + '"');
    return modelo;
}

QByteArrayView TrechoSignedInfo(QByteArrayView Assinatura) {
    const qsizetype inicio = Assinatura.indexOf("<SignedInfo");
    if (inicio < 0)
        throw EOrvErro(QStringLiteral("Tag de assinatura SignedInfo não encontrada no XML!"));
    constexpr QByteArrayView final = "</SignedInfo>";
    // The end is searched from the start tag on, so a "</SignedInfo>" before it is ignored.
    const qsizetype fim = Assinatura.indexOf(final, inicio);
    if (fim < 0)
        throw EOrvErro(QStringLiteral("Tag final de assinatura /SignedInfo não encontrada no XML!"));
    // With inicio 60 and fim 400 the length is 400 + 13 - 60 = 353, ending on the last '>' of the
    // end tag.
    return Assinatura.sliced(inicio, fim + final.size() - inicio);
}

QByteArray CompletaAssinatura(QByteArray Assinatura, QByteArrayView Valor, QByteArrayView Certificado) {
    // replace changes every occurrence; the template holds each empty element once.
    Assinatura.replace("<SignatureValue></SignatureValue>",
                       "<SignatureValue>" + Valor.toByteArray() + "</SignatureValue>");
    Assinatura.replace("<X509Certificate></X509Certificate>",
                       "<X509Certificate>" + Certificado.toByteArray() + "</X509Certificate>");
    Assinatura.replace(SignedInfoComNamespace, "<SignedInfo>");
    return Assinatura;
}

// Declarations are written before the xml:* attributes, each list in its own order, with values
// escaped; xmlns="a" and xmlns:n="b" give <Lugar xmlns:n="b">.
QByteArray SignedInfoNoLugar(QByteArrayView SignedInfo, const TContextoXML& Contexto) {
    QByteArray lugar = "<Lugar";
    for (const TAtributosXML* lista : {&Contexto.Declaracoes, &Contexto.AtributosXml}) {
        for (const TAtributoXML& atributo : *lista) {
            // SignedInfo declares its own default namespace.
            if (atributo.Nome != u"xmlns")
                lugar += ' ' + atributo.Nome.toUtf8() + "=\"" + EscapaValorXML(atributo.Valor).toUtf8() + '"';
        }
    }
    return lugar + '>' + SignedInfo.toByteArray() + "</Lugar>";
}
