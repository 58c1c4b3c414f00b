#include "support/Curl.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace suporte {

RespostaCurl BuscaComCurl(const QString& Url, const QStringList& Opcoes) {
    QProcess curl;
    curl.start(QStringLiteral("curl"), QStringList{"-q", "-s", "--noproxy", "*", "--path-as-is", "--max-time",
                                                   "30", "-w", "%{stderr}%{http_code} %{content_type}"} +
                                           Opcoes + QStringList{Url});
    EXPECT_TRUE(curl.waitForFinished(60000)) << Url.toStdString();
    const QStringList resultado = QString::fromUtf8(curl.readAllStandardError()).split(QLatin1Char(' '));
    return {curl.exitCode(), resultado.value(0).toInt(), resultado.mid(1).join(QLatin1Char(' ')),
            curl.readAllStandardOutput()};
}

} // namespace suporte
