#pragma once

// The text of an enveloped XML signature, built around the document the way
// the maker's systems have always written it. Every text here is UTF-8.
#include "certs/OrvLeituraXML.h"
#include "certs/OrvSignHash.h"

#include <QByteArray>
#include <QString>

// Where the empty signature element stands in a document, in bytes.
struct TMarcaAssinatura {
    qsizetype Posicao = 0;
    qsizetype Tamanho = 0;
};

// The first "<Signature></Signature>" or, without one, the first
// "<Signature/>"; raises EOrvErro "Tag de assinatura Signature não
// encontrada no XML!" when there is neither.
TMarcaAssinatura LocalizaMarcaAssinatura(QByteArrayView XML);

// The signature with its digest and empty value: TagID (when given) as the
// Id of the Signature element, URI (when given, with its "#") as the
// reference. Both are written as attribute values, escaped.
QByteArray ModeloAssinatura(TOrvSignHash Hash, const QString& URI, const QString& TagID,
                            QByteArrayView Digest);

// From "<SignedInfo" to the end of "</SignedInfo>"; raises EOrvErro when
// either end is missing.
QByteArrayView TrechoSignedInfo(QByteArrayView Assinatura);

// SignedInfo inside one element that carries what is in scope where the
// signature goes: canonicalised there, it comes out as Canonical XML 1.0 has
// it in place, with the declarations and xml:* attributes of its ancestors.
QByteArray SignedInfoNoLugar(QByteArrayView SignedInfo, const TContextoXML& Contexto);

// The signature value and the certificate put in; SignedInfo keeps its
// namespace through Signature's.
QByteArray CompletaAssinatura(QByteArray Assinatura, QByteArrayView Valor, QByteArrayView Certificado);
