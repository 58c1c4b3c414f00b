/*
 * Tests for ConfirmaRevisao, the modal that shows the installed and published revisions and
 * returns whether the update goes on. Confirma queues a handler, waits for the window to be
 * active, lets the test act on it, and then makes the blocking call. Only the continue button
 * yields true.
 */
#include "app/UnitConfirmaRevisao.h"

#include "app/EstiloVisual.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Opens the window through ConfirmaRevisao and lets `acao` answer it as a
// person would.
bool Confirma(int Instalada, int Publicada, const std::function<void(QDialog*)>& acao) {
    // Queued before the call because ConfirmaRevisao does not return until its window closes.
    suporte::RespondeModal([acao](QWidget* janela) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        acao(qobject_cast<QDialog*>(janela));
    });
    return ConfirmaRevisao(Instalada, Publicada);
}

QString Revisao(const QDialog* janela, const QString& campo) {
    return janela->findChild<QLineEdit*>(campo)->text();
}

} // namespace

TEST(ConfirmaRevisao, ShowsBothRevisionsAndIsRendered) {
    AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    const bool continua = Confirma(310, 311, [](QDialog* janela) {
        EXPECT_EQ(janela->windowTitle(), QStringLiteral("Aviso Importante"));
        EXPECT_EQ(Revisao(janela, QStringLiteral("EditInstalada")), QStringLiteral("310"));
        EXPECT_EQ(Revisao(janela, QStringLiteral("EditDisponivel")), QStringLiteral("311"));
        // The revision fields are read-only.
        EXPECT_TRUE(janela->findChild<QLineEdit*>(QStringLiteral("EditInstalada"))->isReadOnly());
        EXPECT_TRUE(janela->grab().save(suporte::Sandbox::PastaTelas() +
                                        QStringLiteral("/TFormConfirmaRevisao.png")));
        suporte::Clica(janela, QStringLiteral("O&k - Continuar"));
    });
    EXPECT_TRUE(continua);
}

// Only "O&k - Continuar" goes on; every other way out puts the update off.
TEST(ConfirmaRevisao, EveryOtherWayOutPutsTheUpdateOff) {
    const std::pair<const char*, std::function<void(QDialog*)>> saidas[] = {
        {"Não - ADIAR", [](QDialog* janela) { suporte::Clica(janela, QStringLiteral("&Não - ADIAR")); }},
        {"Escape", [](QDialog* janela) { suporte::Tecla(janela, Qt::Key_Escape); }},
        {"title bar", [](QDialog* janela) { janela->close(); }},
        // Enter presses neither button by itself.
        {"Enter, then Escape",
         [](QDialog* janela) {
             // Enter alone must leave the window open; Escape then closes it, and the result is
             // false.
             suporte::Tecla(janela, Qt::Key_Return);
             suporte::Tecla(janela, Qt::Key_Escape);
         }},
    };
    for (const auto& [descricao, saida] : saidas) {
        EXPECT_FALSE(Confirma(5, 6, saida)) << descricao;
    }
}
