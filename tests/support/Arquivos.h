#pragma once

#include <QByteArray>
#include <QString>

namespace suporte {

// The bytes of a file; a file that cannot be read gives nothing.
QByteArray LeArquivo(const QString& caminho);
// Writes a file whole, creating its folder; a failure fails the running test.
void GravaArquivo(const QString& caminho, const QByteArray& conteudo);

} // namespace suporte
