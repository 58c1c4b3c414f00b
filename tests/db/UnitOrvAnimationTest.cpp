// The connecting animation against real databases: embedded, a server of the
// test's own, a port nobody listens on and a peer that never answers.
#include "db/UnitOrvAnimation.h"

#include "db/AnimationThread.h"
#include "db/ConexaoBanco.h"
#include "support/Dialogos.h"
#include "support/Portas.h"
#include "support/Sandbox.h"
#include "support/ServidorBruto.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/ServidorFirebird.h"
#include "ui/OrvDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <time.h>

using suporte::Sandbox;

namespace {

// Looks up the child QLabel named "Message" and returns its text, or an empty string when the
// dialog has no such label.
QString TextoMensagem(const QWidget* dialogo) {
    const auto* mensagem = dialogo->findChild<QLabel*>(QStringLiteral("Message"));
    return mensagem ? mensagem->text() : QString();
}

// What a connection attempt showed: the error text (empty when none came)
// and what ConectaComAnimacao answered.
struct Tentativa {
    bool Aberta = false;
    QString Erro;
    // Counts the boxes answered during the attempt. Erro keeps only the text of the last one.
    int Erros = 0;
};

// Registers a responder before calling ConectaComAnimacao, because the call blocks inside modal
// loops. The responder is called first for the animation window and then for the box shown over
// it. The result lives in a shared_ptr, so the lambda's copy and the returned value refer to the
// same Tentativa.
Tentativa Conecta(TConexaoBanco& conexao) {
    auto tentativa = std::make_shared<Tentativa>();
    std::function<void(QWidget*)> responde = [tentativa, &responde](QWidget* dialogo) {
        if (qobject_cast<TFormOrvAnimation*>(dialogo)) {
            // The animation itself is left alone. The responder re-registers itself so that the
            // modal that opens next is handled by this same function.
            suporte::RespondeModal(responde); // the error box comes over the animation
            return;
        }
        tentativa->Erro = TextoMensagem(dialogo);
        ++tentativa->Erros;
        // Pressing OK closes the error box, which lets ConectaComAnimacao return its answer.
        suporte::Clica(dialogo, QStringLiteral("OK"));
    };
    suporte::RespondeModal(responde);
    tentativa->Aberta = ConectaComAnimacao(conexao);
    return *tentativa;
}

// Returns the CPU time consumed by the calling thread, in seconds. For example, tv_sec 1 and
// tv_nsec 500000000 give 1.5.
double CpuDaLinha() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<double>(agora.tv_sec) + static_cast<double>(agora.tv_nsec) / 1e9;
}

// Every step must keep the counter in [0, 360) and place the magnifier within 0.75 of radius 8
// around (35, 30). At least 20 distinct positions must appear.
TEST(PosicaoLupa, CirculaComRaioOitoEmVoltaDoCentro) {
    QSet<QPair<int, int>> posicoes;
    int contador = 0;
    for (int passo = 0; passo < 180; ++passo) {
        contador = ProximoContador(contador);
        ASSERT_GE(contador, 0);
        ASSERT_LT(contador, 360);
        const QPoint p = PosicaoLupa(contador);
        EXPECT_NEAR(std::hypot(p.x() - 35, p.y() - 30), 8.0, 0.75) << contador;
        posicoes.insert({p.x(), p.y()});
    }
    // 180 steps of 2 make one whole count: the counter is back at its start.
    EXPECT_EQ(contador, 0);
    EXPECT_GE(posicoes.size(), 20);
    struct Caso {
        int contador;
        QPoint posicao;
    };
    // Counter 0 gives 35+8=43 and counter 25 gives 35-8=27, both at the centre's height. Counter
    // 50 returns to (43, 30), so one full turn takes 50 counts.
    for (const Caso& caso : {Caso{0, {43, 30}}, Caso{25, {27, 30}}, Caso{50, {43, 30}}}) {
        EXPECT_EQ(PosicaoLupa(caso.contador), caso.posicao) << caso.contador;
    }
    // The counter wraps to 0 from 358 and also from the odd value 359.
    EXPECT_EQ(ProximoContador(356), 358);
    EXPECT_EQ(ProximoContador(358), 0);
    EXPECT_EQ(ProximoContador(359), 0);
}

// With no Server parameter, the database is opened embedded from a file in a fresh sandbox folder.
// The attempt must show no box and must leave AutoReconnectLocal off even though
// SetAutoReconnect(true) was called.
TEST(ConectaComAnimacao, AbreBancoEmbutidoEDevolveAReconexaoHerdada) {
    const QString banco = Sandbox::NovaPasta(QStringLiteral("b")) + QStringLiteral("/EMPRESA.FDB");
    suporte::CriaBancoEmpresa(banco);
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Database"), banco);
    conexao.SetAutoReconnect(true);

    const Tentativa tentativa = Conecta(conexao);

    EXPECT_TRUE(tentativa.Aberta);
    EXPECT_EQ(tentativa.Erros, 0) << tentativa.Erro.toStdString();
    EXPECT_TRUE(conexao.Connected());
    EXPECT_FALSE(conexao.AutoReconnectLocal());
}

// The folder does not exist, so the attempt fails at once and exactly one box must appear. The
// expected text keeps two spaces before "(" and a blank line after the path.
TEST(ConectaComAnimacao, FalhaImediataMostraLocalEMensagemDoBanco) {
    const QString banco = Sandbox::Raiz() + QStringLiteral("/nao-existe/EMPRESA.FDB");
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Database"), banco);
    conexao.SetAutoReconnect(true);

    const Tentativa tentativa = Conecta(conexao);

    EXPECT_FALSE(tentativa.Aberta);
    EXPECT_EQ(tentativa.Erros, 1);
    // The box shows each CR LF as one line break.
    EXPECT_TRUE(tentativa.Erro.startsWith(
        QStringLiteral("Não foi possível estabelecer conexão com o banco de dados  (") + banco +
        QStringLiteral(").\n\n")))
        << tentativa.Erro.toStdString();
    // The database layer's own words follow.
    EXPECT_TRUE(tentativa.Erro.contains(QStringLiteral("Não foi possível conectar ao banco de dados")))
        << tentativa.Erro.toStdString();
    // A failed attempt leaves the connection closed and AutoReconnectLocal off as well.
    EXPECT_FALSE(conexao.Connected());
    EXPECT_FALSE(conexao.AutoReconnectLocal());
}

TEST(ConectaComAnimacao, ServidorDoTesteEPortaSemNinguem) {
    suporte::ServidorFirebird servidor;
    const QString banco = servidor.PastaDados() + QStringLiteral("/EMPRESA.FDB");
    suporte::CriaBancoEmpresa(banco);
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Server"), servidor.Servidor());
    conexao.Params().Define(QStringLiteral("Database"), banco);
    conexao.Params().Define(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    conexao.Params().Define(QStringLiteral("Password"), suporte::ServidorFirebird::Senha());
    // Opened straight, without a responder: one left waiting for an error box
    // that never came would take the next attempt's box.
    ASSERT_TRUE(ConectaComAnimacao(conexao));
    // Closing here makes the next attempt, with a different Server, start from a closed
    // connection.
    conexao.Close();

    const QString semNinguem = QStringLiteral("127.0.0.1/%1").arg(suporte::PortaLivre());
    conexao.Params().Define(QStringLiteral("Server"), semNinguem);
    const Tentativa recusada = Conecta(conexao);
    EXPECT_FALSE(recusada.Aberta);
    EXPECT_TRUE(
        recusada.Erro.contains(QStringLiteral(" (") + semNinguem + u':' + banco + QStringLiteral(").")))
        << recusada.Erro.toStdString();
}

// A peer that accepts and never answers: the window keeps moving and painting
// while the connection times out, and the interface thread mostly sleeps.
TEST(ConectaComAnimacao, ServidorMudoEsgotaOTempoComAJanelaViva) {
    suporte::ServidorBruto mudo(QByteArray(), true);
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Server"), QStringLiteral("127.0.0.1/%1").arg(mudo.Porta()));
    conexao.Params().Define(QStringLiteral("Database"), QStringLiteral("/dados/EMPRESA.FDB"));
    conexao.Params().Define(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    // A 3-second login timeout bounds how long the silent peer is waited on.
    conexao.Params().Define(QStringLiteral("LoginTimeout"), QStringLiteral("3"));

    QSet<QPair<int, int>> posicoes;
    QPoint antes;
    QPoint depois;
    // This starts true, so EXPECT_FALSE(fechou) also fails when the observer never reached eight
    // positions.
    bool fechou = true;
    // Every 20 ms this samples the magnifier while the animation is the active modal. At eight
    // distinct positions it saves a screenshot, moves the window by (40, 30) and asks it to close.
    QTimer observa;
    observa.setInterval(20);
    QObject::connect(&observa, &QTimer::timeout, [&] {
        // The cast yields null before the animation shows and while the error box is on top, so
        // those ticks do nothing.
        auto* janela = qobject_cast<TFormOrvAnimation*>(QApplication::activeModalWidget());
        if (!janela) {
            return;
        }
        const QPoint p = janela->ImgLupa->pos();
        posicoes.insert({p.x(), p.y()});
        if (posicoes.size() == 8) {
            janela->grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormOrvAnimation.png"));
            antes = janela->pos();
            janela->move(antes + QPoint(40, 30));
            depois = janela->pos();
            janela->close(); // no way out while the worker holds the connection
            fechou = !janela->isVisible();
        }
    });
    observa.start();

    QElapsedTimer relogio;
    relogio.start();
    // This is the baseline for the thread's CPU time. The responder takes its readings when the
    // error box arrives, so the figures cover the whole wait.
    const double cpuInicio = CpuDaLinha();
    double cpuNaEspera = 0;
    qint64 espera = 0;
    auto tentativa = std::make_shared<Tentativa>();
    // This follows the same two-step pattern as Conecta, but it captures by reference, records the
    // timings and does not count boxes.
    std::function<void(QWidget*)> responde = [&](QWidget* dialogo) {
        if (qobject_cast<TFormOrvAnimation*>(dialogo)) {
            suporte::RespondeModal(responde);
            return;
        }
        cpuNaEspera = CpuDaLinha() - cpuInicio;
        espera = relogio.elapsed();
        tentativa->Erro = TextoMensagem(dialogo);
        suporte::Clica(dialogo, QStringLiteral("OK"));
    };
    suporte::RespondeModal(responde);
    tentativa->Aberta = ConectaComAnimacao(conexao);

    EXPECT_FALSE(tentativa->Aberta);
    EXPECT_FALSE(tentativa->Erro.isEmpty());
    EXPECT_GE(posicoes.size(), 8);
    EXPECT_EQ(depois, antes + QPoint(40, 30));
    EXPECT_FALSE(fechou);
    // cpuNaEspera is in seconds and espera is in milliseconds, so seconds × 1e5 / ms gives a
    // percentage. For example, 0.03 s over 3000 ms gives 1.00%.
    std::printf("Esperou %lld ms pelo servidor mudo; a linha da interface usou %.1f ms de CPU (%.2f%% de um "
                "núcleo)\n",
                static_cast<long long>(espera), cpuNaEspera * 1000,
                espera > 0 ? cpuNaEspera * 1e5 / espera : 0.0);
}

// In disconnect mode the window has no close button, and only the database picture and the
// blinking disconnect picture are used. Polling every 20 ms for up to 10 s, the test waits for
// three visibility changes.
TEST(TFormOrvAnimation, ModosDesconexaoECarregamento) {
    TFormOrvAnimation desconecta(atDBDisconnect, QString());
    EXPECT_EQ(desconecta.windowTitle(), QStringLiteral("Fechando conexão com banco de dados..."));
    EXPECT_EQ(desconecta.LabelMsg->text(), QStringLiteral("Finalizando a comunicação com banco de dados..."));
    EXPECT_FALSE(desconecta.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    desconecta.show();
    EXPECT_TRUE(desconecta.ImgDB->isVisible());
    EXPECT_FALSE(desconecta.ImgLupa->isVisible());
    EXPECT_FALSE(desconecta.ImgFile->isVisible());
    int trocas = 0;
    bool visivel = desconecta.ImgDiscon->isVisible();
    QElapsedTimer relogio;
    relogio.start();
    while (trocas < 3 && relogio.elapsed() < 10000) {
        QTest::qWait(20);
        if (desconecta.ImgDiscon->isVisible() != visivel) {
            visivel = !visivel;
            ++trocas;
        }
    }
    EXPECT_EQ(trocas, 3);
    EXPECT_FALSE(desconecta.ImgDiscon->pixmap().isNull());

    // atCustom with an empty text falls back to the default message. A non-empty text replaces it,
    // as the check on the next lines shows.
    TFormOrvAnimation carrega(atCustom, QString());
    EXPECT_EQ(carrega.windowTitle(), QStringLiteral("Carregando informações..."));
    // The default label text keeps a literal CR LF.
    EXPECT_EQ(carrega.LabelMsg->text(), QStringLiteral("Carregando dados e \r\nconfigurações da empresa..."));
    EXPECT_EQ(TFormOrvAnimation(atCustom, QStringLiteral("Lendo")).LabelMsg->text(), QStringLiteral("Lendo"));
    carrega.show();
    EXPECT_TRUE(carrega.ImgFile->isVisible());
    EXPECT_TRUE(carrega.ImgLupa->isVisible());
    const QPoint inicio = carrega.ImgLupa->pos();
    // This waits up to 5000 ms for the magnifier to leave its starting position, which shows the
    // animation timer is running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return carrega.ImgLupa->pos() != inicio; }, 5000));
    for (const QLabel* figura : {carrega.ImgFile, carrega.ImgDB, carrega.ImgLupa}) {
        EXPECT_FALSE(figura->pixmap().isNull()) << figura->objectName().toStdString();
    }
}

} // namespace
