// Escape in a dialog cancels the dialog whichever field has the focus, as the
// cancel button of a Windows dialog takes the key first; the fields that
// restore their value on Escape do so only outside dialogs.
#include "ui/ListComboBox.h"
#include "ui/OrvNewNumEdit.h"

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A field as the person left it before pressing Escape: a value committed,
// then changed.
struct Campo {
    const char* Nome;
    std::function<QWidget*(QWidget* Dono)> Cria;
    std::function<void(QWidget*)> Altera;
    std::function<QString(QWidget*)> Valor;
};

TEST(EscapeNoDialogo, CancelaODialogoEDeixaOCampoComoEstava) {
    const Campo campos[] = {
        {"numeric field",
         [](QWidget* Dono) {
             auto* Edit = new TOrvNewNumEdit(Dono);
             Edit->SetAsInteger(42);
             return Edit;
         },
         [](QWidget* W) {
             static_cast<TOrvNewNumEdit*>(W)->selectAll();
             QTest::keyClicks(W, QStringLiteral("99"));
         },
         [](QWidget* W) { return static_cast<TOrvNewNumEdit*>(W)->text(); }},
        {"value list",
         [](QWidget* Dono) {
             auto* Combo = new TListComboBox(Dono);
             Combo->addItems({QStringLiteral("Matriz"), QStringLiteral("Filial")});
             Combo->SetItemsValues({QStringLiteral("1"), QStringLiteral("2")});
             Combo->Loaded();
             return Combo;
         },
         [](QWidget* W) { QTest::keyClick(W, Qt::Key_Down); },
         [](QWidget* W) { return static_cast<TListComboBox*>(W)->currentText(); }},
    };
    for (const Campo& campo : campos) {
        SCOPED_TRACE(campo.Nome);
        QDialog dialogo;
        auto* layout = new QVBoxLayout(&dialogo);
        QWidget* controle = campo.Cria(&dialogo);
        layout->addWidget(controle);
        QString antes;
        QTimer::singleShot(0, &dialogo, [&] {
            controle->setFocus();
            campo.Altera(controle);
            antes = campo.Valor(controle);
            QTest::keyClick(controle, Qt::Key_Escape);
        });
        // A key the dialog never sees would leave it open: end it with a
        // result of its own rather than hang.
        QTimer::singleShot(10000, &dialogo, [&] { dialogo.done(-1); });
        EXPECT_EQ(dialogo.exec(), QDialog::Rejected);
        EXPECT_EQ(campo.Valor(controle), antes);
        EXPECT_NE(antes, QString());
    }
}

} // namespace
