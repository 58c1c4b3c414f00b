#pragma once

// The two XML canonicalisers the settings choose between; both answer
// UTF-8.
#include "certs/OrvCertConfig.h"

#include <QByteArray>
#include <QString>

namespace TCertFuncs {

// The element Elemento, found from the document's first node, in the
// system's own canonical form (UTF-8).
QByteArray CanonOrvanta(const QString& XML, const QString& Elemento);
// Canonical XML 1.0 without comments of every element whose local name
// is Elementos, by the system's libxml2.
QByteArray CanonLibXML2(const QString& XML, const QString& Elementos);

} // namespace TCertFuncs
