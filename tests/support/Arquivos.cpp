/*
 * Whole-file reading and writing for tests: a read that cannot open the file gives an empty array,
 * while a write that cannot finish fails the running test.
 */
#include "support/Arquivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace suporte {

QByteArray LeArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

void GravaArquivo(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile arquivo(caminho);
    // ASSERT_* in a void helper returns only from this function, so the calling test goes on after
    // the failure is recorded.
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly)) << caminho.toStdString();
    ASSERT_EQ(arquivo.write(conteudo), conteudo.size()) << caminho.toStdString();
}

} // namespace suporte
