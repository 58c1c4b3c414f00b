#include "app/LogDebug.h"

#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

namespace {} // namespace

TEST(LinhaLog, TimeThenOptionalSystemThenText) {
    const QDateTime momento(QDate(2024, 5, 7), QTime(9, 3, 5));
    struct Caso {
        QString sigla;
        QString texto;
        QString linha;
    };
    const Caso casos[] = {
        {{},
         QStringLiteral("Verificando Conexões em Matriz"),
         QStringLiteral("07/05/24 09:03:05 Verificando Conexões em Matriz")},
        {QStringLiteral("KTR"), QStringLiteral("** Iniciando Verificação **"),
         QStringLiteral("07/05/24 09:03:05 [KTR] ** Iniciando Verificação **")},
        {QStringLiteral("KTR"), QString(), QStringLiteral("07/05/24 09:03:05 [KTR] ")},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(LinhaLog(momento, caso.sigla, caso.texto), caso.linha);
    }
    EXPECT_EQ(LinhaLog(QDateTime(QDate(2031, 12, 31), QTime(23, 59, 58)), {}, QStringLiteral("x")),
              QStringLiteral("31/12/31 23:59:58 x"));
}

TEST(ArquivoLogDe, ExtensionBecomesINF) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("/opt/orvanta/UPD.EXE"), QStringLiteral("/opt/orvanta/UPD.INF")},
        {QStringLiteral("/usr/bin/renovex"), QStringLiteral("/usr/bin/renovex.INF")},
        {QStringLiteral("/opt/versao.2/renovex"), QStringLiteral("/opt/versao.2/renovex.INF")},
        {QStringLiteral("/opt/x/pacote.tar.gz"), QStringLiteral("/opt/x/pacote.tar.INF")},
    };
    for (const auto& [programa, arquivo] : casos) {
        EXPECT_EQ(ArquivoLogDe(programa), arquivo) << programa.toStdString();
    }
}

TEST(ArquivoLogDoPrograma, BesideTheProgramOnlyWhereItsFolderCanBeWritten) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("programa"));
    const QString arquivoComum = pasta + QStringLiteral("/arquivo");
    QFile(arquivoComum).open(QIODevice::WriteOnly);
    const QString estado = suporte::Sandbox::NovaPasta(QStringLiteral("estado"));
    qputenv("XDG_STATE_HOME", estado.toLocal8Bit());
    const QString doUsuario = estado + QStringLiteral("/orvanta/log/");
    const std::pair<QString, QString> casos[] = {
        {pasta + QStringLiteral("/renovex"), pasta + QStringLiteral("/renovex.INF")},
        {pasta + QStringLiteral("/falta/renovex"), doUsuario + QStringLiteral("renovex.INF")},
        {arquivoComum + QStringLiteral("/UPD.EXE"), doUsuario + QStringLiteral("UPD.INF")},
    };
    for (const auto& [programa, arquivo] : casos) {
        EXPECT_EQ(ArquivoLogDoPrograma(programa), arquivo) << programa.toStdString();
    }
}

TEST(AcrescentaLinha, AppendsCrlfLinesCreatingTheFolder) {
    const QString arquivo =
        suporte::Sandbox::NovaPasta(QStringLiteral("log")) + QStringLiteral("/sub/pasta/UPD.INF");
    AcrescentaLinha(arquivo, QStringLiteral("primeira linha"));
    AcrescentaLinha(arquivo, QStringLiteral("Atualização concluída"));
    EXPECT_EQ(suporte::LeArquivo(arquivo),
              QStringLiteral("primeira linha\r\nAtualização concluída\r\n").toUtf8());
}

TEST(AcrescentaLinha, FileThatCannotBeCreatedIsReported) {
    // A folder that is a file: no user, root included, can create below it.
    const QString bloqueio = suporte::Sandbox::NovaPasta(QStringLiteral("log")) + QStringLiteral("/arquivo");
    QFile(bloqueio).open(QIODevice::WriteOnly);
    const QString arquivo = bloqueio + QStringLiteral("/UPD.INF");

    QString titulo;
    QString mensagem;
    suporte::LeEClicaNoModal(QStringLiteral("OK"), titulo, mensagem);
    AcrescentaLinha(arquivo, QStringLiteral("linha"));

    EXPECT_EQ(titulo, QStringLiteral("Erro"));
    EXPECT_EQ(mensagem, QStringLiteral("Erro ao criar ") + arquivo + QStringLiteral("!"));
    EXPECT_FALSE(QFile::exists(arquivo));
}
