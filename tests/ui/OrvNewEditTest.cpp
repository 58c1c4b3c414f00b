/*
 * Exercises the edit widget in a shown window with a second edit that can take the focus. It
 * covers trimming of text read through Text and set through SetText, case changes on Alt+Up and
 * Alt+Down, and clipboard handling. Pastes go through OnBeforePaste, which may rewrite the pasted
 * text, and then OnAfterPaste; this holds for both the shortcut and the context menu. Copy, cut
 * and paste can be refused through the clipboard-command set or read-only mode. Focus requests are
 * honoured only when CanFocus allows them; a request made before the window shows takes effect
 * when it appears.
 */
#include "ui/OrvNewEdit.h"

#include "platform/LocaleBr.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A shown, active window holding the edit under test and a second edit, the
// way the user meets them.
class OrvNewEditTeste : public testing::Test {
protected:
    // A second edit gives focus somewhere to go, so a refused SetFocus can be seen leaving it
    // there.
    void SetUp() override {
        Edit = new TOrvNewEdit(&Janela);
        Outro = new TOrvNewEdit(&Janela);
        auto* Layout = new QVBoxLayout(&Janela);
        Layout->addWidget(Edit);
        Layout->addWidget(Outro);
        Janela.show();
        Janela.activateWindow();
        // Key events and focus checks below rely on the window being active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
        Edit->setFocus();
    }

    QWidget Janela;
    TOrvNewEdit* Edit = nullptr;
    TOrvNewEdit* Outro = nullptr;
};

// Keeps only the characters QChar reports as digits, dropping separators and letters.
QString SoDigitos(const QString& S) {
    QString Digitos;
    for (const QChar c : S)
        if (c.isDigit())
            Digitos += c;
    return Digitos;
}

} // namespace

// Both the accessor and the displayed widget text must follow the TrimText setting. A string of
// only blanks and tabs trims to empty.
TEST_F(OrvNewEditTeste, TextIsTrimmedOnlyWithTrimTextOn) {
    const struct {
        bool TrimText;
        QString Escrito;
        QString Lido;
    } Casos[] = {
        {true, "  Matriz  ", "Matriz"},
        {false, "  Matriz  ", "  Matriz  "},
        {true, " \t ", ""},
    };
    // TrimText is switched per case on the same edit, so each case also checks that the setting
    // can be turned off again.
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Escrito.toStdString());
        Edit->SetTrimText(Caso.TrimText);
        Edit->SetText(Caso.Escrito);
        EXPECT_EQ(Edit->Text(), Caso.Lido);
        EXPECT_EQ(Edit->text(), Caso.Lido); // what the field shows
    }
}

// The leading and trailing blanks go, but the blank inside "Filial 2" stays.
TEST_F(OrvNewEditTeste, TypedBlanksAreLeftOutWhenTheTextIsRead) {
    QTest::keyClicks(Edit, QStringLiteral("  Filial 2  "));
    EXPECT_EQ(Edit->Text(), "Filial 2");
}

// The Brazilian locale is applied first so accented letters such as "ç" and "ã" change case
// correctly.
TEST_F(OrvNewEditTeste, AltUpAndAltDownChangeTheCaseOfTheWholeTextAndSelectIt) {
    plataforma::AplicaLocaleBr();
    const struct {
        QString Inicial;
        Qt::Key Tecla;
        QString Final;
    } Casos[] = {
        {"ação", Qt::Key_Up, "AÇÃO"},
        {"  São João  ", Qt::Key_Up, "SÃO JOÃO"},
        {"ÁRVORE Índio", Qt::Key_Down, "árvore índio"},
    };
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Inicial.toStdString());
        Edit->setText(Caso.Inicial);
        // The caret is set mid-text to show the change covers the whole text, not just from the
        // caret. The result is also trimmed and left fully selected.
        Edit->setCursorPosition(1);
        QTest::keyClick(Edit, Caso.Tecla, Qt::AltModifier);
        EXPECT_EQ(Edit->text(), Caso.Final);
        EXPECT_EQ(Edit->selectedText(), Caso.Final);
    }
}

// Plain Up and Ctrl+Up must not change case; only Alt does.
TEST_F(OrvNewEditTeste, ArrowsWithoutAltLeaveTheCaseAlone) {
    Edit->setText(QStringLiteral("ação"));
    QTest::keyClick(Edit, Qt::Key_Up);
    QTest::keyClick(Edit, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Edit->text(), "ação");
}

// Alt+Down must not lowercase a read-only field.
TEST_F(OrvNewEditTeste, ReadOnlyTextKeepsItsCase) {
    Edit->setText(QStringLiteral("/srv/Dados"));
    Edit->setReadOnly(true);
    QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Edit->text(), "/srv/Dados");
}

// The before-hook sees the field as it was ("1") and rewrites the pasted text in place. That
// rewritten text is inserted at the caret and also written back to the clipboard. The after-hook
// then sees the finished field.
TEST_F(OrvNewEditTeste, BeforePasteKeepingDigitsPastesThemAndLeavesThemOnTheClipboard) {
    QClipboard* Clipboard = QGuiApplication::clipboard();
    Clipboard->setText(QStringLiteral("Porta: 3.050 (TCP)"));
    QStringList Ordem;
    Edit->OnBeforePaste = [&](TOrvCustomEdit* Sender, QString& S) {
        EXPECT_EQ(Sender, Edit);
        Ordem << "antes:" + Sender->text();
        S = SoDigitos(S);
    };
    Edit->OnAfterPaste = [&](TOrvCustomEdit* Sender) { Ordem << "depois:" + Sender->text(); };
    Edit->setText(QStringLiteral("1"));
    // The caret goes to the end, so the digits are appended after "1".
    Edit->end(false);
    QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit->text(), "13050");
    EXPECT_EQ(Clipboard->text(), "3050");
    EXPECT_EQ(Ordem, QStringList({"antes:1", "depois:13050"}));
}

// The context menu's Paste action must call the same before-hook as Ctrl+V, so "a1b2" arrives as
// "12".
TEST_F(OrvNewEditTeste, PasteFromTheContextMenuGoesThroughTheSameHooks) {
    QGuiApplication::clipboard()->setText(QStringLiteral("a1b2"));
    Edit->OnBeforePaste = [](TOrvCustomEdit*, QString& S) { S = SoDigitos(S); };
    // Sending the event opens the standard line-edit menu as the active popup widget.
    QContextMenuEvent Evento(QContextMenuEvent::Mouse, QPoint(2, 2), Edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Edit, &Evento);
    auto* Menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(Menu, nullptr);
    const QList<QAction*> Acoes = Menu->actions();
    const auto Colar = std::find_if(Acoes.begin(), Acoes.end(), [](const QAction* Acao) {
        // startsWith is used because the action text may carry a shortcut after the label. The
        // label is translated the same way the widget translates it.
        return Acao->text().startsWith(QLineEdit::tr("&Paste"));
    });
    ASSERT_NE(Colar, Acoes.end());
    EXPECT_TRUE((*Colar)->isEnabled());
    (*Colar)->trigger();
    Menu->close();
    EXPECT_EQ(Edit->text(), "12");
}

// Paste is refused once through read-only mode and once through a command set without caPaste. In
// neither case may the field, the clipboard or the after-hook be touched.
TEST_F(OrvNewEditTeste, RefusedPasteTouchesNeitherFieldNorClipboard) {
    const std::function<void()> Recusas[] = {
        [this] { Edit->setReadOnly(true); },
        [this] { Edit->SetClipboardCommands(TOrvCustomEdit::caCopy | TOrvCustomEdit::caCut); },
    };
    // Each round first restores an editable field with all commands, so only that round's refusal
    // is in force.
    for (const auto& Recusa : Recusas) {
        Edit->setText(QStringLiteral("x"));
        Edit->setReadOnly(false);
        Edit->SetClipboardCommands(
            {TOrvCustomEdit::caCopy, TOrvCustomEdit::caCut, TOrvCustomEdit::caPaste, TOrvCustomEdit::caUndo});
        Recusa();
        QGuiApplication::clipboard()->setText(QStringLiteral("a1"));
        bool Chamado = false;
        // If this hook ran and its result were written back, the clipboard would become empty. The
        // "a1" check below would then fail.
        Edit->OnBeforePaste = [](TOrvCustomEdit*, QString& S) { S.clear(); };
        Edit->OnAfterPaste = [&](TOrvCustomEdit*) { Chamado = true; };
        QTest::keyClick(Edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Edit->text(), "x");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), "a1");
        EXPECT_FALSE(Chamado);
    }
}

// With only caPaste allowed, Ctrl+C must not copy, and Ctrl+X must neither copy nor delete the
// selection.
TEST_F(OrvNewEditTeste, CopyCanBeRefused) {
    Edit->SetClipboardCommands(TOrvCustomEdit::caPaste);
    QGuiApplication::clipboard()->setText(QStringLiteral("antes"));
    Edit->setText(QStringLiteral("segredo"));
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(Edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "antes");
    EXPECT_EQ(Edit->text(), "segredo");
}

// Interno sits in a panel so that hiding or disabling its parent can be tested separately from the
// edit itself.
TEST_F(OrvNewEditTeste, SetFocusOnAControlThatCannotTakeItDoesNothing) {
    auto* Painel = new QWidget(&Janela);
    auto* Interno = new TOrvNewEdit(Painel);
    Janela.layout()->addWidget(Painel);
    // Solto never gets a window, so it cannot take focus even though it is neither hidden nor
    // disabled.
    TOrvNewEdit Solto;
    const struct {
        const char* Caso;
        std::function<void()> Prepara;
        TOrvNewEdit* Alvo;
        bool PodeFocar;
    } Casos[] = {
        {"visible and enabled", [] {}, Interno, true},
        {"hidden", [&] { Interno->hide(); }, Interno, false},
        {"parent hidden", [&] { Painel->hide(); }, Interno, false},
        {"disabled", [&] { Interno->setEnabled(false); }, Interno, false},
        {"parent disabled", [&] { Painel->setEnabled(false); }, Interno, false},
        {"no window of its own", [] {}, &Solto, false},
    };
    // Every case starts from a visible, enabled panel and edit, with the focus on Outro.
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Caso);
        Painel->setVisible(true);
        Painel->setEnabled(true);
        Interno->setVisible(true);
        Interno->setEnabled(true);
        Outro->setFocus();
        Caso.Prepara();
        EXPECT_EQ(Caso.Alvo->CanFocus(), Caso.PodeFocar);
        Caso.Alvo->SetFocus();
        // A refused SetFocus must leave the focus where it was.
        EXPECT_EQ(QApplication::focusWidget(), Caso.PodeFocar ? static_cast<QWidget*>(Caso.Alvo) : Outro);
    }
}

// The window has not been shown yet, but CanFocus is still expected to be true.
TEST(OrvNewEdit, SetFocusBeforeTheWindowIsShownFocusesItOnShowing) {
    QWidget Janela;
    auto* Primeiro = new TOrvNewEdit(&Janela);
    auto* Segundo = new TOrvNewEdit(&Janela);
    auto* Layout = new QVBoxLayout(&Janela);
    Layout->addWidget(Primeiro);
    Layout->addWidget(Segundo);
    EXPECT_TRUE(Segundo->CanFocus());
    Segundo->SetFocus();
    Janela.show();
    Janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
    // The earlier request wins over Primeiro, which would otherwise get the focus first.
    EXPECT_EQ(QApplication::focusWidget(), Segundo);
}
