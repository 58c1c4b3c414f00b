/*
 * Helpers around the test conversion program. Programa answers its bytes with a marker line
 * appended that carries one version's parameters. ConstroiPacote runs renovex-pacote to package
 * such a program. Execucoes reads back the runs logged to conversoes.log in an install folder.
 */
#include "support/SistemaConversor.h"

#include "sistemas/OrvTypes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace suporte {

QString Conversor() {
    return Sandbox::PastaBinarios() + QStringLiteral("/renovex-conversor-teste");
}

// For example, revisao 7, saida 0, espera 500 and estraga false append
// "\n#renovex-conversor:<sigla>:7:0:500:0\n" after the program's own bytes.
QByteArray Programa(const QString& sigla, int revisao, int saida, int espera, bool estraga) {
    return LeArquivo(Conversor()) + QStringLiteral("\n#renovex-conversor:%1:%2:%3:%4:%5\n")
                                        .arg(sigla)
                                        .arg(revisao)
                                        .arg(saida)
                                        .arg(espera)
                                        .arg(estraga ? 1 : 0)
                                        .toLatin1();
}

QString ConstroiPacote(const QString& sigla, const QString& executavel, const QString& pasta,
                       const QStringList& extras) {
    QProcess pacote;
    pacote.start(Sandbox::PastaBinarios() + QStringLiteral("/renovex-pacote"),
                 QStringList{"--sigla", sigla, "--executavel", executavel, "--saida", pasta} + extras);
    // EXPECT rather than ASSERT records the failure but still lets the function return the path.
    EXPECT_TRUE(pacote.waitForFinished(60000));
    EXPECT_EQ(pacote.exitCode(), 0) << pacote.readAllStandardError().toStdString();
    // The path comes from the system's package name, not from renovex-pacote's output.
    return pasta + QLatin1Char('/') + PacoteSistema(SistemaDaSigla(sigla));
}

QStringList Execucoes(const QString& pasta) {
    const QByteArray log = LeArquivo(pasta + QStringLiteral("/conversoes.log"));
    // SkipEmptyParts drops the empty entry after the final newline, so each element is one run.
    return QString::fromUtf8(log).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace suporte
