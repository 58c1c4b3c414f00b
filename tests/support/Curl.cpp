/*
 * Runs the curl program for one request and gathers its result: headers go to a file in a new
 * sandbox folder, the status and content type come on standard error through -w, and the body
 * comes on standard output.
 */
#include "support/Curl.h"

#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace suporte {

QByteArray RespostaCurl::Cabecalho(const QByteArray& Nome) const {
    for (const QByteArray& linha : cabecalhos.split('\n')) {
        if (linha.toLower().startsWith(Nome.toLower() + ':')) {
            // Skips the name and colon, then trims the spaces and the carriage return that
            // splitting on newlines leaves behind.
            return linha.mid(Nome.size() + 1).trimmed();
        }
    }
    return {};
}

RespostaCurl BuscaComCurl(const QString& Url, const QStringList& Opcoes) {
    const QString arquivoCabecalhos =
        Sandbox::NovaPasta(QStringLiteral("curl")) + QStringLiteral("/cabecalhos");
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               QStringList{"-q", "-s", "--noproxy", "*", "--path-as-is", "--max-time", "30", "-D",
                           arquivoCabecalhos, "-w", "%{stderr}%{http_code} %{content_type}"} +
                   Opcoes + QStringList{Url});
    EXPECT_TRUE(curl.waitForFinished(60000)) << Url.toStdString();
    // The -w text is "status type", so the first word is the status and the rest, joined back, is
    // the type.
    const QStringList resultado = QString::fromUtf8(curl.readAllStandardError()).split(QLatin1Char(' '));
    return {curl.exitCode(), resultado.value(0).toInt(), resultado.mid(1).join(QLatin1Char(' ')),
            LeArquivo(arquivoCabecalhos), curl.readAllStandardOutput()};
}

} // namespace suporte
