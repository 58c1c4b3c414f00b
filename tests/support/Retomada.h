#pragma once

#include <QByteArray>
#include <QString>

namespace suporte {

// What a client resuming a cut transfer relies on, asked of the server at
// Url, which sends Pacote, the file at Arquivo: validators that stay the same
// while the file does, the rest of the file from where it stopped, one range
// at most, and the whole file again once it has changed (Arquivo is
// rewritten for that).
void ConfereRetomada(const QString& Url, const QByteArray& Pacote, const QString& Arquivo);

} // namespace suporte
