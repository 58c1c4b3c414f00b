// The proxy settings: the window and its checks, the import of the desktop's
// proxy, the one-time offer, the sealed password, and the settings reaching a
// real tinyproxy through the HTTP client.
#include "net/OrvInternetProxy.h"

#include "net/OrvHTTPClient.h"
#include "net/OrvInternet.h"
#include "net/SenhaCifrada.h"
#include "platform/RegistryStore.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/ServidorHttp.h"
#include "support/Tinyproxy.h"
#include "ui/OrvNewCheckBox.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"
#include "util/OrvRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <thread>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;

namespace {

// The proxy key's path. Grava and the import test put a backslash before it for TOrvRegistry,
// while the RegistryStore reads use it as it is.
const QString Chave = QStringLiteral("Software\\Orvanta\\Proxy");
// Expected when the window opens with no server stored. Tests compare Perguntas::Textos against it
// word for word, so any change to the wording must be made here too.
const QString PerguntaImporta =
    QStringLiteral("Configuração de proxy não encontrada. Deseja importar as configurações do sistema?");
// Expected from OfereceConfiguracao when the desktop uses a proxy, in a dialog whose title the
// offer test expects to be "Proxy".
const QString PerguntaOferta =
    QStringLiteral("Você aparenta estar utilizando proxy na sua conexão de internet. Deseja configurar o "
                   "proxy agora?");
// As the message dialog shows them, each line break on its own.
const QString FaltaServidor =
    QStringLiteral("Servidor proxy não informado.\n\nConfirma continuar mesmo assim?");
const QString FaltaPorta =
    QStringLiteral("Porta do servidor proxy não informada.\n\nConfirma continuar mesmo assim?");
// Expected third when server, port and user are all missing and each earlier check was confirmed
// with OK.
const QString FaltaUsuario =
    QStringLiteral("Usuário para login no proxy não informado.\n\nConfirma continuar mesmo assim?");

// The desktop's proxy as the environment gives it (empty: none), read anew.
void ProxyDoSistema(const QByteArray& Http, const QByteArray& Https = {}) {
    // Clears every other proxy variable, so only http_proxy and https_proxy describe the desktop.
    // Otherwise a value left by an earlier case or by the outer environment would leak into this
    // one.
    for (const char* nome : {"HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
        qunsetenv(nome);
    // An empty value unsets the variable instead of setting it to nothing.
    for (const auto& [nome, valor] : {std::pair{"http_proxy", Http}, std::pair{"https_proxy", Https}}) {
        if (valor.isEmpty())
            qunsetenv(nome);
        else
            qputenv(nome, valor);
    }
    // Comes last so the library reads the environment again instead of keeping what it read for an
    // earlier case.
    TOrvHTTPLib::Reset();
}

// Mirrors the values under the proxy key. A default-built one has no Verificado, is disabled, has
// empty texts and port 0.
struct Configuracao {
    // Absent is not the same as false: when empty, Grava writes no Verificado value at all, and
    // one test checks that absence.
    std::optional<bool> Verificado;
    bool Habilitado = false;
    QString Servidor;
    int Porta = 0;
    QString Usuario;
    QString Senha;
};

// Replaces the proxy key by these values; without Verificado that value is left out.
void Grava(const Configuracao& C) {
    // The key is deleted first, so no value from a previous case survives into this one.
    TOrvRegistry registro;
    registro.DeleteKey(QLatin1Char('\\') + Chave);
    // An ASSERT here returns only from Grava. The calling test keeps running with whatever was
    // written.
    ASSERT_TRUE(registro.OpenKey(QLatin1Char('\\') + Chave, true));
    if (C.Verificado)
        registro.WriteBool(QStringLiteral("Verificado"), *C.Verificado);
    registro.WriteBool(QStringLiteral("Habilitado"), C.Habilitado);
    registro.WriteString(QStringLiteral("Servidor"), C.Servidor);
    registro.WriteInteger(QStringLiteral("Porta"), C.Porta);
    registro.WriteString(QStringLiteral("Usuário"), C.Usuario);
    // The password is stored only through CifraSenha, so the stored form is what TOrvProxy has to
    // unseal.
    registro.WriteString(QStringLiteral("Senha"), CifraSenha(C.Senha));
}

// Reads through RegistryStore rather than TOrvProxy, so tests see what was written, not what the
// object makes of it. The result is nullopt when the name is absent.
std::optional<plataforma::ValorRegistro> Valor(const QString& Nome) {
    return RegistryStore(RaizRegistro::CurrentUser).LeValor(Chave, Nome);
}

QString Texto(const QString& Nome) {
    const auto valor = Valor(Nome);
    // A missing value and a value that is not text both come back as an empty string.
    return valor ? valor->ComoTexto().value_or(QString()) : QString();
}

std::optional<quint32> Numero(const QString& Nome) {
    const auto valor = Valor(Nome);
    // Returns nullopt when the value is missing or not a DWORD. Tests compare the booleans against
    // 0u and 1u, so WriteBool is expected to store them as DWORDs.
    return valor ? valor->ComoDword() : std::nullopt;
}

// The raw bytes of the current user's store file, used for before-and-after comparisons and for
// searching for plain passwords. A missing or unreadable file gives empty bytes.
QByteArray ArquivoDoRegistro() {
    QFile arquivo(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

// Keeps the permission bits including setuid, setgid and sticky. A failed stat is recorded as a
// test failure, and the zeroed struct then yields 0.
mode_t Modo(const QString& Caminho) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(Caminho).constData(), &info), 0);
    return info.st_mode & 07777;
}

// Every question shown while it exists (the system's message dialogs and
// the toolkit's message box): notes its title and text and answers it with
// the next of the given buttons ("OK" or "Cancel"), "Cancel" once they run out.
class Perguntas : public QObject {
public:
    // Filters the events of every object in the application while it lives. The destructor removes
    // the filter, so each test or case needs its own Perguntas.
    explicit Perguntas(QStringList Respostas = {}) : FRespostas(std::move(Respostas)) {
        qApp->installEventFilter(this);
    }
    ~Perguntas() override { qApp->removeEventFilter(this); }

    // Kept in the order the questions were shown. Tests compare them as whole lists.
    QStringList Textos;
    QStringList Titulos;

protected:
    bool eventFilter(QObject* Objeto, QEvent* Evento) override {
        auto* caixa = qobject_cast<QMessageBox*>(Objeto);
        auto* janela = qobject_cast<QWidget*>(Objeto);
        // The system's dialog is recognised by the object name "MessageForm". Its text is read
        // from a child QLabel named "Message", which such a dialog must have.
        const bool mensagem = janela && janela->objectName() == QLatin1String("MessageForm");
        // Only Show events count, so each dialog is noted and answered once however many other
        // events reach it.
        if (Evento->type() != QEvent::Show || (!caixa && !mensagem))
            return false;
        Titulos << janela->windowTitle();
        Textos << (caixa ? caixa->text() : janela->findChild<QLabel*>(QStringLiteral("Message"))->text());
        // Answers are used up in order. With {"OK"} and two questions, the first gets OK and the
        // second Cancel.
        const QString resposta = FRespostas.isEmpty() ? QStringLiteral("Cancel") : FRespostas.takeFirst();
        QAbstractButton* botao =
            caixa ? caixa->button(resposta == QLatin1String("OK") ? QMessageBox::Ok : QMessageBox::Cancel)
                  : suporte::Botao(janela, resposta);
        EXPECT_TRUE(botao) << resposta.toStdString();
        if (botao)
            QMetaObject::invokeMethod(botao, &QAbstractButton::click, Qt::QueuedConnection);
        return false;
    }

private:
    QStringList FRespostas;
};

// Runs Acao on the proxy window once it is the modal window on screen and
// what its showing queued (the import question) has run: only from the
// window's own event loop, never from that of a question still closing.
void NaJanela(std::function<void(TFormProxy*)> Acao, int Nivel = QThread::currentThread()->loopLevel() + 1) {
    // Polls every 10 ms until the window is up. Nivel is the caller's loop level plus one, the
    // level of the window's modal loop. Called from a test body at level 0, the window runs at
    // level 1. While an import question's loop at level 2 is active, the check fails and the
    // action is re-armed.
    QTimer::singleShot(10, [Acao, Nivel] {
        auto* janela = qobject_cast<TFormProxy*>(QApplication::activeModalWidget());
        // Retrying goes through a new timer, so the wait does not grow the stack.
        if (!janela || !janela->isVisible() || QThread::currentThread()->loopLevel() != Nivel)
            return NaJanela(Acao, Nivel);
        // Lets events queued by showing the window run before Acao touches the fields.
        QCoreApplication::processEvents();
        Acao(janela);
    });
}

// Finds the window's controls by object name. A name that is not found leaves that pointer null.
struct Controles {
    TOrvNewCheckBox* Check;
    TOrvNewEdit* Servidor;
    TOrvNewNumEdit* Porta;
    TOrvNewEdit* Usuario;
    TOrvNewEdit* Senha;

    explicit Controles(const QWidget* J)
        : Check(J->findChild<TOrvNewCheckBox*>(QStringLiteral("CheckHabilitado"))),
          Servidor(J->findChild<TOrvNewEdit*>(QStringLiteral("EditServer"))),
          Porta(J->findChild<TOrvNewNumEdit*>(QStringLiteral("EditPorta"))),
          Usuario(J->findChild<TOrvNewEdit*>(QStringLiteral("EditUser"))),
          Senha(J->findChild<TOrvNewEdit*>(QStringLiteral("EditPass"))) {}

    // The four fields that follow the check box; the check box itself is not among them.
    std::vector<QWidget*> Campos() const { return {Servidor, Porta, Usuario, Senha}; }
};

// The caption the window shows before a control.
QString Legenda(const QWidget* Janela, const QWidget* Campo) {
    // A label counts only if its buddy is this control. The result is an empty string when no
    // label points to it.
    for (const QLabel* rotulo : Janela->findChildren<QLabel*>())
        if (rotulo->buddy() == Campo)
            return rotulo->text();
    return {};
}

} // namespace

// --- The window ----------------------------------------------------------------------

TEST(TFormProxy, PartesCamposQueOCheckLigaEScreen) {
    // Verificado is true and a server is present, so opening the window should ask nothing.
    Grava(
        {true, false, QStringLiteral("proxy.empresa"), 3128, QStringLiteral("joao"), QStringLiteral("pw 1")});
    // Snapshot of the store file, so closing by Escape or Cancel can be shown to leave it byte for
    // byte unchanged.
    const QByteArray antes = ArquivoDoRegistro();
    TOrvProxy proxy;
    Perguntas perguntas;
    // Queued before Configura, whose modal loop then runs it.
    NaJanela([](TFormProxy* janela) {
        const Controles c(janela);
        EXPECT_EQ(janela->windowTitle(), QStringLiteral("Configuração Proxy"));
        EXPECT_EQ(janela->findChild<QGroupBox*>()->title(), QStringLiteral(" Configuração Proxy "));
        EXPECT_EQ(c.Check->text(), QStringLiteral("Habilitar navegação de internet via proxy:"));
        EXPECT_EQ(Legenda(janela, c.Servidor), QStringLiteral("Servidor:"));
        EXPECT_EQ(Legenda(janela, c.Porta), QStringLiteral("Porta:"));
        EXPECT_EQ(Legenda(janela, c.Usuario), QStringLiteral("Usuário:"));
        EXPECT_EQ(Legenda(janela, c.Senha), QStringLiteral("Senha:"));
        EXPECT_EQ(suporte::Botao(janela, QStringLiteral("BtnOk"))->text(), QStringLiteral("O&k"));
        EXPECT_EQ(suporte::Botao(janela, QStringLiteral("BtnCancel"))->text(), QStringLiteral("Cancelar"));
        EXPECT_FALSE(c.Porta->ShowButton());

        EXPECT_FALSE(c.Check->isChecked());
        EXPECT_EQ(c.Servidor->text(), QStringLiteral("proxy.empresa"));
        EXPECT_EQ(c.Porta->text(), QStringLiteral("3128"));
        EXPECT_EQ(c.Usuario->text(), QStringLiteral("joao"));
        EXPECT_EQ(c.Senha->text(), QStringLiteral("pw 1"));
        EXPECT_EQ(c.Senha->echoMode(), QLineEdit::Password);
        // Goes unchecked, checked, unchecked by real clicks, so the window's own toggle handling
        // runs; all four fields must follow each state.
        for (const bool marcado : {false, true, false}) {
            if (marcado != c.Check->isChecked())
                c.Check->click();
            for (QWidget* campo : c.Campos())
                EXPECT_EQ(campo->isEnabled(), marcado) << campo->objectName().toStdString();
        }
        // Checked again so the saved screenshot shows the fields enabled.
        c.Check->click();
        EXPECT_TRUE(janela->grab().save(suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormProxy.png")));
        suporte::Tecla(janela, Qt::Key_Escape);
    });
    // Configura runs the window modally and reports false after Escape.
    EXPECT_FALSE(proxy.Configura());
    // A server was there, so nothing was asked; cancelled, nothing was written.
    EXPECT_TRUE(perguntas.Textos.isEmpty()) << perguntas.Textos.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(ArquivoDoRegistro(), antes);

    // The same object opens the window again. A changed check followed by Cancelar must still
    // leave the file untouched.
    NaJanela([](TFormProxy* janela) {
        Controles(janela).Check->click();
        suporte::Clica(janela, QStringLiteral("Cancelar"));
    });
    EXPECT_FALSE(proxy.Configura());
    EXPECT_EQ(ArquivoDoRegistro(), antes);
}

// The checks of O&k, each stopping with the focus on its field when answered
// Cancel; a disabled proxy is saved without them and keeps its last server.
TEST(TFormProxy, ConfirmacoesAoGravar) {
    // One case per O&k check. Perguntado lists the questions in order. An empty Foco means the
    // window is expected to save and close.
    struct Caso {
        const char* Nome;
        bool Marcado;
        std::optional<QString> Servidor; // typed into the field; nothing: left as stored
        int Porta;
        QString Usuario;
        QStringList Respostas;
        QStringList Perguntado;
        QString Foco; // the field left with the focus when not saved
        QString Gravado;
    };
    // Blanks around server and user are trimmed before saving: "  proxy.local " is stored as
    // "proxy.local". A question with no answer given gets Cancel, so each missing-field case stops
    // at its first check.
    const std::vector<Caso> casos = {
        {"tudo informado",
         true,
         QStringLiteral("  proxy.local "),
         3128,
         QStringLiteral(" ana "),
         {},
         {},
         {},
         QStringLiteral("proxy.local")},
        {"sem servidor",
         true,
         QStringLiteral("  "),
         3128,
         QStringLiteral("ana"),
         {},
         {FaltaServidor},
         QStringLiteral("EditServer"),
         {}},
        {"sem porta",
         true,
         QStringLiteral("h"),
         0,
         QStringLiteral("ana"),
         {},
         {FaltaPorta},
         QStringLiteral("EditPorta"),
         {}},
        {"sem usuário",
         true,
         QStringLiteral("h"),
         8080,
         QStringLiteral(" "),
         {},
         {FaltaUsuario},
         QStringLiteral("EditUser"),
         {}},
        {"nada informado e confirmado",
         true,
         QString(),
         0,
         QString(),
         {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")},
         {FaltaServidor, FaltaPorta, FaltaUsuario},
         {},
         QString()},
        {"desligado", false, std::nullopt, 0, QString(), {}, {}, {}, QStringLiteral("anterior")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Stores the opposite check state and Verificado false. That way setChecked always changes
        // the box, and a saved case shows up as Verificado turning to 1.
        Grava(
            {false, !caso.Marcado, QStringLiteral("anterior"), 1, QStringLiteral("u"), QStringLiteral("s")});
        TOrvProxy proxy;
        Perguntas perguntas(caso.Respostas);
        QString foco;
        NaJanela([&](TFormProxy* janela) {
            const Controles c(janela);
            c.Check->setChecked(caso.Marcado);
            if (caso.Servidor)
                c.Servidor->setText(*caso.Servidor);
            // Port 0 counts as not given.
            c.Porta->SetAsInteger(caso.Porta);
            c.Usuario->setText(caso.Usuario);
            suporte::Clica(janela, QStringLiteral("BtnOk"));
            // A window still visible after O&k means a question was cancelled. The focused field
            // is noted, then Cancel closes the window.
            if (janela->isVisible()) {
                foco = janela->focusWidget() ? janela->focusWidget()->objectName() : QString();
                suporte::Clica(janela, QStringLiteral("BtnCancel"));
            }
        });
        const bool salvo = proxy.Configura();
        EXPECT_EQ(perguntas.Textos, caso.Perguntado);
        // Saved exactly when no focus field is expected. The case with nothing given still saves
        // after three OKs.
        EXPECT_EQ(salvo, caso.Foco.isEmpty());
        EXPECT_EQ(foco, caso.Foco);
        if (!salvo) {
            // An unsaved window leaves the key as Grava wrote it: Verificado 0 and server
            // "anterior".
            EXPECT_EQ(Numero(QStringLiteral("Verificado")), 0u);
            EXPECT_EQ(Texto(QStringLiteral("Servidor")), QStringLiteral("anterior"));
            continue;
        }
        EXPECT_EQ(Numero(QStringLiteral("Verificado")), 1u);
        EXPECT_EQ(Numero(QStringLiteral("Habilitado")), caso.Marcado ? 1u : 0u);
        // In "desligado" the server field is never typed into, so the stored "anterior" stays even
        // though the proxy is saved disabled.
        EXPECT_EQ(Texto(QStringLiteral("Servidor")), caso.Gravado);
        EXPECT_EQ(Numero(QStringLiteral("Porta")), static_cast<quint32>(caso.Porta));
        EXPECT_EQ(Texto(QStringLiteral("Usuário")), caso.Usuario.trimmed());
        // The object reads back what the window wrote.
        EXPECT_EQ(proxy.Servidor(), caso.Gravado);
        EXPECT_EQ(proxy.Porta(), caso.Porta);
        // The password field was never typed into, so the "s" sealed by Grava passes back through
        // the window unchanged.
        EXPECT_EQ(proxy.Senha(), QStringLiteral("s"));
    }
}

// The http entry wins over https whatever their order. An empty http entry falls back to https. An
// entry without a colon gives an empty port. A bare host:port with no scheme name gives nothing at
// all.
TEST(ImportaProxy, EntradaHttpSenaoHttpsDivididaNoPrimeiroDoisPontos) {
    const struct {
        const char* Texto;
        const char* Servidor;
        const char* Porta;
    } casos[] = {
        {"http=host1:8080 https=host2:3128", "host1", "8080"},
        {"https=host2:3128 http=host1:8080", "host1", "8080"},
        {"https=host2:3128", "host2", "3128"},
        {"http= https=host2", "host2", ""},
        {"ftp=f:21 http=host1", "host1", ""},
        {"host1:8080", "", ""},
        {"", "", ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Texto);
        const TProxyImportado importado = ImportaProxy(QString::fromLatin1(caso.Texto));
        EXPECT_EQ(importado.Servidor, QString::fromLatin1(caso.Servidor));
        EXPECT_EQ(importado.Porta, QString::fromLatin1(caso.Porta));
    }
}

// A window without a server offers to import the desktop's proxy.
TEST(TFormProxy, ImportaOProxyDoSistema) {
    // The variables hold URLs with a scheme, and the window is expected to show only host and
    // port. The port field shows "0" when nothing was imported or the import was refused.
    const struct {
        const char* Nome;
        QByteArray Http;
        QByteArray Https;
        QString Resposta;
        QString Servidor;
        QString Porta;
    } casos[] = {
        {"um por protocolo", "http://host1:8080", "http://host2:3128", "OK", "host1", "8080"},
        {"só https", {}, "http://host2:3128", "OK", "host2", "3128"},
        {"nenhum", {}, {}, "OK", "", "0"},
        {"recusado", "http://host1:8080", {}, "Cancel", "", "0"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ProxyDoSistema(caso.Http, caso.Https);
        // With no key there is no server, which makes the window ask the import question. It asks
        // even when the desktop has no proxy.
        TOrvRegistry().DeleteKey(QLatin1Char('\\') + Chave);
        TOrvProxy proxy;
        Perguntas perguntas({caso.Resposta});
        NaJanela([&](TFormProxy* janela) {
            const Controles c(janela);
            EXPECT_EQ(c.Servidor->text(), caso.Servidor);
            EXPECT_EQ(c.Porta->text(), caso.Porta);
            suporte::Clica(janela, QStringLiteral("BtnCancel"));
        });
        EXPECT_FALSE(proxy.Configura());
        // Exactly one question in every case, whatever the answer.
        EXPECT_EQ(perguntas.Textos, QStringList{PerguntaImporta});
    }
}

// --- The offer -------------------------------------------------------------------------

TEST(TOrvProxy, OfertaUmaVezSoQuandoODesktopUsaProxy) {
    // The offer is asked only when the desktop has a proxy, Verificado is absent and the proxy is
    // not already enabled.
    const struct {
        const char* Nome;
        bool ProxyNoSistema;
        bool JaVerificado;
        bool Habilitado; // as stored, and so as read
        bool Perguntado;
    } casos[] = {
        {"nunca perguntado, proxy no sistema", true, false, false, true},
        {"nunca perguntado, sem proxy", false, false, false, false},
        {"já habilitado aqui", true, false, true, false},
        {"já verificado", true, true, false, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // Only http_proxy is set; https_proxy is unset.
        ProxyDoSistema(caso.ProxyNoSistema ? "http://proxy.empresa:3128" : QByteArray());
        Configuracao antes;
        if (caso.JaVerificado)
            antes.Verificado = true;
        antes.Habilitado = caso.Habilitado;
        Grava(antes);
        TOrvProxy proxy;
        Perguntas perguntas;
        // No answers were given, so an offer is declined with Cancel and Habilitado stays as
        // stored.
        proxy.OfereceConfiguracao();
        EXPECT_EQ(proxy.Habilitado(), caso.Habilitado);
        EXPECT_EQ(perguntas.Textos, caso.Perguntado ? QStringList{PerguntaOferta} : QStringList());
        EXPECT_EQ(perguntas.Titulos, caso.Perguntado ? QStringList{QStringLiteral("Proxy")} : QStringList());
        // Verificado is 1 after the first call in every case, even when nothing was asked. That is
        // what keeps the later calls silent.
        EXPECT_EQ(Numero(QStringLiteral("Verificado")), 1u);
        // Never again: not in this run, not in the next.
        proxy.OfereceConfiguracao();
        // A new object reads the stored flag, so the offer does not come back in a later run.
        TOrvProxy proxima;
        proxima.OfereceConfiguracao();
        EXPECT_EQ(proxy.Habilitado(), caso.Habilitado);
        EXPECT_EQ(proxima.Habilitado(), caso.Habilitado);
        EXPECT_EQ(perguntas.Textos.size(), caso.Perguntado ? 1 : 0);
    }
}

// Called off the GUI thread, the offer must neither show a question nor write Verificado. It only
// reports the stored Habilitado.
TEST(TOrvProxy, ForaDaThreadDaInterfaceSoRespondeOGravado) {
    ProxyDoSistema("http://proxy.empresa:3128");
    // No Verificado is written, so on the GUI thread the offer would be due.
    Grava({});
    TOrvProxy proxy;
    Perguntas perguntas;
    bool habilitado = true;
    // The thread is joined before habilitado is read, so its write is visible here.
    std::thread outra([&] {
        proxy.OfereceConfiguracao();
        habilitado = proxy.Habilitado();
    });
    outra.join();
    // Runs anything the thread posted to the GUI thread, so a queued question would reach
    // Perguntas before the checks.
    QCoreApplication::processEvents();
    EXPECT_FALSE(habilitado);
    EXPECT_TRUE(perguntas.Textos.isEmpty());
    EXPECT_FALSE(Valor(QStringLiteral("Verificado")));
}

// The offer accepted and an enabled proxy saved: the transfer that asked goes
// through it, with the user and password typed in the window. The desktop's
// own proxy is a closed port, so only the saved settings can carry it.
TEST(TOrvProxy, OfertaAceitaValeParaEstaTransferencia) {
    // Answers "ok" at "/" and records each request, so the Via header can be inspected.
    suporte::ServidorHttp servidor;
    servidor.Rotas().Get("/", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("ok", "text/plain");
    });
    // The proxy requires user "agente" and password "segredo", so the request passes only if the
    // window's values are sent.
    suporte::Tinyproxy tinyproxy(QStringLiteral("agente"), QStringLiteral("segredo"));
    // Port 1 on loopback is expected to refuse connections, so success can only come from the
    // saved settings.
    ProxyDoSistema("http://127.0.0.1:1");
    // A fresh global object, so no earlier state is held in memory.
    OrvProxy = std::make_unique<TOrvProxy>();
    // OK accepts the offer. Cancel declines the import question, so only the test fills the
    // fields.
    Perguntas perguntas({QStringLiteral("OK"), QStringLiteral("Cancel")});
    NaJanela([&](TFormProxy* janela) {
        const Controles c(janela);
        c.Check->click();
        c.Servidor->setText(QStringLiteral("127.0.0.1"));
        c.Porta->SetAsInteger(tinyproxy.Porta());
        c.Usuario->setText(QStringLiteral("agente"));
        c.Senha->setText(QStringLiteral("segredo"));
        // Clicked by caption rather than by BtnOk.
        suporte::Clica(janela, QStringLiteral("O&k"));
    });

    // The download job's new client, given the proxy.
    TOrvHTTPClient cliente;
    // By the time this returns, the offer, the import question and the window have all run, as the
    // check of both questions right after shows.
    AplicaProxy(cliente);

    EXPECT_EQ(perguntas.Textos, (QStringList{PerguntaOferta, PerguntaImporta}));
    QBuffer corpo;
    corpo.open(QIODevice::ReadWrite);
    EXPECT_EQ(cliente.Get(servidor.Url(QStringLiteral("/")), &corpo).StatusCode, 200);
    EXPECT_EQ(corpo.data(), QByteArray("ok"));
    ASSERT_FALSE(servidor.Pedidos().empty());
    // Tinyproxy's name in Via shows the request went through the proxy, not straight to the
    // server.
    EXPECT_NE(servidor.Pedidos().back().Cabecalho("Via").find(suporte::Tinyproxy::NomeVia),
              std::string::npos);
}

// --- The password ------------------------------------------------------------------------

TEST(TOrvProxy, SenhaGuardadaCifradaComChaveDoUsuario) {
    // Outer blanks, a symbol and non-ASCII letters, to show the password is neither trimmed nor
    // altered by encoding.
    const QString senha = QStringLiteral(" s3nh@ çá ");
    Grava({true, true, QStringLiteral("h"), 1, QStringLiteral("u"), QString()});
    TOrvProxy proxy;
    NaJanela([&](TFormProxy* janela) {
        Controles(janela).Senha->setText(senha);
        suporte::Clica(janela, QStringLiteral("BtnOk"));
    });
    ASSERT_TRUE(proxy.Configura());
    // Read back exactly as typed, blanks included.
    EXPECT_EQ(proxy.Senha(), senha);
    // A new object reads the password from the store, so sealing and unsealing round-trip through
    // the file.
    EXPECT_EQ(TOrvProxy().Senha(), senha);

    const QByteArray registro = ArquivoDoRegistro();
    // None of these plain forms may appear in the file: whole or trimmed UTF-8, an ASCII fragment,
    // or raw UTF-16 bytes.
    for (const QByteArray& forma :
         {senha.toUtf8(), senha.trimmed().toUtf8(), QByteArray("s3nh@"),
          QByteArray(reinterpret_cast<const char*>(senha.utf16()), senha.size() * 2)})
        EXPECT_FALSE(registro.contains(forma)) << forma.toStdString();
    // Both the store and the key file must be readable and writable by the owner only.
    EXPECT_EQ(Modo(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser)), 0600u);
    EXPECT_EQ(Modo(ArquivoChaveSenhas()), 0600u);
    EXPECT_EQ(QFileInfo(ArquivoChaveSenhas()).size(), 32);
}

// A stored value that is not what this user's key sealed reads as no
// password; the other settings are read all the same.
TEST(TOrvProxy, SenhaAlteradaOuSemChaveLidaComoNenhuma) {
    Grava({true, true, QStringLiteral("h"), 1, QStringLiteral("u"), QStringLiteral("segredo")});
    // The sealed text as stored, the starting point for each altered value.
    const QString selada = Texto(QStringLiteral("Senha"));
    ASSERT_EQ(TOrvProxy().Senha(), QStringLiteral("segredo"));
    QString umaLetraTrocada = selada;
    // Changes character 20: A becomes B, anything else becomes A, so the value always differs. The
    // sealed text must be longer than 20 characters.
    umaLetraTrocada[20] = umaLetraTrocada[20] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    const struct {
        const char* Nome;
        QString Valor;
        bool OutraChave;
    } casos[] = {
        {"uma letra trocada", umaLetraTrocada, false},
        {"cortada", selada.left(selada.size() - 4), false},
        {"texto puro", QStringLiteral("segredo"), false},
        {"outra chave", selada, true},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TOrvRegistry registro;
        // The key already exists from Grava, so it is opened without being created.
        ASSERT_TRUE(registro.OpenKey(Chave, false));
        registro.WriteString(QStringLiteral("Senha"), caso.Valor);
        if (caso.OutraChave) {
            // Removing the key file and sealing something new makes a fresh key, which did not
            // seal the stored value.
            ASSERT_TRUE(QFile::remove(ArquivoChaveSenhas()));
            CifraSenha(QStringLiteral("cria uma nova chave"));
        }
        const TOrvProxy proxy;
        // Each altered value must read as empty, never as the raw text. Server and user show the
        // rest of the key is still read.
        EXPECT_TRUE(proxy.Senha().isEmpty()) << proxy.Senha().toStdString();
        EXPECT_EQ(proxy.Servidor(), QStringLiteral("h"));
        EXPECT_EQ(proxy.Usuario(), QStringLiteral("u"));
    }
    // With no key file at all, the stored password also reads as empty.
    ASSERT_TRUE(QFile::remove(ArquivoChaveSenhas()));
    EXPECT_TRUE(TOrvProxy().Senha().isEmpty());
}

// A store that cannot be written: the window says why and stays open, so the
// settings never look saved when they are not.
TEST(TFormProxy, RegistroDanificadoMostraOErroEFicaAberta) {
    // The store file is overwritten with text that is not a store, so saving the settings is
    // expected to fail.
    const QString arquivo = RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile danificado(arquivo);
    ASSERT_TRUE(danificado.open(QIODevice::WriteOnly));
    danificado.write("isto não é um registro\n");
    danificado.close();
    TOrvProxy proxy;
    // Cancel declines the import question; OK dismisses the error message.
    Perguntas perguntas({QStringLiteral("Cancel"), QStringLiteral("OK")});
    bool aberta = false;
    NaJanela([&](TFormProxy* janela) {
        Controles(janela).Servidor->setText(QStringLiteral("proxy.empresa"));
        suporte::Clica(janela, QStringLiteral("BtnOk"));
        // Read right after the click: by then the error has been answered, and the window must
        // still be open.
        aberta = janela->isVisible();
        suporte::Clica(janela, QStringLiteral("BtnCancel"));
    });
    EXPECT_FALSE(proxy.Configura());
    EXPECT_TRUE(aberta);
    ASSERT_EQ(perguntas.Textos.size(), 2);
    EXPECT_EQ(perguntas.Textos[0], PerguntaImporta);
    EXPECT_TRUE(perguntas.Textos[1].contains(QStringLiteral("danificado")))
        << perguntas.Textos[1].toStdString();
    // The broken file is left exactly as it was, not replaced.
    EXPECT_EQ(ArquivoDoRegistro(), QByteArray("isto não é um registro\n"));
}
