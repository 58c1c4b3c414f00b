// The edit controls together in a small dialog, as a window of the system
// holds them: Enter and Shift+Enter walk through them and never reach the
// dialog's default button.
#include "support/Sandbox.h"
#include "ui/ListComboBox.h"
#include "ui/OrvNewCheckBox.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The dialog has six edit controls in one form. EditCodigo is disabled and the OK button takes no
// focus, so Enter only cycles through the five names in Ciclo.
class ControlesEdicaoTeste : public testing::Test {
protected:
    void SetUp() override {
        Dialogo.setWindowTitle(QStringLiteral("Dados da empresa"));
        auto* Layout = new QFormLayout(&Dialogo);
        EditNome = Cria<TOrvNewEdit>("EditNome");
        EditNome->SetText(QStringLiteral("Orvanta Matriz"));
        auto* EditCodigo = Cria<TOrvNewEdit>("EditCodigo");
        EditCodigo->SetText(QStringLiteral("007"));
        EditCodigo->setEnabled(false); // out of the way of Enter
        EditPasta = Cria<TOrvNewComboEdit>("EditPasta");
        EditPasta->SetText(QStringLiteral("/srv/orvanta/Dados/Base.fdb"));
        ComboSetor = Cria<TListComboBox>("ComboSetor");
        ComboSetor->addItems({"Administração", "Produção", "Vendas"});
        ComboSetor->SetItemsValues({"1", "3", "12"});
        CheckAtivo = Cria<TOrvNewCheckBox>("CheckAtivo");
        CheckAtivo->setText(QStringLiteral("Ativo"));
        CheckAtivo->setChecked(true);
        EditSenha = Cria<TOrvNewEdit>("EditSenha");
        EditSenha->setEchoMode(QLineEdit::Password);
        EditSenha->SetText(QStringLiteral("segredo"));
        Layout->addRow(QStringLiteral("Nome:"), EditNome);
        Layout->addRow(QStringLiteral("Código:"), EditCodigo);
        Layout->addRow(QStringLiteral("Banco de dados:"), EditPasta);
        Layout->addRow(QStringLiteral("Setor:"), ComboSetor);
        Layout->addRow(QString(), CheckAtivo);
        Layout->addRow(QStringLiteral("Senha:"), EditSenha);
        auto* Ok = new QPushButton(QStringLiteral("OK"), &Dialogo);
        Ok->setDefault(true);
        // Without focus, OK cannot enter the cycle; being the default, it would close the dialog
        // if Enter reached it.
        Ok->setFocusPolicy(Qt::NoFocus);
        // accept hides the dialog, so Dialogo.isVisible() shows whether the default button ever
        // fired.
        QObject::connect(Ok, &QPushButton::clicked, &Dialogo, &QDialog::accept);
        Layout->addRow(Ok);
        Dialogo.resize(460, Dialogo.sizeHint().height());
        Dialogo.show();
        Dialogo.activateWindow();
        // Key clicks go to the focus widget, which needs an active window; if activation fails,
        // the test stops.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialogo));
        EditNome->setFocus();
    }

    // Parents each control to Dialogo so it is deleted with the dialog. The object name is what
    // Foco reports and what findChild looks up.
    template <class TControle> TControle* Cria(const char* Nome) {
        auto* Controle = new TControle(&Dialogo);
        Controle->setObjectName(QLatin1String(Nome));
        return Controle;
    }

    // Returns an empty string when no widget has focus, which never matches a name in Ciclo.
    static QString Foco() {
        const QWidget* Foco = QApplication::focusWidget();
        return Foco ? Foco->objectName() : QString();
    }

    // Sends the key to whatever widget currently has focus, as a user typing would.
    static void Tecla(Qt::Key Tecla, Qt::KeyboardModifiers Modificadores = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Tecla, Modificadores);
    }

    QDialog Dialogo;
    TOrvNewEdit* EditNome = nullptr;
    TOrvNewComboEdit* EditPasta = nullptr;
    TListComboBox* ComboSetor = nullptr;
    TOrvNewCheckBox* CheckAtivo = nullptr;
    TOrvNewEdit* EditSenha = nullptr;
};

// Focus order of the enabled controls, in layout order.
const QStringList Ciclo{"EditNome", "EditPasta", "ComboSetor", "CheckAtivo", "EditSenha"};

} // namespace

TEST_F(ControlesEdicaoTeste, EnterWalksForwardAndShiftEnterBackRoundTheWindow) {
    const struct {
        const char* Caso;
        Qt::Key Tecla;
        Qt::KeyboardModifiers Modificadores;
        int Passo;
    } Casos[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 1},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, -1},
    };
    for (const auto& Caso : Casos) {
        SCOPED_TRACE(Caso.Caso);
        EditNome->setFocus();
        QStringList Visitados;
        // Presses the key once per control, so a full lap ends back on EditNome.
        for (int i = 0; i < Ciclo.size(); ++i) {
            Tecla(Caso.Tecla, Caso.Modificadores);
            Visitados << Foco();
        }
        QStringList Esperados;
        for (int i = 1; i <= Ciclo.size(); ++i)
            Esperados << Ciclo[(i * Caso.Passo + Ciclo.size()) % Ciclo.size()];
        EXPECT_EQ(Visitados, Esperados);
    }
    EXPECT_TRUE(Dialogo.isVisible()); // the default button was never pressed
}

// A handler that sets MoveToNextControl to false keeps focus where it is, Enter still does not
// reach the dialog, and the text is left unchanged.
TEST_F(ControlesEdicaoTeste, AHandlerThatClearsMoveToNextControlKeepsTheFocusAndStillSwallowsEnter) {
    QStringList Remetentes;
    const auto Veta = [&Remetentes](QWidget* Sender, bool& MoveToNextControl) {
        // The flag arrives as true, so moving on is the default.
        EXPECT_TRUE(MoveToNextControl);
        Remetentes << Sender->objectName();
        MoveToNextControl = false;
    };
    EditNome->OnEnterKeyPress = Veta;
    EditPasta->OnEnterKeyPress = Veta;
    ComboSetor->OnEnterKeyPress = Veta;
    CheckAtivo->OnEnterKeyPress = Veta;
    // EditSenha has no handler here, so only the first four controls are visited.
    for (const QString& Nome : Ciclo.first(4)) {
        Dialogo.findChild<QWidget*>(Nome)->setFocus();
        Tecla(Qt::Key_Return);
        EXPECT_EQ(Foco(), Nome);
    }
    EXPECT_EQ(Remetentes, Ciclo.first(4));
    EXPECT_TRUE(Dialogo.isVisible());
    EXPECT_EQ(EditNome->text(), "Orvanta Matriz");
}

TEST_F(ControlesEdicaoTeste, AHandlerMayLetTheFocusMoveOn) {
    int Chamadas = 0;
    // This handler leaves the flag alone, so focus moves on after it runs exactly once.
    CheckAtivo->OnEnterKeyPress = [&](TOrvNewCheckBox* Sender, bool&) {
        EXPECT_EQ(Sender, CheckAtivo);
        ++Chamadas;
    };
    CheckAtivo->setFocus();
    Tecla(Qt::Key_Return);
    EXPECT_EQ(Foco(), "EditSenha");
    EXPECT_EQ(Chamadas, 1);
    EXPECT_TRUE(CheckAtivo->isChecked()); // Enter does not toggle it
}

TEST_F(ControlesEdicaoTeste, RenderedToTheScreensFolder) {
    EditPasta->setFocus();
    // Saves a PNG of the dialog with EditPasta focused; the test fails only if the file cannot be
    // written.
    const QString Arquivo = suporte::Sandbox::PastaTelas() + QStringLiteral("/ControlesEdicao.png");
    EXPECT_TRUE(Dialogo.grab().save(Arquivo)) << Arquivo.toStdString();
}
