/*
 * Hashes the day and the company number under the key. An empty key or an invalid date gives an
 * empty token instead.
 */
#include "sistemas/TokenAcesso.h"

#include <QMessageAuthenticationCode>

QString TokenAcesso(QDate Dia, int Empresa, const QByteArray& Chave) {
    if (Chave.isEmpty() || !Dia.isValid()) {
        return QString();
    }
    // For company 12 the message is the date as eight digits followed by ":12".
    const QByteArray mensagem =
        Dia.toString(QStringLiteral("yyyyMMdd")).toLatin1() + ':' + QByteArray::number(Empresa);
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(mensagem, Chave, QCryptographicHash::Sha256).toHex());
}
