/*
 * Checks that AplicaEstiloVisual, given a style name, sets the application palette and style
 * sheet, and that an unknown name raises EOrvErro quoting the name while the palette stays as it
 * was.
 */
#include "app/EstiloVisual.h"

#include "platform/OrvExcecoes.h"

#include <QApplication>
#include <QPalette>
#include <gtest/gtest.h>

TEST(EstiloVisual, SlateClassicoIsCarriedAndApplied) {
    AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(QStringLiteral("#dde3e9")));
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(QStringLiteral("#46617d")));
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("QPushButton")));
}

TEST(EstiloVisual, UnknownStyleRaisesAndLeavesTheLook) {
    const QPalette antes = QApplication::palette();
    try {
        AplicaEstiloVisual(QStringLiteral("Aero Inexistente"));
        // Reached only if the call returned without raising.
        FAIL() << "no error";
    } catch (const EOrvErro& erro) {
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Estilo visual \"Aero Inexistente\" não encontrado!"));
    }
    // Compared with the palette taken before the call, so a partial change would show here.
    EXPECT_EQ(QApplication::palette(), antes);
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}
