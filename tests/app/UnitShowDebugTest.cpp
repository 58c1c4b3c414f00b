/*
 * Tests that LinhasDebug splits debug text at each carriage return, keeping empty pieces, and that
 * MostraDebug shows those lines in a read-only text window that its button or Escape closes. Blank
 * text shows no window at all. ObservaDebug registers a modal answerer before MostraDebug is
 * called, and that answerer records what the window held in a Visto. The last test renders the
 * form under a visual style and saves a screenshot.
 */
#include "app/UnitShowDebug.h"

#include "app/EstiloVisual.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// What the answer to the debug window saw; aberto stays false when no window was shown.
struct Visto {
    bool aberto = false;
    QString titulo;
    QStringList linhas;
    QSize tamanho;
    bool somenteLeitura = false;
};

// Reads the debug window the next MostraDebug opens, then closes it with
// `fecha`.
void ObservaDebug(Visto& visto, const std::function<void(QWidget*)>& fecha) {
    suporte::RespondeModal([&visto, fecha](QWidget* janela) {
        visto.aberto = true;
        visto.titulo = janela->windowTitle();
        visto.tamanho = janela->size();
        const auto* memo = janela->findChild<QPlainTextEdit*>();
        // Splitting the memo on '\n' checks that every carriage return of the input became its own
        // line.
        visto.linhas = memo->toPlainText().split(QLatin1Char('\n'));
        visto.somenteLeitura = memo->isReadOnly();
        fecha(janela);
    });
}

} // namespace

TEST(LinhasDebug, CutAtEveryCarriageReturn) {
    // "a\r\rb" gives an empty middle line and a trailing "\r" gives a trailing empty line, so
    // empty pieces are never dropped.
    const std::pair<QString, QStringList> casos[] = {
        {QStringLiteral("uma"), {QStringLiteral("uma")}},
        {QStringLiteral("a\rb\rc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\r\rb"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a\r"), {QStringLiteral("a"), QString()}},
    };
    for (const auto& [texto, linhas] : casos) {
        EXPECT_EQ(LinhasDebug(texto), linhas) << texto.toStdString();
    }
}

TEST(MostraDebug, ShowsEveryLineAndClosesByItsButton) {
    Visto visto;
    ObservaDebug(visto, [](QWidget* janela) { suporte::Clica(janela, QStringLiteral("Fechar Aplicativo")); });
    MostraDebug(QStringLiteral("07/05/24 09:03:05 primeira\r07/05/24 09:03:06 [KTR] segunda"));

    ASSERT_TRUE(visto.aberto);
    EXPECT_EQ(visto.titulo, QStringLiteral("Informação de Debug"));
    EXPECT_EQ(visto.linhas, QStringList({QStringLiteral("07/05/24 09:03:05 primeira"),
                                         QStringLiteral("07/05/24 09:03:06 [KTR] segunda")}));
    EXPECT_EQ(visto.tamanho, QSize(767, 476));
    EXPECT_TRUE(visto.somenteLeitura);
}

TEST(MostraDebug, EscapeClosesIt) {
    Visto visto;
    ObservaDebug(visto, [](QWidget* janela) { suporte::Tecla(janela, Qt::Key_Escape); });
    MostraDebug(QStringLiteral("linha"));
    EXPECT_TRUE(visto.aberto);
}

TEST(MostraDebug, BlankTextShowsNothing) {
    Visto visto;
    ObservaDebug(visto, [](QWidget* janela) { suporte::Clica(janela, QStringLiteral("Fechar Aplicativo")); });
    // Text made only of spaces and carriage returns counts as blank.
    MostraDebug(QStringLiteral(" \r  \r"));
    // A window would have been shown and answered within the call.
    EXPECT_FALSE(visto.aberto);
}

TEST(TFormShowDebug, Tela) {
    AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    // The form takes lines already split by LinhasDebug, not the raw text.
    TFormShowDebug janela(
        LinhasDebug(QStringLiteral("07/05/24 09:03:05 Verificando Conexões em Matriz\r"
                                   "07/05/24 09:03:06 [KTR] ** Iniciando Verificação **\r"
                                   "07/05/24 09:03:06 [KTR] Pasta existe: /opt/orvanta/KTR")));
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    // Only the success of the save is checked, not the image's content.
    EXPECT_TRUE(janela.grab().save(suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormShowDebug.png")));
}
