/*
 * Tests the progress dialog, made by CriaProgresso or built directly: its initial layout, the
 * counter label, how record totals map to bar steps, the deferred message and the cancel flow
 * through an optional veto callback. The helpers find widgets by object name, so renaming
 * LabelProgress or BtnCancel in the form breaks them. A table checks the bar maximum for several
 * totals, and a 2500-record walk checks the bar value after each record. The cancel tests press
 * the button or Esc through the support helpers, like a user. They then check the button text,
 * whether it is enabled, and the message.
 */
#include "ui/UnitFormMessageProgress.h"

#include "support/Dialogos.h"
#include "support/JanelaComBotao.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using suporte::JanelaComBotao;

// Counter text, shown as done/total with each number zero-padded to at least five digits.
QString Contador(const TFormMessageProgress& form) {
    return form.findChild<QLabel*>(QStringLiteral("LabelProgress"))->text();
}

QPushButton* BotaoCancelar(const TFormMessageProgress& form) {
    return form.findChild<QPushButton*>(QStringLiteral("BtnCancel"));
}

// Covers cancel allowed or not and shown or hidden; every case checks the title, message, counter,
// button and placement.
TEST(CriaProgresso, BuildsTheDialogAsAsked) {
    JanelaComBotao principal(QStringLiteral("Principal"));
    principal.move(200, 150);
    struct TCaso {
        bool PodeCancelar;
        bool Mostra;
    };
    for (const TCaso caso : {TCaso{true, true}, TCaso{false, true}, TCaso{true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "cancel allowed " << caso.PodeCancelar << ", shown " << caso.Mostra);
        const auto form =
            CriaProgresso(QStringLiteral("Compactação"), QStringLiteral("Compactando arquivo..."),
                          caso.PodeCancelar, caso.Mostra);
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Compactação"));
        EXPECT_EQ(form->Message()->text(), QStringLiteral("Compactando arquivo..."));
        EXPECT_EQ(Contador(*form), QStringLiteral("00000/00000"));
        EXPECT_EQ(BotaoCancelar(*form)->text(), QStringLiteral("Cancelar"));
        EXPECT_EQ(BotaoCancelar(*form)->isEnabled(), caso.PodeCancelar);
        EXPECT_EQ(form->isVisible(), caso.Mostra);
        EXPECT_EQ(form->ProgressBar()->value(), 0);
        const QPoint desvio = form->frameGeometry().center() - principal.frameGeometry().center();
        // manhattanLength adds the x and y offsets, so the two centres may differ by at most 8
        // pixels in total.
        EXPECT_LE(desvio.manhattanLength(), 8) << "not centred on the main window";
    }
}

// The maximum uses the fewest records per step that keeps it at or under 1000. For 2500 records, 2
// per step gives 1250, so 3 per step gives 834. For 1001 records, 2 per step gives 501. For 200000
// records, 200 per step gives 1000.
TEST(TFormMessageProgress, StepDetailKeepsTheBarNearAThousandSteps) {
    struct TCaso {
        int Registros;
        int Etapas;
    };
    // With no records there are no steps: the bar stays empty, never busy.
    const TCaso casos[] = {{2500, 834}, {500, 500},     {1, 1}, {1000, 1000},
                           {1001, 501}, {200000, 1000}, {0, 1}, {-5, 1}};
    // One form is reused, so each SetProgressCount call must recompute the maximum by itself.
    TFormMessageProgress form;
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Registros);
        form.SetProgressCount(caso.Registros);
        EXPECT_EQ(form.ProgressBar()->maximum(), caso.Etapas);
        EXPECT_EQ(form.ProgressBar()->minimum(), 0);
    }
}

TEST(TFormMessageProgress, CountingRecordsAdvancesTheBarStepByStep) {
    const auto form = CriaProgresso(QStringLiteral("Compactação"), QString(), false, true);
    form->SetProgressCount(2500);
    ASSERT_EQ(form->ProgressBar()->maximum(), 834);
    int erradas = 0;
    // The bar value is the record count divided by 3 with integer division, so after 5 records it
    // is 1. Only the first four mismatches are reported.
    for (int registro = 1; registro < 2500; ++registro) {
        form->DoProgress(1);
        if (form->ProgressBar()->value() != registro / 3 && ++erradas < 5)
            ADD_FAILURE() << "after " << registro << " records the bar stands at "
                          << form->ProgressBar()->value();
    }
    // The last record fills the last step although it holds one record of three.
    form->DoProgress(1);
    EXPECT_EQ(form->ProgressBar()->value(), 834);
    EXPECT_EQ(Contador(*form), QStringLiteral("02500/02500"));

    // Reset zeroes the counter and the bar value but keeps the maximum of 834.
    form->ProgressReset();
    EXPECT_EQ(Contador(*form), QStringLiteral("00000/00000"));
    EXPECT_EQ(form->ProgressBar()->value(), 0);
    EXPECT_EQ(form->ProgressBar()->maximum(), 834);
}

// 123456 records at 200 per step gives 617, and the counter grows past five digits.
TEST(TFormMessageProgress, CounterShowsEveryDigitOfLargeNumbers) {
    TFormMessageProgress form;
    form.SetProgressCount(200000);
    form.DoProgress(123456);
    EXPECT_EQ(Contador(form), QStringLiteral("123456/200000"));
    EXPECT_EQ(form.ProgressBar()->value(), 617);
    EXPECT_EQ(form.ProgressBar()->maximum(), 1000);
}

// Without SetProgressCount the total reads 00000 and the bar stays at 0.
TEST(TFormMessageProgress, CountingWithoutATotalMovesOnlyTheCounter) {
    TFormMessageProgress form;
    form.DoProgress(7);
    EXPECT_EQ(Contador(form), QStringLiteral("00007/00000"));
    EXPECT_EQ(form.ProgressBar()->value(), 0);
}

TEST(TFormMessageProgress, MessageShowsAtOnceOrAtTheNextRefresh) {
    TFormMessageProgress form;
    form.SetProgressCount(10);
    // The label is plain text, so the & shows as written and is not read as a mnemonic or markup.
    form.SetMensagem(QStringLiteral("Lendo A&B..."));
    EXPECT_EQ(form.Message()->text(), QStringLiteral("Lendo A&B..."));
    EXPECT_EQ(form.Message()->textFormat(), Qt::PlainText);

    // Mensagem() changes at once, but the label only changes at the next DoProgress.
    form.SetNextMensagem(QStringLiteral("Gravando..."));
    EXPECT_EQ(form.Mensagem(), QStringLiteral("Gravando..."));
    EXPECT_EQ(form.Message()->text(), QStringLiteral("Lendo A&B..."));
    form.DoProgress(1);
    EXPECT_EQ(form.Message()->text(), QStringLiteral("Gravando..."));

    // The form has to be shown for the isVisible checks to mean anything.
    form.show();
    form.HideCounting();
    EXPECT_FALSE(form.findChild<QLabel*>(QStringLiteral("LabelProgress"))->isVisible());
    EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("Label2"))->isVisible());
}

// How the person asks to cancel.
enum class TPedido { Clique, Esc };

// The veto is asked only when cancelling is allowed and a handler is set. The handler receives
// true and may change it to false. The dialog stays visible in every case.
TEST(TFormMessageProgress, CancelRequestGoesThroughTheVeto) {
    struct TCaso {
        const char* Nome;
        bool PodeCancelar;
        std::optional<bool> Resposta; // what OnCancelProc answers; none: no event
        TPedido Pedido;
        bool Cancelado;
    };
    const TCaso casos[] = {
        {"click without event", true, std::nullopt, TPedido::Clique, true},
        {"Esc without event", true, std::nullopt, TPedido::Esc, true},
        {"click, event agrees", true, true, TPedido::Clique, true},
        {"click, event refuses", true, false, TPedido::Clique, false},
        {"Esc, event refuses", true, false, TPedido::Esc, false},
        {"Esc with cancel not allowed", false, true, TPedido::Esc, false},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const auto form = CriaProgresso(QStringLiteral("Compactação"),
                                        QStringLiteral("Compactando arquivo..."), caso.PodeCancelar, true);
        // Waits until the window is exposed so the simulated click or Esc reaches a mapped window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        int perguntas = 0;
        if (caso.Resposta) {
            form->SetOnCancelProc([&](TFormMessageProgress& quem, bool& podeCancelar) {
                EXPECT_EQ(&quem, form.get());
                EXPECT_TRUE(podeCancelar);
                podeCancelar = *caso.Resposta;
                ++perguntas;
            });
        }
        QPushButton* botao = BotaoCancelar(*form);
        if (caso.Pedido == TPedido::Clique)
            suporte::CliqueDoUsuario(botao);
        else
            suporte::Tecla(form.get(), Qt::Key_Escape);

        EXPECT_EQ(perguntas, caso.Resposta && caso.PodeCancelar ? 1 : 0);
        EXPECT_EQ(form->ProcessCanceled(), caso.Cancelado);
        EXPECT_EQ(botao->text(), caso.Cancelado ? QStringLiteral("Cancelando") : QStringLiteral("Cancelar"));
        EXPECT_EQ(botao->isEnabled(), caso.PodeCancelar && !caso.Cancelado);
        EXPECT_EQ(form->Message()->text(), caso.Cancelado ? QStringLiteral("Cancelando...")
                                                          : QStringLiteral("Compactando arquivo..."));
        EXPECT_TRUE(form->isVisible()) << "the dialog itself never stops anything";
    }
}

// Setting cancel and then withdrawing it restores the Cancelar text and enables the button again.
TEST(TFormMessageProgress, WithdrawnCancelOffersTheButtonAgain) {
    const auto form = CriaProgresso(QStringLiteral("Compactação"), QString(), true, true);
    form->SetProcessCanceled(true);
    form->SetProcessCanceled(false);
    EXPECT_FALSE(form->ProcessCanceled());
    EXPECT_EQ(BotaoCancelar(*form)->text(), QStringLiteral("Cancelar"));
    EXPECT_TRUE(BotaoCancelar(*form)->isEnabled());
}

TEST(TFormMessageProgress, Screen) {
    JanelaComBotao principal(QStringLiteral("Principal"));
    const auto form =
        CriaProgresso(QStringLiteral("Compactação"), QStringLiteral("Compactando arquivo..."), true, true);
    form->SetProgressCount(200000);
    form->DoProgress(123456);
    // Forces a repaint so the grab shows the counter and bar at 123456 of 200000.
    form->ForceUpdate();
    const QString arquivo = suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormMessageProgress.png");
    EXPECT_TRUE(form->grab().save(arquivo)) << arquivo.toStdString();
}

} // namespace
