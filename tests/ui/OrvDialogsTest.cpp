/*
 * Drives the message, password and wait dialogs through the suporte helpers: RespondeModal sets up
 * what to do with the next modal dialog, the test then makes the blocking call, and the helpers
 * here record what was shown and what the call returned. The cases check titles, button captions,
 * names, order and results, focus, Escape and default buttons, the countdown, ampersands,
 * centring, the localised toolkit captions and fonts, PedeSenha's trimming, copy block and layout,
 * and the stack of wait windows.
 */
#include "ui/OrvDialogs.h"

#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "ui/OrvJanelas.h"
#include "ui/UnitInfoDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using suporte::Botao;
using suporte::Clica;
using suporte::RespondeModal;
using suporte::Tecla;

void SalvaTela(QWidget* janela, const QString& nome) {
    // Screens go to the sandbox's screen folder as PNG files named after the case, and a failed
    // save reports the path.
    const QString arquivo = suporte::Sandbox::PastaTelas() + QLatin1Char('/') + nome + QStringLiteral(".png");
    EXPECT_TRUE(janela->grab().save(arquivo)) << arquivo.toStdString();
}

// The buttons of a dialog as they stand, left to right.
QList<QPushButton*> BotoesDaEsquerda(const QWidget* dialogo) {
    QList<QPushButton*> botoes = dialogo->findChildren<QPushButton*>();
    std::sort(botoes.begin(), botoes.end(), [](const QPushButton* a, const QPushButton* b) {
        // Sorted by global x, so the order is what the person sees rather than the order the
        // widgets were created in.
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return botoes;
}

QStringList Legendas(const QWidget* dialogo) {
    QStringList legendas;
    for (const QPushButton* botao : BotoesDaEsquerda(dialogo))
        legendas << botao->text();
    return legendas;
}

QStringList Nomes(const QWidget* dialogo) {
    QStringList nomes;
    for (const QPushButton* botao : BotoesDaEsquerda(dialogo))
        nomes << botao->objectName();
    return nomes;
}

QString TextoMostrado(const QWidget* dialogo) {
    // Only a label named "Message" counts; a dialog without one gives an empty text.
    const auto* mensagem = dialogo->findChild<QLabel*>(QStringLiteral("Message"));
    return mensagem ? mensagem->text() : QString();
}

// What a person saw in a message dialog and what the call gave back.
struct TVisto {
    QString Titulo;
    QString Texto;
    QStringList Legendas;
    // objectName of the widget holding the focus when the dialog came up, empty if none.
    QString Foco;
    // True when the answer did not close the dialog and Responde had to.
    bool FicouAberto = false;
    // -1 until the call returns.
    int Resultado = -1;
};

// Shows a message dialog through `chamada` and answers it with `acao`. A
// dialog that the answer left open is noted and then closed.
TVisto Responde(const std::function<int()>& chamada, const std::function<void(QWidget*)>& acao,
                const QString& tela = QString()) {
    TVisto visto;
    // The handler must be set up before chamada, which only returns once the dialog has been
    // answered.
    RespondeModal([&](QWidget* dialogo) {
        visto.Titulo = dialogo->windowTitle();
        visto.Texto = TextoMostrado(dialogo);
        visto.Legendas = Legendas(dialogo);
        visto.Foco = dialogo->focusWidget() ? dialogo->focusWidget()->objectName() : QString();
        // Screens are saved before the answer, while the dialog still looks as it came up.
        if (!tela.isEmpty())
            SalvaTela(dialogo, tela);
        acao(dialogo);
        if (dialogo->isVisible()) {
            visto.FicouAberto = true;
            // Closing it here lets chamada return.
            dialogo->close();
        }
    });
    visto.Resultado = chamada();
    return visto;
}

std::function<int()> Confirmacao(const TMsgDlgButtons& botoes,
                                 const QString& texto = QStringLiteral("Continuar?")) {
    // Copies the buttons and text into the lambda so it outlives the arguments.
    return [botoes, texto] { return MensagemDlg(texto, mtConfirmation, botoes); };
}

std::function<void(QWidget*)> Pressiona(Qt::Key tecla) {
    return [tecla](QWidget* dialogo) { Tecla(dialogo, tecla); };
}

std::function<void(QWidget*)> Clique(const QString& botao) {
    return [botao](QWidget* dialogo) { Clica(dialogo, botao); };
}

struct TBotaoEsperado {
    int Tipo;
    // objectName of the button, used to find and click it.
    QString Nome;
    QString Legenda;
    // What the call returns when this button is pressed; mrNone for help, which answers nothing.
    int Resultado;
};

const std::vector<TBotaoEsperado>& BotoesEsperados() {
    // Listed in the kind order the dialog lays its buttons out in, left to right.
    static const std::vector<TBotaoEsperado> botoes{
        {mbYes, "Yes", "&Sim", mrYes},
        {mbNo, "No", "&Não", mrNo},
        {mbOK, "OK", "Ok", mrOk},
        {mbCancel, "Cancel", "Cancelar", mrCancel},
        {mbAbort, "Abort", "A&bortar", mrAbort},
        {mbRetry, "Retry", "Tenta&r", mrRetry},
        {mbIgnore, "Ignore", "&Ignorar", mrIgnore},
        {mbAll, "All", "&Todos", mrAll},
        {mbNoToAll, "NoToAll", "Não para todos", mrNoToAll},
        {mbYesToAll, "YesToAll", "Sim para todos", mrYesToAll},
        {mbHelp, "Help", "&Ajuda", mrNone},
        {mbClose, "Close", "&Fechar", mrClose},
    };
    return botoes;
}

int ResultadoDe(const QString& nome) {
    for (const TBotaoEsperado& botao : BotoesEsperados())
        if (botao.Nome == nome)
            return botao.Resultado;
    // -1 for a name not in the table, including an empty one.
    return -1;
}

TEST(MensagemDlg, TitleAndButtonsOfEachWrapper) {
    struct Caso {
        const char* Tela;
        std::function<int()> Chamada;
        QString Titulo;
        QStringList Legendas;
        std::optional<int> Resultado; // ShowInfo gives none back
    };
    const QString texto = QStringLiteral("O arquivo foi gravado.");
    const std::vector<Caso> casos{
        {"MensagemDlg-aviso", [&] { return MsgAviso(texto, {mbOK}); }, "Aviso", {"Ok"}, mrOk},
        {"MensagemDlg-erro", [&] { return MsgErro(texto, {mbOK}); }, "Erro", {"Ok"}, mrOk},
        {"MensagemDlg-informacao", [&] { return MsgInfo(texto, {mbOK}); }, "Informação", {"Ok"}, mrOk},
        {"MensagemDlg-confirmacao",
         [&] {
             return MsgConfirma(texto, {mbYes, mbNo});
         },
         "Confirmação",
         {"&Sim", "&Não"},
         mrYes},
        {"ShowErro", [&] { return ShowErro(texto); }, "Erro", {"Ok"}, mrOk},
        {"ShowInfo",
         [&] {
             ShowInfo(texto);
             // mrNone only fills the slot; Resultado is left empty so it is not compared.
             return mrNone;
         },
         "Informação",
         {"Ok"},
         std::nullopt},
        {"Pergunta", [&] { return Pergunta(texto); }, "Confirmação", {"Ok", "Cancelar"}, mrOk},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Tela);
        // Each wrapper is answered with Enter, which presses the first listed button, and saved as
        // a screen named after the case.
        const TVisto visto = Responde(caso.Chamada, Pressiona(Qt::Key_Return), QString::fromUtf8(caso.Tela));
        EXPECT_EQ(visto.Titulo, caso.Titulo);
        EXPECT_EQ(visto.Texto, texto);
        EXPECT_EQ(visto.Legendas, caso.Legendas);
        EXPECT_FALSE(visto.FicouAberto);
        if (caso.Resultado) {
            EXPECT_EQ(visto.Resultado, *caso.Resultado);
        }
    }
}

TEST(MensagemDlg, PerguntaAnsweredWithEscReturnsCancel) {
    const TVisto visto =
        Responde([] { return Pergunta(QStringLiteral("Apagar?")); }, Pressiona(Qt::Key_Escape));
    // Pergunta's cancel button takes Escape and closes the dialog with mrCancel.
    EXPECT_FALSE(visto.FicouAberto);
    EXPECT_EQ(visto.Resultado, mrCancel);
}

TEST(MensagemDlg, ButtonsStandInKindOrderWithTheirCaptionsAndResults) {
    TMsgDlgButtons todos;
    QStringList nomes, legendas;
    for (const TBotaoEsperado& botao : BotoesEsperados()) {
        todos.insert(todos.begin(), botao.Tipo); // listed backwards on purpose
        nomes << botao.Nome;
        legendas << botao.Legenda;
    }
    RespondeModal([&](QWidget* dialogo) {
        // Names and captions must come out in table order although the list was reversed: the
        // dialog orders buttons by kind, not by the list.
        EXPECT_EQ(Nomes(dialogo), nomes);
        EXPECT_EQ(Legendas(dialogo), legendas);
        Clica(dialogo, QStringLiteral("OK"));
    });
    EXPECT_EQ(MensagemDlg(QStringLiteral("Todos"), mtWarning, todos), mrOk);

    for (const TBotaoEsperado& botao : BotoesEsperados()) {
        if (botao.Tipo == mbHelp)
            continue; // the help button answers nothing; see the next test
        SCOPED_TRACE(botao.Nome.toStdString());
        // Each kind is clicked next to a help button, and must close the dialog with its own
        // result.
        const TVisto visto = Responde(Confirmacao({mbHelp, botao.Tipo}), Clique(botao.Nome));
        EXPECT_FALSE(visto.FicouAberto);
        EXPECT_EQ(visto.Resultado, botao.Resultado);
    }
}

TEST(MensagemDlg, HelpButtonTellsThereIsNoHelpAndKeepsTheDialogOpen) {
    QString ajuda;
    const TVisto visto = Responde(Confirmacao({mbOK, mbHelp}), [&](QWidget* dialogo) {
        // Set up before clicking Help, since the click shows a message of its own and blocks until
        // it is answered.
        RespondeModal([&](QWidget* info) {
            ajuda = TextoMostrado(info);
            Clica(info, QStringLiteral("OK"));
        });
        Clica(dialogo, QStringLiteral("Help"));
        // After the help message closes the confirmation is still up and still answers OK.
        EXPECT_TRUE(dialogo->isVisible());
        Clica(dialogo, QStringLiteral("OK"));
    });
    EXPECT_EQ(ajuda, QStringLiteral("Ajuda indisponível"));
    EXPECT_EQ(visto.Resultado, mrOk);
}

// The first listed button has the focus, so Enter presses it; Esc presses the
// cancel button (cancel, else no, else OK) or nothing; with the focus away
// from the buttons Enter presses the default one (OK, else yes, else retry).
TEST(MensagemDlg, FocusEscapeAndDefaultButtons) {
    struct Caso {
        TMsgDlgButtons Botoes;
        // objectName of the button focused on opening, the first listed.
        QString Foco;
        QString Padrao; // empty: none of the three, and the focus never leaves the buttons
        QString Esc;    // empty: Esc does nothing
    };
    // {mbOK} alone shows the Escape fallback reaching OK; {mbYes} alone has no cancel, no or OK
    // button, so Escape does nothing.
    const std::vector<Caso> casos{
        {{mbNo, mbYes}, "No", "Yes", "No"},
        {{mbOK, mbCancel}, "OK", "OK", "Cancel"},
        {{mbCancel, mbOK}, "Cancel", "OK", "Cancel"},
        {{mbOK}, "OK", "OK", "OK"},
        {{mbYes}, "Yes", "Yes", ""},
        {{mbIgnore, mbAbort, mbRetry}, "Ignore", "Retry", ""},
        {{mbYesToAll, mbNo, mbCancel}, "YesToAll", "", "Cancel"},
        {{mbClose, mbAll}, "Close", "", ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Foco.toStdString());

        // Enter presses the focused button, so the result is that of Foco.
        const TVisto enter = Responde(Confirmacao(caso.Botoes), Pressiona(Qt::Key_Return));
        EXPECT_EQ(enter.Foco, caso.Foco);
        EXPECT_EQ(enter.Resultado, ResultadoDe(caso.Foco));

        const TVisto esc = Responde(Confirmacao(caso.Botoes), Pressiona(Qt::Key_Escape));
        // When no button takes Escape the dialog stays open and Responde closes it.
        EXPECT_EQ(esc.FicouAberto, caso.Esc.isEmpty());
        if (!caso.Esc.isEmpty()) {
            EXPECT_EQ(esc.Resultado, ResultadoDe(caso.Esc));
        }

        if (caso.Padrao.isEmpty())
            continue;
        const TVisto padrao = Responde(Confirmacao(caso.Botoes), [](QWidget* dialogo) {
            // With the focus off every button, Enter falls to the default button.
            dialogo->focusWidget()->clearFocus();
            Tecla(dialogo, Qt::Key_Return);
        });
        EXPECT_FALSE(padrao.FicouAberto);
        EXPECT_EQ(padrao.Resultado, ResultadoDe(caso.Padrao));
    }
}

TEST(MensagemDlg, TimeOutCountsDownOnTheFirstListedButtonAndPressesIt) {
    QString inicial, depois, foco;
    QStringList legendas;
    RespondeModal([&](QWidget* dialogo) {
        legendas = Legendas(dialogo);
        // The focus starts on the first listed button, the one counting down.
        foco = dialogo->focusWidget()->objectName();
        QAbstractButton* nao = Botao(dialogo, QStringLiteral("No"));
        inicial = nao->text();
        SalvaTela(dialogo, QStringLiteral("MensagemDlg-contagem"));
        // Waits up to ten seconds for the caption to change or the dialog to close.
        EXPECT_TRUE(QTest::qWaitFor([&] { return nao->text() != inicial || !dialogo->isVisible(); }, 10000));
        depois = nao->text();
    });
    // 2000 ms shows as (2) and then (1) on the first listed button, No, which the dialog presses
    // when the time runs out.
    const int resultado = MsgConfirma(QStringLiteral("Atualizar agora?"), {mbNo, mbYes}, 2000);
    EXPECT_EQ(foco, QStringLiteral("No"));
    // Yes still stands left of No: the countdown button follows kind order, not list order.
    EXPECT_EQ(legendas, QStringList({"&Sim", "&Não (2)"}));
    EXPECT_EQ(inicial, QStringLiteral("&Não (2)"));
    EXPECT_EQ(depois, QStringLiteral("&Não (1)"));
    // Nobody answered, so the dialog pressed No itself once the two seconds ran out.
    EXPECT_EQ(resultado, mrNo);
}

TEST(MensagemDlg, AmpersandsShowLiterally) {
    // A single ampersand shows as typed, a doubled one as one, and CR LF as a plain line break.
    const std::vector<std::pair<QString, QString>> casos{
        {"Preço & prazo", "Preço & prazo"},
        {"A && B", "A & B"},
        {"&Início, meio & fim&", "&Início, meio & fim&"},
        {"Linha 1\r\nLinha 2", "Linha 1\nLinha 2"},
    };
    for (const auto& [texto, mostrado] : casos) {
        SCOPED_TRACE(texto.toStdString());
        const TVisto visto = Responde([&] { return MsgInfo(texto, {mbOK}); }, Clique(QStringLiteral("OK")));
        EXPECT_EQ(visto.Texto, mostrado);
    }
}

TEST(MensagemDlg, WithoutAnyKnownButtonKindShowsNoButtonsAndEscDoesNothing) {
    // An empty list and kinds outside the table both give a dialog with no buttons.
    for (const TMsgDlgButtons& botoes : {TMsgDlgButtons{}, TMsgDlgButtons{12, 15, 16, -1}}) {
        const TVisto visto = Responde([&] { return MsgAviso(QStringLiteral("Sem botões"), botoes, 1000); },
                                      Pressiona(Qt::Key_Escape));
        EXPECT_TRUE(visto.Legendas.isEmpty());
        EXPECT_TRUE(visto.FicouAberto);
        EXPECT_EQ(visto.Resultado, mrCancel); // closed from its title bar
    }
}

TEST(MensagemDlg, StandsCentredOnTheActiveWindow) {
    QWidget dono;
    // The dialog is centred on this window, which must be shown and active first.
    dono.setGeometry(40, 60, 900, 700);
    dono.show();
    dono.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dono));
    QPoint centro;
    Responde(Confirmacao({mbOK}), [&](QWidget* dialogo) {
        centro = dialogo->frameGeometry().center();
        Clica(dialogo, QStringLiteral("OK"));
    });
    // Within the width of a window frame, which is not known before showing.
    EXPECT_LE((centro - dono.frameGeometry().center()).manhattanLength(), 8);
}

TEST(LocalizaDialogos, ToolkitButtonsSpeakPortuguese) {
    LocalizaDialogos();
    const std::vector<std::pair<QDialogButtonBox::StandardButton, QString>> casos{
        {QDialogButtonBox::Ok, "Ok"},
        {QDialogButtonBox::Cancel, "Cancelar"},
        {QDialogButtonBox::Yes, "&Sim"},
        {QDialogButtonBox::No, "&Não"},
        {QDialogButtonBox::Help, "&Ajuda"},
        {QDialogButtonBox::Close, "&Fechar"},
        {QDialogButtonBox::Ignore, "&Ignorar"},
        {QDialogButtonBox::Retry, "Tenta&r"},
        {QDialogButtonBox::Abort, "A&bortar"},
        {QDialogButtonBox::YesToAll, "Sim para todos"},
        {QDialogButtonBox::NoToAll, "Não para todos"},
    };
    for (const auto& [botao, legenda] : casos) {
        // Each box is built after LocalizaDialogos so its standard button takes the localised
        // caption.
        QDialogButtonBox caixa(botao);
        EXPECT_EQ(caixa.button(botao)->text(), legenda);
    }
    QMessageBox caixa(QMessageBox::Question, QStringLiteral("T"), QStringLiteral("?"),
                      QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(caixa.button(QMessageBox::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(caixa.button(QMessageBox::No)->text(), QStringLiteral("&Não"));
}

TEST(LocalizaDialogos, MessageFontIsTheFirstInstalledOfTheThree) {
    // The order the program prefers, best first.
    const QStringList desejadas{"Segoe UI", "Tahoma", "Verdana"};
    // The first wanted family that is installed wins, whatever order the installed list has:
    // Tahoma before Verdana. Matching ignores case and gives back the installed spelling; with
    // none of the three the result is empty.
    const std::vector<std::pair<QStringList, QString>> casos{
        {{"DejaVu Sans", "Verdana", "Tahoma"}, "Tahoma"},
        {{"Segoe UI", "Verdana"}, "Segoe UI"},
        {{"verdana"}, "verdana"},
        {{"DejaVu Sans", "Liberation Sans"}, ""},
    };
    for (const auto& [instaladas, escolhida] : casos)
        EXPECT_EQ(PrimeiraFamiliaInstalada(desejadas, instaladas), escolhida)
            << instaladas.join(", ").toStdString();
}

TEST(UsaFonteTahoma, WindowsDrawInTahomaAtEightPointsWhereOneIsAtHand) {
    // Debian's fonts-wine (a dependency of the tests) lies outside
    // fontconfig's folders: the program loads it itself.
    if (!QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf")) &&
        FamiliaInstalada({QStringLiteral("Tahoma")}).isEmpty())
        GTEST_SKIP() << "no Tahoma on this machine: neither installed nor from fonts-wine";
    UsaFonteTahoma(); // a second call changes nothing
    LocalizaDialogos();
    const QFontInfo fonte(QApplication::font());
    EXPECT_EQ(fonte.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(fonte.pixelSize(), 11);
    EXPECT_EQ(QFontMetrics(QApplication::font()).ascent(), 11) << "lines as tall as on Windows";
    // Both the application font and the message font must resolve to Tahoma.
    EXPECT_EQ(QFontInfo(FonteMensagem()).family(), QStringLiteral("Tahoma"));
}

// ---------------------------------------------------------------- PedeSenha

struct TSenhaVista {
    // Text the field held when the dialog opened.
    QString Inicial;
    // Whether the field hides what is typed.
    bool Senha = false;
    // What PedeSenha returned.
    bool Aceita = false;
    // Goes in as the given text and holds what PedeSenha left in it afterwards.
    QString Texto;
};

TSenhaVista RespondeSenha(const QString& dada, const std::function<void(QWidget*, QLineEdit*)>& acao) {
    TSenhaVista vista;
    vista.Texto = dada;
    RespondeModal([&](QWidget* dialogo) {
        // findChild takes the first QLineEdit it finds, the password field.
        auto* edit = dialogo->findChild<QLineEdit*>();
        vista.Inicial = edit->text();
        vista.Senha = edit->echoMode() == QLineEdit::Password;
        acao(dialogo, edit);
        if (dialogo->isVisible())
            dialogo->close();
    });
    // Texto is passed in and read back after, so it tells what PedeSenha writes on accept and on
    // cancel.
    vista.Aceita = PedeSenha(QStringLiteral("Senha"), QStringLiteral("Informe a senha:"), vista.Texto);
    return vista;
}

TEST(PedeSenha, OkTakesTheTrimmedTextAndCancelKeepsTheGivenOne) {
    struct Caso {
        const char* Como;
        std::function<void(QWidget*)> Acao;
        bool Aceita;
    };
    const std::vector<Caso> casos{
        {"Ok", Clique(QStringLiteral("Ok")), true},
        {"Enter", Pressiona(Qt::Key_Return), true},
        {"Cancelar", Clique(QStringLiteral("Cancelar")), false},
        {"Esc", Pressiona(Qt::Key_Escape), false},
        {"fechar", [](QWidget* dialogo) { dialogo->close(); }, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Como);
        const TSenhaVista vista =
            RespondeSenha(QStringLiteral("antiga"), [&](QWidget* dialogo, QLineEdit* edit) {
                edit->clear();
                // Leading and trailing blanks must be dropped on accept.
                QTest::keyClicks(edit, QStringLiteral("  nova  "));
                caso.Acao(dialogo);
            });
        EXPECT_EQ(vista.Inicial, QStringLiteral("antiga"));
        EXPECT_TRUE(vista.Senha);
        EXPECT_EQ(vista.Aceita, caso.Aceita);
        // Cancelling by button, Escape or the title bar leaves the given text untouched.
        EXPECT_EQ(vista.Texto, caso.Aceita ? QStringLiteral("nova") : QStringLiteral("antiga"));
    }
}

TEST(PedeSenha, TheTypedTextCannotBeCopiedAndIsLimitedTo255) {
    // A known clipboard text shows whether either copy shortcut got through.
    QApplication::clipboard()->setText(QStringLiteral("antes"));
    const TSenhaVista vista = RespondeSenha(QString(), [](QWidget* dialogo, QLineEdit* edit) {
        // 300 typed, 255 kept.
        QTest::keyClicks(edit, QString(300, u'x'));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ControlModifier);
        Clica(dialogo, QStringLiteral("Ok"));
    });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("antes"));
    EXPECT_EQ(vista.Texto, QString(255, u'x'));
}

TEST(PedeSenha, ControlsStandInsideTheDialogWithoutOverlapping) {
    RespondeSenha(QStringLiteral("abc"), [](QWidget* dialogo, QLineEdit* edit) {
        SalvaTela(dialogo, QStringLiteral("PedeSenha"));
        const auto* rotulo = dialogo->findChild<QLabel*>();
        const QAbstractButton* ok = Botao(dialogo, QStringLiteral("Ok"));
        const QAbstractButton* cancela = Botao(dialogo, QStringLiteral("Cancelar"));
        EXPECT_EQ(rotulo->text(), QStringLiteral("Informe a senha:"));
        const QRect area = dialogo->rect();
        for (const QWidget* controle :
             {static_cast<const QWidget*>(rotulo), static_cast<const QWidget*>(edit),
              static_cast<const QWidget*>(ok), static_cast<const QWidget*>(cancela)})
            EXPECT_TRUE(area.contains(controle->geometry())) << controle->objectName().toStdString();
        // Label above field, field above buttons, Ok left of Cancelar; the label is not squeezed,
        // and Ok keeps at least three quarters of its hinted height.
        EXPECT_LE(rotulo->geometry().bottom(), edit->geometry().top());
        EXPECT_LE(edit->geometry().bottom(), ok->geometry().top());
        EXPECT_LE(ok->geometry().right(), cancela->geometry().left());
        EXPECT_GE(rotulo->width(), rotulo->sizeHint().width());
        EXPECT_GE(ok->height(), ok->sizeHint().height() * 3 / 4);
        Clica(dialogo, QStringLiteral("Cancelar"));
    });
}

// ------------------------------------------------------------ MostraAguarde

QList<TInfoDialog*> JanelasAguarde() {
    QList<TInfoDialog*> janelas;
    // Every top-level TInfoDialog, visible or not.
    for (QWidget* janela : QApplication::topLevelWidgets())
        if (auto* info = qobject_cast<TInfoDialog*>(janela))
            janelas << info;
    return janelas;
}

QStringList InfosVisiveis() {
    QStringList infos;
    for (const TInfoDialog* janela : JanelasAguarde())
        if (janela->isVisible())
            infos << janela->LabelInfo()->text();
    // Sorted so the check does not depend on the order of the top-level list.
    infos.sort();
    return infos;
}

TEST(MostraAguarde, WindowsCloseInTheReverseOrderOfOpening) {
    MostraAguarde(QStringLiteral("Atualização"), QStringLiteral("Passo 1"));
    MostraAguarde(QStringLiteral("Atualização"), QStringLiteral("Passo 2"));
    MostraAguarde(QStringLiteral("Atualização"), QStringLiteral("Passo 3"));
    ASSERT_EQ(InfosVisiveis(), QStringList({"Passo 1", "Passo 2", "Passo 3"}));

    // Four closes for three windows: the last runs on an empty stack and must change nothing.
    const std::vector<QStringList> depois{{"Passo 1", "Passo 2"}, {"Passo 1"}, {}, {}};
    for (const QStringList& restam : depois) {
        FechaAguarde();
        EXPECT_EQ(InfosVisiveis(), restam);
        EXPECT_EQ(JanelasAguarde().size(), restam.size()); // closed windows are freed
        // AguardesAbertos counts the stack, which must match the windows still alive.
        EXPECT_EQ(AguardesAbertos(), restam.size());
    }
}

TEST(MostraAguarde, EleventhWindowIsRefusedWithAnError) {
    for (int i = 1; i <= 10; ++i)
        MostraAguarde(QStringLiteral("Janela %1").arg(i), QStringLiteral("Info %1").arg(i));
    TVisto visto;
    // The eleventh call reports its error in a modal message, answered here.
    RespondeModal([&](QWidget* dialogo) {
        visto.Titulo = dialogo->windowTitle();
        visto.Texto = TextoMostrado(dialogo);
        Clica(dialogo, QStringLiteral("OK"));
    });
    MostraAguarde(QStringLiteral("Janela 11"), QStringLiteral("Info 11"));
    EXPECT_EQ(visto.Titulo, QStringLiteral("Erro"));
    EXPECT_EQ(visto.Texto, QStringLiteral("Número de janelas excedido!"));
    // The refused window is neither counted nor shown.
    EXPECT_EQ(AguardesAbertos(), 10);
    EXPECT_FALSE(InfosVisiveis().contains(QStringLiteral("Info 11")));

    FechaAguarde();
    // The next close takes the tenth window, the last accepted.
    EXPECT_FALSE(InfosVisiveis().contains(QStringLiteral("Info 10")));
    EXPECT_EQ(InfosVisiveis().size(), 9);
}

TEST(MostraAguarde, ShowsWaitOnTopWithTheCaptionCentred) {
    MostraAguarde(QStringLiteral("Baixando"));
    ASSERT_EQ(JanelasAguarde().size(), 1);
    TInfoDialog* janela = JanelasAguarde().front();
    SalvaTela(janela, QStringLiteral("Aguarde"));
    // With only a caption given the info text defaults to "Aguarde...".
    EXPECT_EQ(janela->LabelInfo()->text(), QStringLiteral("Aguarde..."));
    EXPECT_TRUE(janela->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(janela->windowFlags().testFlag(Qt::WindowCloseButtonHint));

    // The caption starts past the middle of the title bar's free room, by
    // less than one blank.
    const QString titulo = janela->windowTitle();
    // The caption is pushed right by blanks put in front of it; entrada is that padding.
    const QString entrada = titulo.left(titulo.size() - QStringLiteral("Baixando").size());
    EXPECT_EQ(titulo.mid(entrada.size()), QStringLiteral("Baixando"));
    ASSERT_FALSE(entrada.isEmpty());
    EXPECT_EQ(entrada.trimmed(), QString());
    const QFontMetrics metricas(janela->font());
    // folga is half the room left beside the caption after 20 pixels, for example (300 - 60 - 20)
    // / 2 = 110.
    const int folga = (janela->width() - metricas.horizontalAdvance(QStringLiteral("Baixando")) - 20) / 2;
    EXPECT_GT(metricas.horizontalAdvance(entrada), folga);
    // One blank fewer must not pass folga, so the padding is the fewest blanks wider than it.
    EXPECT_LE(metricas.horizontalAdvance(entrada.mid(1)), folga);
    FechaAguarde();

    const QString longo(300, u'W');
    // A caption wider than the window gets no padding at all.
    MostraAguarde(longo);
    EXPECT_EQ(JanelasAguarde().front()->windowTitle(), longo);
}

} // namespace
