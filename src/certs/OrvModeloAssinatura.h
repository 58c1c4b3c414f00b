#pragma once

// The text of an enveloped XML signature, built around the document the way
// the maker's systems have always written it.
#include "certs/OrvLeituraXML.h"
#include "certs/OrvSignHash.h"

#include <QString>

// Where the empty signature element stands in a document.
struct TMarcaAssinatura {
    qsizetype Posicao = 0;
    qsizetype Tamanho = 0;
};

// The first "<Signature></Signature>" or, without one, the first
// "<Signature/>"; raises EOrvErro "Tag de assinatura Signature não
// encontrada no XML!" when there is neither.
TMarcaAssinatura LocalizaMarcaAssinatura(const QString& XML);

// The signature with its digest and empty value: TagID (when given) as the
// Id of the Signature element, URI (when given, with its "#") as the
// reference. Both are written as attribute values, escaped.
QString ModeloAssinatura(TOrvSignHash Hash, const QString& URI, const QString& TagID, const QString& Digest);

// From "<SignedInfo" to the end of "</SignedInfo>"; raises EOrvErro when
// either end is missing.
QString TrechoSignedInfo(const QString& Assinatura);

// SignedInfo inside one element that carries what is in scope where the
// signature goes: canonicalised there, it comes out as Canonical XML 1.0 has
// it in place, with the declarations and xml:* attributes of its ancestors.
QString SignedInfoNoLugar(const QString& SignedInfo, const TContextoXML& Contexto);

// The signature value and the certificate put in; SignedInfo keeps its
// namespace through Signature's.
QString CompletaAssinatura(QString Assinatura, const QString& Valor, const QString& Certificado);
