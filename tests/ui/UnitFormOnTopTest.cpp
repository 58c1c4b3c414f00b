/*
 * Checks that while a TFormOnTop is shown, other windows take no clicks. Once it is hidden or
 * destroyed, they take clicks again. A window disabled beforehand stays disabled. Clica() is read
 * as 1 when the window took the click and 0 when it did not.
 */
#include "ui/UnitFormOnTop.h"

#include "support/JanelaComBotao.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

using suporte::JanelaComBotao;

TEST(TFormOnTop, OtherWindowsTakeNoInputWhileItIsShown) {
    JanelaComBotao principal(QStringLiteral("Principal"));
    auto secundaria = std::make_unique<JanelaComBotao>(QStringLiteral("Secundária"));
    JanelaComBotao desabilitada(QStringLiteral("Desabilitada"));
    desabilitada.setEnabled(false);
    EXPECT_EQ(principal.Clica(), 1);
    EXPECT_EQ(secundaria->Clica(), 1);

    auto form = std::make_unique<TFormOnTop>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(principal.Clica(), 0);
    EXPECT_EQ(secundaria->Clica(), 0);

    // A window that goes meanwhile is simply gone when the others come back.
    secundaria.reset();
    form->hide();
    EXPECT_EQ(principal.Clica(), 1);
    form.reset();
    EXPECT_EQ(principal.Clica(), 1);
    EXPECT_FALSE(desabilitada.isEnabled());
    EXPECT_EQ(desabilitada.Clica(), 0);
}

// Destroying the form without hiding it first still gives the input back to the main window.
TEST(TFormOnTop, DestroyingItWhileShownGivesTheInputBack) {
    JanelaComBotao principal(QStringLiteral("Principal"));
    auto form = std::make_unique<TFormOnTop>();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(principal.Clica(), 0);
    form.reset();
    EXPECT_EQ(principal.Clica(), 1);
}

} // namespace
