#include "ui/uTaskBarListProgress.h"

#include "support/BarramentoSessao.h"
#include "support/LacoEventos.h"
#include "ui/UnitFormMessageProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProgressBar>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantMap>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// What a dock shows of the program's entry, as the last signal left it.
struct TEntrada {
    double Progresso = 0;
    bool Visivel = false;
    bool Urgente = false;
    bool operator==(const TEntrada&) const = default;
};

void PrintTo(const TEntrada& entrada, std::ostream* saida) {
    *saida << "{progress " << entrada.Progresso << (entrada.Visivel ? ", visible" : ", hidden")
           << (entrada.Urgente ? ", urgent}" : "}");
}

const TEntrada SemProgresso{0, false, false};

// Listens on the bus as a dock does.
class Dock : public QObject {
    Q_OBJECT

public:
    int Sinais = 0;
    QString Aplicacao;
    TEntrada Entrada;

public slots:
    void Update(const QString& aplicacao, const QVariantMap& propriedades) {
        ++Sinais;
        Aplicacao = aplicacao;
        Entrada = {Valor(propriedades, "progress").toDouble(),
                   Valor(propriedades, "progress-visible").toBool(), Valor(propriedades, "urgent").toBool()};
    }

private:
    static QVariant Valor(const QVariantMap& propriedades, const char* nome) {
        const QVariant valor = propriedades.value(QString::fromLatin1(nome));
        EXPECT_TRUE(valor.isValid()) << "the signal carries no " << nome;
        return valor.canConvert<QDBusVariant>() ? valor.value<QDBusVariant>().variant() : valor;
    }
};

// Answers once the bus has handled everything the connection sent before.
void Barreira(const QDBusConnection& conexao) {
    const QDBusMessage resposta = conexao.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    EXPECT_EQ(resposta.type(), QDBusMessage::ReplyMessage) << resposta.errorMessage().toStdString();
}

// A private session bus, a dock listening on its own connection, and a shown
// window with a bar, as the program's windows carry one.
class LauncherEntry : public testing::Test {
protected:
    LauncherEntry()
        : FDock(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("dock"))) {
        Barra = new QProgressBar(&Janela);
        (new QVBoxLayout(&Janela))->addWidget(Barra);
    }

    ~LauncherEntry() override { QDBusConnection::disconnectFromBus(QStringLiteral("dock")); }

    void SetUp() override {
        // The program's own connection is made on its first use, here, after
        // the bus of the test exists.
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        ASSERT_TRUE(FDock.isConnected());
        ASSERT_TRUE(FDock.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                  QStringLiteral("Update"), &Visto, SLOT(Update(QString, QVariantMap))));
        Barreira(FDock);
        Janela.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Janela));
    }

    // Lets the queued updates and repaints run, then waits until the dock has
    // received every signal they sent: the program's connection and then the
    // dock's each get an answer from the bus, which comes after everything
    // the bus passed on before it.
    void Assenta() {
        for (int passo = 0; passo < 3; ++passo)
            suporte::RodaNoLaco([] {});
        Barreira(QDBusConnection::sessionBus());
        Barreira(FDock);
        suporte::RodaNoLaco([] {});
    }

    // The entry after a change to the bar and the updates that follow it.
    TEntrada Depois(const std::function<void()>& mudanca) {
        mudanca();
        Assenta();
        return Visto.Entrada;
    }

    suporte::BarramentoSessao FBarramento; // first: the dock connects to it
    QDBusConnection FDock;
    Dock Visto;
    QWidget Janela;
    QProgressBar* Barra;
};

TEST_F(LauncherEntry, EntryFollowsTheBar) {
    TTaskbarListProgress taskbar;
    taskbar.SetProgressBar(Barra);
    struct TCaso {
        const char* Nome;
        std::function<void(QProgressBar&)> Mudanca;
        TEntrada Esperada;
    };
    const TCaso casos[] = {
        {"at its minimum", [](QProgressBar& b) { b.setValue(0); }, SemProgresso},
        {"at a middle value", [](QProgressBar& b) { b.setValue(40); }, {0.4, true, false}},
        {"at its maximum (full, paused)", [](QProgressBar& b) { b.setValue(100); }, {1.0, true, false}},
        {"range widened alone", [](QProgressBar& b) { b.setMaximum(200); }, {0.25, true, false}},
        {"range moved alone", [](QProgressBar& b) { b.setRange(-50, 50); }, {1.0, true, false}},
        {"reset", [](QProgressBar& b) { b.reset(); }, SemProgresso},
        {"busy look", [](QProgressBar& b) { b.setRange(0, 0); }, {0, true, false}},
        {"error alone", [](QProgressBar& b) { SetProgressBarState(b, pbsError); }, {0.5, true, true}},
        {"error at its minimum",
         [](QProgressBar& b) {
             b.setValue(0);
             SetProgressBarState(b, pbsError);
         },
         {0, true, true}},
        {"paused at its minimum",
         [](QProgressBar& b) {
             b.setValue(0);
             SetProgressBarState(b, pbsPaused);
         },
         {0, true, false}},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Every case starts from a bar halfway in the normal state, which the
        // entry shows first; after the busy look and after an error, that
        // also shows the value coming back.
        EXPECT_EQ(Depois([this] {
                      Barra->setRange(0, 100);
                      Barra->setValue(50);
                      SetProgressBarState(*Barra, pbsNormal);
                  }),
                  (TEntrada{0.5, true, false}));
        EXPECT_EQ(Depois([&] { caso.Mudanca(*Barra); }), caso.Esperada);
    }
    EXPECT_EQ(Visto.Aplicacao, QStringLiteral("application://renovex.desktop"));
}

TEST_F(LauncherEntry, StateWrittenToTheComponentReachesTheBar) {
    TTaskbarListProgress taskbar;
    taskbar.SetProgressBar(Barra);
    Barra->setValue(60);
    EXPECT_EQ(Depois([&] { taskbar.SetState(pbsError); }), (TEntrada{0.6, true, true}));
    EXPECT_EQ(ProgressBarState(*Barra), pbsError);
    // Values of its own last only until the bar is read again.
    EXPECT_EQ(Depois([&] { taskbar.SetPosition(10); }), (TEntrada{0.6, true, true}));
    EXPECT_EQ(taskbar.Position(), 60);
}

TEST_F(LauncherEntry, LastComponentToGoClearsTheEntry) {
    auto primeiro = std::make_unique<TTaskbarListProgress>();
    auto segundo = std::make_unique<TTaskbarListProgress>();
    auto* outraBarra = new QProgressBar(&Janela);
    Janela.layout()->addWidget(outraBarra);
    primeiro->SetProgressBar(Barra);
    segundo->SetProgressBar(outraBarra);
    ASSERT_EQ(Depois([&] {
                  Barra->setValue(40);
                  outraBarra->setValue(40);
              }),
              (TEntrada{0.4, true, false}));

    const int sinais = Visto.Sinais;
    EXPECT_EQ(Depois([&] { segundo.reset(); }), (TEntrada{0.4, true, false}));
    EXPECT_EQ(Visto.Sinais, sinais) << "the entry changed while a component was left";
    EXPECT_EQ(Depois([&] { primeiro.reset(); }), SemProgresso);
}

TEST_F(LauncherEntry, ComponentOutlivesItsBar) {
    TTaskbarListProgress taskbar;
    taskbar.SetProgressBar(Barra);
    ASSERT_EQ(Depois([this] { Barra->setValue(40); }), (TEntrada{0.4, true, false}));
    delete Barra;
    EXPECT_EQ(taskbar.ProgressBar(), nullptr);
    // Now its own values are the ones shown, on the last range read.
    EXPECT_EQ(Depois([&] { taskbar.SetPosition(30); }), (TEntrada{0.3, true, false}));
    EXPECT_EQ(Depois([&] { taskbar.SetMax(60); }), (TEntrada{0.5, true, false}));
    EXPECT_EQ(Depois([&] { taskbar.SetMarquee(true); }), (TEntrada{0, true, false}));
    EXPECT_EQ(Depois([&] {
                  taskbar.SetMarquee(false);
                  taskbar.SetState(pbsError);
              }),
              (TEntrada{0.5, true, true}));
}

TEST_F(LauncherEntry, ProgressDialogShowsOnTheEntry) {
    auto form =
        CriaProgresso(QStringLiteral("Compactação"), QStringLiteral("Compactando arquivo..."), true, true);
    form->SetProgressCount(2500);
    EXPECT_EQ(Depois([&] {
                  form->DoProgress(1250);
                  form->ForceUpdate();
              }),
              (TEntrada{416.0 / 834.0, true, false}));
    EXPECT_EQ(Depois([&] { form.reset(); }), SemProgresso);
}

// Collects what the program writes about the bus to Qt's message log.
class MensagensDBus {
public:
    MensagensDBus() { FAnterior = qInstallMessageHandler(&Anota); }
    ~MensagensDBus() { qInstallMessageHandler(FAnterior); }
    static QStringList& Lista() {
        static QStringList lista;
        return lista;
    }

private:
    static void Anota(QtMsgType, const QMessageLogContext& contexto, const QString& texto) {
        if (QByteArray(contexto.category).startsWith("qt.dbus") || texto.contains(QStringLiteral("D-Bus")) ||
            texto.contains(QStringLiteral("DBus")))
            Lista() << texto;
    }
    QtMessageHandler FAnterior;
};

TEST(LauncherEntrySemBarramento, NothingHappensAndTheBarWorks) {
    MensagensDBus mensagens;
    {
        QWidget janela;
        auto* barra = new QProgressBar(&janela);
        janela.show();
        auto taskbar = std::make_unique<TTaskbarListProgress>();
        taskbar->SetProgressBar(barra);
        suporte::RodaNoLaco([&] {
            barra->setValue(40);
            SetProgressBarState(*barra, pbsError);
            taskbar->SetPosition(10);
        });
        EXPECT_EQ(barra->value(), 40);
        EXPECT_EQ(taskbar->Position(), 40);
        taskbar.reset();
        suporte::RodaNoLaco([] {});
    }
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected());
    EXPECT_TRUE(MensagensDBus::Lista().isEmpty()) << MensagensDBus::Lista().join(u'\n').toStdString();
}

} // namespace

#include "uTaskBarListProgressTest.moc"
