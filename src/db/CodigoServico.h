#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

// The month's access code of the service path of the connection manager:
// six digits from 0 to 8 drawn from HMAC-SHA256 of the month ("AAAAMM")
// under the service key, so that support, who holds the key, can tell it
// over the phone and it stops working when the month ends. Without a key
// there is no code (empty text).
QString CodigoServico(QDate Dia, const QByteArray& Chave);

// The service key of this installation: the value "ChaveServico" under
// HKEY_CURRENT_USER "\Software\Orvanta\Config"; empty when none is set.
QByteArray ChaveServico();
