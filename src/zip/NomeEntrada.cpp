/*
 * Turns a stored name into components with one split and one pass, and rejects the whole name at
 * the first sign that it could escape the destination.
 */
#include "zip/NomeEntrada.h"

#include <QRegularExpression>

namespace compactacao {

std::optional<QStringList> ComponentesSeguros(const QString& Nome) {
    static const QRegularExpression Separador(QStringLiteral("[/\\\\]"));
    // "C:x" counts as a drive because the colon is in second place. An empty name passes and
    // yields no components.
    const bool absoluto = Nome.startsWith(QLatin1Char('/')) || Nome.startsWith(QLatin1Char('\\')) ||
                          (Nome.size() >= 2 && Nome[1] == QLatin1Char(':'));
    if (absoluto || Nome.contains(QChar(0))) {
        return std::nullopt;
    }
    QStringList componentes;
    for (const QString& componente : Nome.split(Separador, Qt::SkipEmptyParts)) {
        if (componente == QLatin1String("..")) {
            return std::nullopt;
        }
        if (componente != QLatin1String(".")) {
            componentes.append(componente);
        }
    }
    return componentes;
}

} // namespace compactacao
