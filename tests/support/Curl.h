#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace suporte {

// What curl got for one request: its exit code, the HTTP status, the
// Content-Type and the body.
struct RespostaCurl {
    int erroCurl = -1;
    int status = 0;
    QString tipo;
    QByteArray corpo;
};

// One request by the curl program, without a proxy and with the path sent
// exactly as written (no "/../" resolved), given up after 30 s; Opcoes go
// before the address.
RespostaCurl BuscaComCurl(const QString& Url, const QStringList& Opcoes = {});

} // namespace suporte
