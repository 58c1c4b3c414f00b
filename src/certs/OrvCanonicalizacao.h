#pragma once

// The two XML canonicalisers the settings choose between; both answer
// UTF-8.
#include "certs/OrvCertConfig.h"
#include "certs/OrvLeituraXML.h"

#include <QByteArray>
#include <QString>

namespace TCertFuncs {

// The first element named Elemento (prefix included), searched from the
// document element, in the system's own canonical form (UTF-8).
QByteArray CanonOrvanta(const QString& XML, const QString& Elemento);
// Canonical XML 1.0 without comments of every element whose local name
// is Elementos, by the system's libxml2.
QByteArray CanonLibXML2(const QString& XML, const QString& Elementos);

} // namespace TCertFuncs

// What a signature needs of its document (UTF-8) in one go: the element
// Pedido names in canonical form, by the system's own canonicaliser, with the
// context at Pedido.Lugar. Raises "Elemento %1 não encontrado pra
// canonicalização XML Orvanta." when the text does not parse or holds no such
// element.
TLeituraXML CanonizaOrvanta(QByteArrayView XML, const TPedidoLeitura& Pedido);
// The same by libxml2: Canonical XML 1.0 without comments of the element with
// the Id asked for or, without one, of every element with that local name;
// the context, and the checks of the reading, by the system's own reader.
TLeituraXML CanonizaLibXML2(QByteArrayView XML, const TPedidoLeitura& Pedido);
