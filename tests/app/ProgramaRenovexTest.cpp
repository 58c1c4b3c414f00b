// The renovex program itself, started as a person starts it.
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Starts the program and asks it to end at once. The request is held back
// (SIGTERM blocked in the child) until the program is ready to handle it,
// which it is once its window exists: an exit status of 0 therefore says
// that the start-up went through and the end was clean.
int ExecutaEEncerra(const QString& programa, const QStringList& argumentos) {
    QProcess processo;
    processo.setProgram(programa);
    processo.setArguments(argumentos);
    processo.setProcessChannelMode(QProcess::ForwardedChannels);
    processo.setChildProcessModifier([] {
        sigset_t termino;
        sigemptyset(&termino);
        sigaddset(&termino, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &termino, nullptr);
    });
    processo.start();
    EXPECT_TRUE(processo.waitForStarted());
    processo.terminate();
    EXPECT_TRUE(processo.waitForFinished(-1));
    EXPECT_EQ(processo.exitStatus(), QProcess::NormalExit);
    return processo.exitCode();
}

} // namespace

TEST(ProgramaRenovex, HelpIsAnsweredWithoutADisplay) {
    // A platform that needs a display, and none: creating the application
    // object would end the program with an error.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.remove(QStringLiteral("DISPLAY"));
    ambiente.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess processo;
    processo.setProcessEnvironment(ambiente);
    processo.start(suporte::Sandbox::PastaBinarios() + QStringLiteral("/renovex"),
                   {QStringLiteral("--help")});
    ASSERT_TRUE(processo.waitForFinished(-1));
    EXPECT_EQ(processo.exitCode(), 0) << processo.readAllStandardError().toStdString();
    const QString ajuda = QString::fromUtf8(processo.readAllStandardOutput());
    EXPECT_TRUE(ajuda.startsWith(QStringLiteral("Uso: renovex [/DEBUG]\n"))) << ajuda.toStdString();
    EXPECT_TRUE(ajuda.contains(QStringLiteral("/DEBUG    registra cada passo"))) << ajuda.toStdString();
}

TEST(ProgramaRenovex, DebugSwitchStartsAFreshLogBesideTheProgram) {
    struct Caso {
        QStringList argumentos;
        bool logAntigoMantido;
    };
    const Caso casos[] = {
        {{QStringLiteral("/DEBUG")}, false},
        {{QStringLiteral("/debug=1")}, false},
        {{}, true},
        {{QStringLiteral("DEBUG")}, true},
    };
    const QByteArray antigo = "17/05/24 10:30:05 linha de outra execução\r\n";
    // A company database for every run: the connection start-up of each run
    // lists it.
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    for (const Caso& caso : casos) {
        const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("instalacao"));
        const QString programa = pasta + QStringLiteral("/renovex");
        ASSERT_TRUE(QFile::copy(suporte::Sandbox::PastaBinarios() + QStringLiteral("/renovex"), programa));
        QFile log(pasta + QStringLiteral("/renovex.INF"));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(antigo);
        log.close();
        const QString trabalho =
            QDir(qEnvironmentVariable("TMPDIR")).filePath(QStringLiteral("Atualiza.Orvanta"));
        ASSERT_TRUE(QDir().mkpath(trabalho + QStringLiteral("/KTR")));

        EXPECT_EQ(ExecutaEEncerra(programa, caso.argumentos), 0) << caso.argumentos.join(' ').toStdString();

        const QByteArray conteudo = suporte::LeArquivo(log.fileName());
        if (caso.logAntigoMantido) {
            EXPECT_EQ(conteudo, antigo) << caso.argumentos.join(' ').toStdString();
        } else {
            EXPECT_FALSE(conteudo.contains(antigo)) << caso.argumentos.join(' ').toStdString();
            EXPECT_TRUE(conteudo.endsWith(" Conexões encontradas: 1\r\n")) << conteudo.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(trabalho)) << "the work folder is deleted at the end";
    }
}
