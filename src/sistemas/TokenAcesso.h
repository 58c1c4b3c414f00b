#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The day's access token of a company, which the maker's web server asks for
// before it hands out a package: HMAC-SHA256 of "AAAAMMDD:" + company number
// under the access key, in lower-case hexadecimal. Without a key there is no
// token (empty text), and the server then refuses the package. The updater
// and the server both compute it here, so they can never disagree.
QString TokenAcesso(QDate Dia, int Empresa, const QByteArray& Chave);
