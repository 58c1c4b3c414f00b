#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// What a run of one of our command-line tools gave back: its exit code (-1
// when it did not end normally) and what it wrote.
struct Resultado {
    int codigo = -1;
    QString saida;
    QString erros;
};

// Runs Programa in Processo (set up by the caller: environment, folder) with
// Entrada on its standard input, and waits for it.
inline Resultado ExecutaFerramenta(QProcess& Processo, const QString& Programa, const QStringList& Argumentos,
                                   const QByteArray& Entrada) {
    Processo.start(Programa, Argumentos);
    Processo.write(Entrada);
    Processo.closeWriteChannel();
    EXPECT_TRUE(Processo.waitForFinished(60000)) << Argumentos.join(' ').toStdString();
    return {Processo.exitStatus() == QProcess::NormalExit ? Processo.exitCode() : -1,
            QString::fromUtf8(Processo.readAllStandardOutput()),
            QString::fromUtf8(Processo.readAllStandardError())};
}
