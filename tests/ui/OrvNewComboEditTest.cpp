/*
 * Drives a combo edit inside a real, shown and active window, using synthetic mouse and key
 * events. The fixture puts the edit in a layout, waits for activation and gives it focus, so
 * clicks and keys reach it. Helpers map a caret position to a pixel and read where the caret is
 * drawn. The tests cover word selection on double-click, the button's click handler and key, the
 * text layout next to the button, and Alt+Down lowercasing.
 */
#include "ui/OrvNewComboEdit.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class OrvNewComboEditTeste : public testing::Test {
protected:
    // The window must be active before any test sends keys; otherwise focus and key events would
    // not arrive.
    void SetUp() override {
        Edit = new TOrvNewComboEdit(&Janela);
        auto* Layout = new QVBoxLayout(&Janela);
        Layout->addWidget(Edit);
        Janela.resize(400, 60);
        Janela.show();
        Janela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
        Edit->setFocus();
    }

    // A point on the shown text between the characters Indice - 1 and Indice.
    QPoint PontoDoCaractere(int Indice) const {
        // Scans pixels left to right along the vertical middle and takes the first x whose caret
        // position is Indice. If none matches, the test is failed and (0,0) is returned.
        const int y = Edit->height() / 2;
        for (int x = 0; x < Edit->width(); ++x)
            if (Edit->cursorPositionAt(QPoint(x, y)) == Indice)
                return {x, y};
        ADD_FAILURE() << "no point for position " << Indice;
        return {};
    }

    // Where the caret stands as the edit draws it (the text scrolls to the
    // caret when painted).
    int FimDoCursor() const {
        // grab() paints the widget offscreen, which brings the scroll offset up to date before the
        // caret rectangle is read.
        Edit->grab();
        return Edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    }

    QWidget Janela;
    TOrvNewComboEdit* Edit = nullptr;
};

} // namespace

// In every case the character just left of the caret picks the segment. At 13 that character is
// the "/" itself, so the "/" is selected. At 18 it is the "o" of "Dados". Both "/" and "." split
// segments.
TEST_F(OrvNewComboEditTeste, DoubleClickSelectsTheClickedSegment) {
    const QString Caminho = QStringLiteral("/srv/Orvanta/Dados/Base.fdb");
    const struct {
        int Posicao; // the caret position the click lands on
        QString Selecao;
    } Casos[] = {
        {2, "srv"},   {7, "Orvanta"}, {16, "Dados"}, {18, "Dados"}, // just before the "/" after it
        {22, "Base"}, {26, "fdb"},    {27, "fdb"},                  // the end of the text
        {13, "/"},                                                  // just past a "/"
    };
    // The text is set once; each double-click replaces the previous selection.
    Edit->setText(Caminho);
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Posicao);
        // The click point comes from the caret position rather than a fixed pixel, so the test
        // does not depend on the font.
        QTest::mouseDClick(Edit, Qt::LeftButton, {}, PontoDoCaractere(Caso.Posicao));
        EXPECT_EQ(Edit->selectedText(), Caso.Selecao);
    }
}

// In C++ "\\" is a single backslash, which splits "C:" from "Dados". Accented letters such as "ç"
// and "õ" stay inside their words.
TEST_F(OrvNewComboEditTeste, WordsAreDelimitedByBlanksAndPunctuationButNotByAccents) {
    Edit->setText(QStringLiteral("Relatórios;Ações|C:\\Dados Empresa,fim"));
    const struct {
        int Posicao;
        QString Selecao;
    } Casos[] = {{3, "Relatórios"}, {13, "Ações"}, {22, "Dados"}, {28, "Empresa"}, {36, "fim"}};
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Posicao);
        QTest::mouseDClick(Edit, Qt::LeftButton, {}, PontoDoCaractere(Caso.Posicao));
        EXPECT_EQ(Edit->selectedText(), Caso.Selecao);
    }
}

// On an empty field a double-click must neither insert text nor create a selection.
TEST_F(OrvNewComboEditTeste, DoubleClickOnAnEmptyEditDoesNothing) {
    QTest::mouseDClick(Edit, Qt::LeftButton, {}, QPoint(5, Edit->height() / 2));
    EXPECT_EQ(Edit->text(), "");
    EXPECT_FALSE(Edit->hasSelectedText());
}

// The handler receives the edit itself and records its text, so each run of the handler adds one
// entry.
TEST_F(OrvNewComboEditTeste, TheButtonAndItsKeyRunTheWindowsHandler) {
    QStringList Cliques;
    Edit->OnButtonClick = [&](TOrvNewComboEdit* Sender) { Cliques << Sender->Text(); };
    // Only F4 is bound: the F3 press below must not add a third entry.
    Edit->SetClickKey(QKeySequence(Qt::Key_F4));
    Edit->setText(QStringLiteral("a.fdb"));
    QTest::mouseClick(Edit->Button(), Qt::LeftButton);
    QTest::keyClick(Edit, Qt::Key_F4);
    QTest::keyClick(Edit, Qt::Key_F3);
    EXPECT_EQ(Cliques, QStringList({"a.fdb", "a.fdb"}));
}

// Eighty "W"s are wider than the field, and end() puts the caret after the last one. While the
// button shows, the caret must be drawn at or left of the button's left edge.
TEST_F(OrvNewComboEditTeste, TextStaysClearOfTheButton) {
    EXPECT_TRUE(Edit->ButtonFlat());
    EXPECT_TRUE(Edit->Button()->isVisible());
    EXPECT_GE(Edit->Button()->geometry().left(), Edit->width() / 2);
    Edit->setText(QString(80, u'W'));
    Edit->end(false);
    EXPECT_LE(FimDoCursor(), Edit->Button()->geometry().left());

    // With the button hidden, the text may use that space, so the caret is drawn past where the
    // button's left edge would be.
    Edit->SetShowButton(false);
    EXPECT_FALSE(Edit->Button()->isVisible());
    EXPECT_GT(FimDoCursor(), Edit->Button()->geometry().left());
}

// Alt+Down lowercases the whole text.
TEST_F(OrvNewComboEditTeste, AltDownTurnsTheTextToLowerCase) {
    Edit->setText(QStringLiteral("BASE.FDB"));
    QTest::keyClick(Edit, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(Edit->text(), "base.fdb");
}
