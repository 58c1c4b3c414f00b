#include "db/CodigoServico.h"

#include "util/OrvRegistry.h"

#include <QMessageAuthenticationCode>

namespace {

constexpr int Digitos = 6;
constexpr int Base = 9;
// The largest multiple of 9 that fits in a byte: bytes from it on are skipped,
// so that every digit is equally likely.
constexpr int LimiteSemVies = 256 / Base * Base;

} // namespace

QString CodigoServico(QDate Dia, const QByteArray& Chave) {
    if (Chave.isEmpty() || !Dia.isValid()) {
        return QString();
    }
    QString codigo;
    QByteArray bloco = Dia.toString(QStringLiteral("yyyyMM")).toLatin1();
    while (codigo.size() < Digitos) {
        // Each further block hashes the previous one, in the rare month whose
        // first block holds too few usable bytes.
        bloco = QMessageAuthenticationCode::hash(bloco, Chave, QCryptographicHash::Sha256);
        for (const char c : bloco) {
            const int valor = static_cast<unsigned char>(c);
            if (valor < LimiteSemVies && codigo.size() < Digitos) {
                codigo += QChar(u'0' + valor % Base);
            }
        }
    }
    return codigo;
}

QByteArray ChaveServico() {
    TOrvRegistry registro;
    if (!registro.OpenKeyReadOnly(QStringLiteral("\\Software\\Orvanta\\Config"))) {
        return QByteArray();
    }
    return registro.ReadString(QStringLiteral("ChaveServico"), QString()).toUtf8();
}
