/*
 * Runs the built renovex-servidor as a child process on port 0 and learns its URL from the first
 * line it prints on standard output. Its standard error goes to a temporary file. Encerra reads
 * that file back after ending the process, so the log is available whether startup worked or not.
 */
#include "support/ServidorRenovex.h"

#include "support/Sandbox.h"

#include <QRegularExpression>
#include <stdexcept>

namespace suporte {

namespace {
// Only a safety net for a server that hangs: it starts and stops in moments.
constexpr int EsperaMaxima = 60000;
} // namespace

ServidorRenovex::ServidorRenovex(const QStringList& argumentos, const QString& programa) {
    if (!FLog.open()) {
        throw std::runtime_error("no file for renovex-servidor's log");
    }
    FProcesso.setStandardErrorFile(FLog.fileName());
    FProcesso.start(programa, argumentos + QStringList{"--porta", "0"});
    // Loops until a whole line is buffered. waitForReadyRead returns false on timeout or when the
    // process ends, which also ends the wait.
    while (!FProcesso.canReadLine() && FProcesso.waitForReadyRead(EsperaMaxima)) {
    }
    const QString linha = QString::fromUtf8(FProcesso.readLine()).trimmed();
    const QRegularExpressionMatch endereco =
        QRegularExpression(QStringLiteral("^Servindo em (https?://127\\.0\\.0\\.1:[1-9][0-9]*)$"))
            .match(linha);
    if (!endereco.hasMatch()) {
        // A constructor that throws never runs the destructor, so the process is ended here and
        // its log goes into the message.
        const QString saida = linha + QLatin1Char('\n') + Encerra().log;
        throw std::runtime_error("renovex-servidor did not start: " + saida.toStdString());
    }
    FUrl = endereco.captured(1);
}

EncerramentoServidor ServidorRenovex::Encerra() {
    if (FProcesso.state() != QProcess::NotRunning) {
        // SIGTERM first; SIGKILL only if the process has not ended within EsperaMaxima.
        FProcesso.terminate();
        if (!FProcesso.waitForFinished(EsperaMaxima)) {
            FProcesso.kill();
            FProcesso.waitForFinished(EsperaMaxima);
        }
    }
    FLog.seek(0);
    // A crash or a kill gives -1. A second Encerra, such as the destructor's, finds the process
    // stopped and reads the log again.
    return {FProcesso.exitStatus() == QProcess::NormalExit ? FProcesso.exitCode() : -1,
            QString::fromUtf8(FLog.readAll())};
}

QString ServidorRenovex::Programa() {
    return Sandbox::PastaBinarios() + QStringLiteral("/renovex-servidor");
}

} // namespace suporte
