/*
 * Drives a shown TListComboBox with real key presses to check F9 toggling values in front of the
 * items, SortAll with its one-value-per-item rule, Escape restoring the selection noted by Loaded,
 * ValueText and the popup width. Every test fills the list through Preenche, items first and
 * values second, and reads it back through Itens.
 */
#include "ui/ListComboBox.h"

#include <QAbstractItemView>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

// A list shown in a window, filled the way a window fills it: items, then
// their values.
class ListComboBoxTeste : public testing::Test {
protected:
    void SetUp() override {
        Combo = new TListComboBox(&Janela);
        auto* Layout = new QVBoxLayout(&Janela);
        Layout->addWidget(Combo);
        Janela.show();
        Janela.activateWindow();
        // Key presses sent by QTest reach the combo only once the window is active, so the fixture
        // stops here if activation fails.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Janela));
        Combo->setFocus();
    }

    void Preenche(const QStringList& Itens, const QStringList& Valores) {
        // Clearing first lets a test refill the same combo; values are set after the items,
        // matching them by position.
        Combo->clear();
        Combo->addItems(Itens);
        Combo->SetItemsValues(Valores);
    }

    QStringList Itens() const {
        QStringList Textos;
        for (int i = 0; i < Combo->count(); ++i)
            Textos << Combo->itemText(i);
        return Textos;
    }

    QWidget Janela;
    TListComboBox* Combo = nullptr;
};

} // namespace

TEST_F(ListComboBoxTeste, F9ShowsTheValuesInFrontOfTheItemsAndHidesThemAgain) {
    Preenche({"Administração", "Produção", "Vendas"}, {"1", "3", "12"});
    Combo->setCurrentIndex(1);
    QTest::keyClick(Combo, Qt::Key_F9);
    EXPECT_EQ(Itens(), QStringList({"1 || Administração", "3 || Produção", "12 || Vendas"}));
    EXPECT_EQ(Combo->currentText(), "3 || Produção");
    EXPECT_TRUE(Combo->ShowValue());
    QTest::keyClick(Combo, Qt::Key_F9);
    EXPECT_EQ(Itens(), QStringList({"Administração", "Produção", "Vendas"}));
    EXPECT_EQ(Combo->currentText(), "Produção");
    EXPECT_EQ(Combo->ValueText(), "3");
    EXPECT_FALSE(Combo->ShowValue());
}

TEST_F(ListComboBoxTeste, F9LeavesAnItemWithoutValueAsItIs) {
    Preenche({"Matriz", "Filial"}, {"001"});
    QTest::keyClick(Combo, Qt::Key_F9);
    EXPECT_EQ(Itens(), QStringList({"001 || Matriz", "Filial"}));
    QTest::keyClick(Combo, Qt::Key_F9);
    EXPECT_EQ(Itens(), QStringList({"Matriz", "Filial"}));
}

TEST_F(ListComboBoxTeste, SortAllNeedsExactlyOneValuePerItem) {
    const struct {
        QStringList Itens;
        QStringList Valores;
    } Casos[] = {
        {{"Zeta", "Beta", "Alfa"}, {"z", "b"}},
        {{"Zeta", "Beta", "Alfa"}, {"z", "b", "a", "extra"}},
        {{}, {}},
    };
    // Two values short, one value extra, and an empty list: in each the items and values are
    // expected back untouched.
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Valores.join(',').toStdString());
        Preenche(Caso.Itens, Caso.Valores);
        Combo->SortAll();
        EXPECT_EQ(Itens(), Caso.Itens);
        EXPECT_EQ(Combo->ItemsValues(), Caso.Valores);
    }
}

TEST_F(ListComboBoxTeste, SortAllOrdersByCharacterCodesWithEachValueAndTheSelectionFollowingItsItem) {
    Preenche({"Zeta", "alfa", "Beta", "Ágil", "Alfa"}, {"z", "a", "b", "á", "A"});
    Combo->setCurrentIndex(2);
    Combo->SortAll();
    // Ordered by UTF-16 code: capitals before small letters, and "Ágil" last because its first
    // code is above any ASCII letter.
    EXPECT_EQ(Itens(), QStringList({"Alfa", "Beta", "Zeta", "alfa", "Ágil"}));
    EXPECT_EQ(Combo->ItemsValues(), QStringList({"A", "b", "z", "a", "á"}));
    EXPECT_EQ(Combo->currentText(), "Beta");
    EXPECT_EQ(Combo->ValueText(), "b");
}

TEST_F(ListComboBoxTeste, SortAllKeepsEveryPairOfALongListTogether) {
    QStringList Textos;
    for (int i = 0; i < 200; ++i)
        Textos << QStringLiteral("Conexão %1").arg(i % 70); // repeated texts too
    // Two hundred texts over seventy numbers, shuffled with a fixed seed so a failure repeats;
    // each value is the number after the space, so the pairing can be checked after sorting.
    std::shuffle(Textos.begin(), Textos.end(), std::mt19937(7));
    QStringList Valores;
    for (const QString& Texto : Textos)
        Valores << Texto.section(' ', 1);
    Preenche(Textos, Valores);
    Combo->SortAll();
    // std::sort on QString compares code units too, giving the order SortAll is expected to
    // produce.
    std::sort(Textos.begin(), Textos.end());
    EXPECT_EQ(Itens(), Textos);
    for (int i = 0; i < Combo->count(); ++i)
        EXPECT_EQ(Combo->ItemsValues()[i], Combo->itemText(i).section(' ', 1));
}

TEST_F(ListComboBoxTeste, EscBringsBackTheSelectionTheWindowStartedWithAndKeepsTheWindowOpen) {
    Preenche({"Matriz", "Filial 1", "Filial 2"}, {"1", "2", "3"});
    Combo->setCurrentIndex(1);
    // Loaded records the selection to come back to, here index 1.
    Combo->Loaded();
    QTest::keyClick(Combo, Qt::Key_Down);
    ASSERT_EQ(Combo->currentText(), "Filial 2");
    QTest::keyClick(Combo, Qt::Key_Escape);
    EXPECT_EQ(Combo->currentText(), "Filial 1");
    EXPECT_TRUE(Janela.isVisible());
}

TEST_F(ListComboBoxTeste, ValueTextIsEmptyWithoutSelectionOrValue) {
    Preenche({"Matriz", "Filial"}, {"001"});
    const struct {
        int Indice;
        QString Valor;
    } Casos[] = {{-1, ""}, {0, "001"}, {1, ""}};
    for (const auto& Caso : Casos) {
        // Index -1 clears the selection; index 1 exists but has no value.
        Combo->setCurrentIndex(Caso.Indice);
        EXPECT_EQ(Combo->ValueText(), Caso.Valor) << Caso.Indice;
    }
}

TEST_F(ListComboBoxTeste, MenuWidthWidensTheDroppedDownList) {
    Preenche({"Matriz", "Filial"}, {"1", "2"});
    Combo->setFixedWidth(80);
    Combo->SetMenuWidth(320);
    Combo->showPopup();
    EXPECT_GE(Combo->view()->window()->width(), 320);
    Combo->hidePopup();
    // -1 drops the extra width, so the popup is expected narrower than 320 again.
    Combo->SetMenuWidth(-1);
    Combo->showPopup();
    EXPECT_LT(Combo->view()->window()->width(), 320);
    Combo->hidePopup();
}
