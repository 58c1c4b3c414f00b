// The wizard started with "/DEBUG" (this test program's own command line).
#include "app/UnitAtualizaMain.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/ObservaModais.h"
#include "support/Sandbox.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

class JanelaDebug : public testing::Test {
protected:
    // Each test gets its own new program folder, so the log file the window writes in debug mode
    // starts out absent unless the test writes one there itself.
    void SetUp() override {
        ArquivoLog = suporte::Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/renovex.INF");
    }
    void Cria() {
        // Without a company connection the window offers to create one; these
        // runs decline.
        const auto pergunta = suporte::RespondeMensagens({QStringLiteral("No")});
        janela = std::make_unique<TFormRenovexMain>();
        EXPECT_EQ(pergunta->size(), 1);
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    }
    std::unique_ptr<TFormRenovexMain> janela;
};

// The times a line written between `inicio` and now may carry.
QStringList MomentosPossiveis(const QDateTime& inicio) {
    QStringList momentos;
    // Yields one candidate per second from the start to one second past now. For example, a start
    // at 10:30:05 read again at 10:30:06.4 gives 10:30:05, 10:30:06 and 10:30:07, so a line
    // stamped just as a second turns over still matches.
    for (QDateTime momento = inicio; momento <= QDateTime::currentDateTime().addSecs(1);
         momento = momento.addSecs(1)) {
        // This format is 17 characters long, which is why the lines are cut at 17 below.
        momentos << momento.toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
    }
    return momentos;
}

} // namespace

TEST_F(JanelaDebug, LogFileHoldsOnlyThisRunsLines) {
    {
        QFile antigo(ArquivoLog);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        // A line from an earlier run; the test expects it to be gone once the window has been
        // created.
        antigo.write("17/05/24 10:30:05 linha de outra execução\r\n");
    }
    // Drops the milliseconds so the first candidate is the whole second the run began in. For
    // example, 10:30:05.730 becomes 10:30:05.000.
    const QDateTime inicio = QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec());
    Cria();
    ASSERT_TRUE(janela->DebugMode());

    janela->Log(QStringLiteral("Verificando usuários conectados em Matriz"));
    janela->LogSistema(TOrvSistema::KTR, QStringLiteral("Pasta existe: /opt/orvanta/KTR"));

    // The old log was deleted when the window was created; the connection
    // start-up of the window logs the first two lines.
    const QList<QByteArray> linhas = suporte::LeArquivo(ArquivoLog).split('\n');
    // Splitting on '\n' leaves each line's '\r' in place, plus one empty piece after the last
    // CRLF.
    ASSERT_EQ(linhas.size(), 5); // four lines, each ended by CRLF
    EXPECT_EQ(linhas[4], QByteArray());
    const QStringList textos = {QStringLiteral(" Verificando Conexões em \r"),
                                QStringLiteral(" Conexões encontradas: 0\r"),
                                QStringLiteral(" Verificando usuários conectados em Matriz\r"),
                                QStringLiteral(" [KTR] Pasta existe: /opt/orvanta/KTR\r")};
    const QStringList momentos = MomentosPossiveis(inicio);
    QStringList lidas;
    for (qsizetype i = 0; i < textos.size(); ++i) {
        const QString linha = QString::fromUtf8(linhas[i]);
        EXPECT_TRUE(momentos.contains(linha.left(17))) << linha.toStdString();
        // What follows the stamp keeps its leading space and the trailing '\r' left by the split.
        EXPECT_EQ(linha.mid(17), textos[i]);
        lidas << linha.chopped(1);
    }
    // The text kept in memory holds the same lines without stamps' CRs, joined by a single '\r'.
    EXPECT_EQ(janela->DebugStr(), lidas.join(QLatin1Char('\r')));
}

TEST_F(JanelaDebug, LogFileThatCannotBeCreatedIsReportedAndTheLogGoesOn) {
    const QString bloqueio =
        suporte::Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/arquivo");
    // A plain file where a folder would be needed, so no path beneath it can be created.
    QFile(bloqueio).open(QIODevice::WriteOnly);
    Cria();
    // From here on the log cannot be written; the start-up's lines went to
    // the file before.
    ArquivoLog = bloqueio + QStringLiteral("/renovex.INF");
    // Skips everything logged so far; the +1 is the '\r' that joins the next line to it.
    const qsizetype inicio = janela->DebugStr().size() + 1; // and the line break before the next line

    QStringList erros;
    for (const QString& texto : {QStringLiteral("primeira"), QStringLiteral("segunda")}) {
        // A fresh answer is queued before each Log because each failed write is expected to show
        // its own error.
        suporte::RespondeModal([&erros](QWidget* dialogo) {
            erros << dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
            suporte::Clica(dialogo, QStringLiteral("OK"));
        });
        janela->Log(texto);
    }
    const QString mensagem = QStringLiteral("Erro ao criar ") + ArquivoLog + QStringLiteral("!");
    EXPECT_EQ(erros, QStringList({mensagem, mensagem}));
    // Both lines still reach the in-memory log even though neither reached the file.
    const QStringList linhas = janela->DebugStr().mid(inicio).split(QLatin1Char('\r'));
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_TRUE(linhas[0].endsWith(QStringLiteral(" primeira")));
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(" segunda")));
}

TEST_F(JanelaDebug, TitleBarCloseShowsTheRunsLog) {
    Cria();
    janela->Log(QStringLiteral("Verificando Conexões em Matriz"));
    janela->LogSistema(TOrvSistema::KTR, QStringLiteral("** Iniciando Verificação **"));
    janela->Log(QStringLiteral("Fim"));

    QString titulo;
    QStringList linhas;
    suporte::RespondeModal([&](QWidget* debug) {
        titulo = debug->windowTitle();
        // The debug window shows the lines broken by '\n', where the in-memory log uses '\r'.
        linhas = debug->findChild<QPlainTextEdit*>()->toPlainText().split(QLatin1Char('\n'));
        suporte::Clica(debug, QStringLiteral("Fechar Aplicativo"));
    });
    // A result of 0 means the run ended; the debug window was answered on the way.
    EXPECT_EQ(suporte::RodaNoLaco([this] { janela->close(); }), 0);
    EXPECT_EQ(titulo, QStringLiteral("Informação de Debug"));
    EXPECT_EQ(linhas, janela->DebugStr().split(QLatin1Char('\r')));
    EXPECT_EQ(linhas.size(), 5); // the connection start-up's two lines, then the three above
}

TEST_F(JanelaDebug, EscapeEndsWithoutTheDebugWindow) {
    Cria();
    janela->Log(QStringLiteral("Verificando Conexões em Matriz"));
    // Notes every modal window shown while it exists; none is expected here.
    const suporte::ObservaModais modais;
    EXPECT_EQ(suporte::RodaNoLaco([this] { QTest::keyClick(janela.get(), Qt::Key_Escape); }), 0);
    EXPECT_EQ(modais.Titulos(), QStringList());
}
