#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace suporte {

// What curl got for one request: its exit code, the HTTP status, the
// Content-Type, the header block of the (last) answer and the body.
struct RespostaCurl {
    int erroCurl = -1;
    int status = 0;
    QString tipo;
    QByteArray cabecalhos;
    QByteArray corpo;

    // The value of the first header of that name (any case); empty without one.
    QByteArray Cabecalho(const QByteArray& Nome) const;
};

// One request by the curl program, without a proxy and with the path sent
// exactly as written (no "/../" resolved), given up after 30 s; Opcoes go
// before the address.
RespostaCurl BuscaComCurl(const QString& Url, const QStringList& Opcoes = {});

} // namespace suporte
