/*
 * Tests for PedePastaBase, which asks for the base installation folder. It takes the folder by
 * reference and returns whether it was confirmed. Pede passes the starting folder in and queues a
 * handler that acts on the window once it is active. The handler must close the window, since the
 * call blocks until then. The tests show that the folder given is replaced only on confirmation. A
 * blank field shows an error and keeps the window open. Enter in the field moves the focus to the
 * Ok button, as Tab would.
 */
#include "app/UnitPegaPastaBase.h"

#include "support/Dialogos.h"
#include "support/Sandbox.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The error text expected whenever the folder is left blank.
const QString ErroPastaEmBranco = QStringLiteral("Falta informar o diretório base de instação dos sistemas!");

struct Resultado {
    bool confirmado = false;
    QString pasta;
};

// Opens the window with `inicial` through PedePastaBase and lets `acao` use
// it as a person would; `acao` must close it.
Resultado Pede(const QString& inicial, const std::function<void(QDialog*)>& acao) {
    suporte::RespondeModal([acao](QWidget* janela) {
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
        acao(qobject_cast<QDialog*>(janela));
    });
    // The folder starts as `inicial` and is passed by reference, so it keeps that value unless the
    // window confirms a new one.
    Resultado resultado{false, inicial};
    resultado.confirmado = PedePastaBase(resultado.pasta);
    return resultado;
}

QLineEdit* Campo(const QDialog* janela) {
    return janela->findChild<QLineEdit*>(QStringLiteral("EditPasta"));
}

// Answers the error the next step shows, noting its text.
void RespondeErro(QStringList& erros) {
    // Queued before the step because the error is modal and blocks that step until it is answered.
    suporte::RespondeModal([&erros](QWidget* dialogo) {
        erros << dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });
}

} // namespace

TEST(PedePastaBase, WindowPartsAndScreen) {
    const Resultado resultado = Pede(QStringLiteral("/opt/Sistemas/"), [](QDialog* janela) {
        EXPECT_EQ(janela->windowTitle(), QStringLiteral("Pasta Base de Instação"));
        // The window is expected to be exactly 458 by 137 pixels.
        EXPECT_EQ(janela->size(), QSize(458, 137));
        EXPECT_FALSE(janela->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                              Qt::WindowContextHelpButtonHint));
        EXPECT_EQ(
            janela->findChild<QLabel*>(QStringLiteral("LabelInfo"))->text(),
            QStringLiteral("Informe abaixo a pasta base (diretório raiz) onde deverão ser instalados os "
                           "sistemas!"));
        EXPECT_EQ(Campo(janela)->text(), QStringLiteral("/opt/Sistemas/"));
        // The field has the focus as soon as the window opens.
        EXPECT_EQ(QApplication::focusWidget(), Campo(janela));
        EXPECT_TRUE(
            janela->grab().save(suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormPastaBase.png")));
        suporte::Clica(janela, QStringLiteral("O&k"));
    });
    EXPECT_TRUE(resultado.confirmado);
    EXPECT_EQ(resultado.pasta, QStringLiteral("/opt/Sistemas/"));
}

// The ways out of the window: the folder typed is taken only when confirmed.
TEST(PedePastaBase, ConfirmAndCancel) {
    const struct {
        const char* como;
        std::function<void(QDialog*)> fecha;
        bool confirmado;
    } casos[] = {
        {"O&k clicked", [](QDialog* janela) { suporte::Clica(janela, QStringLiteral("O&k")); }, true},
        {"Alt+K", [](QDialog* janela) { suporte::Tecla(janela, Qt::Key_K, Qt::AltModifier); }, true},
        {"Enter, Enter",
         [](QDialog* janela) {
             // The first Enter moves the focus from the field to the Ok button and the second
             // presses it.
             suporte::Tecla(janela, Qt::Key_Return);
             suporte::Tecla(janela, Qt::Key_Return);
         },
         true},
        {"Escape", [](QDialog* janela) { suporte::Tecla(janela, Qt::Key_Escape); }, false},
        {"title-bar close", [](QDialog* janela) { janela->close(); }, false},
    };
    for (const auto& caso : casos) {
        const Resultado resultado = Pede(QStringLiteral("/antiga"), [&caso](QDialog* janela) {
            // Selecting all first makes the typed text replace "/antiga" rather than add to it.
            Campo(janela)->selectAll();
            QTest::keyClicks(Campo(janela), QStringLiteral("/srv/Sistemas"));
            caso.fecha(janela);
        });
        EXPECT_EQ(resultado.confirmado, caso.confirmado) << caso.como;
        // Confirmed cases return the typed folder; the others leave "/antiga" untouched.
        EXPECT_EQ(resultado.pasta,
                  caso.confirmado ? QStringLiteral("/srv/Sistemas") : QStringLiteral("/antiga"))
            << caso.como;
    }
}

TEST(PedePastaBase, EnterMovesTheFocusLikeTab) {
    Pede(QStringLiteral("/srv"), [](QDialog* janela) {
        suporte::Tecla(janela, Qt::Key_Return);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_EQ(janela->focusWidget(), janela->findChild<QPushButton*>(QStringLiteral("ButtonOk")));
        suporte::Tecla(janela, Qt::Key_Escape);
    });
}

// Leaving the field blank, by Tab or Enter, or confirming it blank shows the
// error and puts the focus back (the window being active again once the
// error is closed); the window stays open.
TEST(PedePastaBase, BlankFolderIsRefusedAndKeepsTheFocus) {
    const struct {
        QString texto;
        std::function<void(QDialog*)> sai;
    } casos[] = {
        {QString(), [](QDialog* janela) { suporte::Tecla(janela, Qt::Key_Tab); }},
        {QStringLiteral("   "), [](QDialog* janela) { suporte::Tecla(janela, Qt::Key_Return); }},
        {QStringLiteral(" "), [](QDialog* janela) { suporte::Clica(janela, QStringLiteral("O&k")); }},
    };
    for (const auto& [texto, sai] : casos) {
        QStringList erros;
        const Resultado resultado =
            Pede(QStringLiteral("/antiga"), [&, texto = texto, sai = sai](QDialog* janela) {
                Campo(janela)->setText(texto);
                RespondeErro(erros);
                sai(janela);
                EXPECT_TRUE(janela->isVisible());
                // After the error is closed, the focus is back in the field.
                EXPECT_EQ(janela->focusWidget(), Campo(janela));
                // Escape closes the window so that Pede returns, and the result is not confirmed.
                suporte::Tecla(janela, Qt::Key_Escape);
            });
        EXPECT_EQ(erros, QStringList{ErroPastaEmBranco}) << "blanks: " << texto.size();
        EXPECT_FALSE(resultado.confirmado);
        EXPECT_EQ(resultado.pasta, QStringLiteral("/antiga"));
    }
}

TEST(PedePastaBase, FolderBrowserFillsTheField) {
    const QString escolhida = suporte::Sandbox::NovaPasta(QStringLiteral("Sistemas"));
    const Resultado resultado = Pede(QString(), [&escolhida](QDialog* janela) {
        // Queued before the browse click because the folder browser is modal within that click.
        suporte::RespondeModal([&escolhida](QWidget* navegador) {
            auto* dialogo = qobject_cast<QFileDialog*>(navegador);
            ASSERT_NE(dialogo, nullptr);
            dialogo->selectFile(escolhida);
            // Accepting the browser with the sandbox folder selected is expected to copy that path
            // into the field.
            QMetaObject::invokeMethod(dialogo, &QDialog::accept);
        });
        suporte::Clica(janela, QStringLiteral("ButtonProcura"));
        EXPECT_EQ(Campo(janela)->text(), escolhida);
        suporte::Clica(janela, QStringLiteral("O&k"));
    });
    EXPECT_TRUE(resultado.confirmado);
    EXPECT_EQ(resultado.pasta, escolhida);
}
