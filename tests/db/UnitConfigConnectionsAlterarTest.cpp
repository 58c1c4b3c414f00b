// The edit dialog over definitions written into the real definition file.
#include "db/UnitConfigConnectionsAlterar.h"

#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "platform/ArquivoIni.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "ui/ListComboBox.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using suporte::MensagemVista;
using suporte::Sandbox;

namespace {

// Each test starts from one section named Matriz, written to disk and then loaded into the
// manager. The dialog therefore opens on known values, and the file can be reread afterward to see
// exactly what a save changed.
class EditaConexao : public testing::Test {
protected:
    void SetUp() override {
        // abc as the dialogs encode it, and a stale plain password beside it.
        suporte::GravaArquivo(ArquivoConexoes(), QByteArrayLiteral("[Matriz]\n"
                                                                   "DriverID=FB\n"
                                                                   "Database=/dados/MATRIZ.FDB\n"
                                                                   "User_Name=SYSDBA\n"
                                                                   "Password=antiga\n"
                                                                   "xPassword=NjE2MjYz\n"
                                                                   "VendorLib=libfbclient.so.2\n"
                                                                   "lc_ctype=WIN1252\n"
                                                                   "Empresa=7\n"
                                                                   "CharacterSet=WIN1252\n"));
        // The manager must point at the file just written before it loads. Otherwise
        // CarregaConexoes would read whatever file it pointed at before, and Matriz would be
        // missing.
        FDManager().SetArquivoConexoes(ArquivoConexoes());
        FDManager().CarregaConexoes();
        RestauraSenhas();
    }

    // Opens the dialog as the manager does; Age runs on it once it is shown.
    bool Abre(const std::function<void(TFormConfigConnectionsAlterar&)>& Age) {
        // The handler is registered before AlteraConexao runs, because the dialog is modal and the
        // call does not return until it closes. The handler is what drives it in the meantime.
        suporte::RespondeModal([Age](QWidget* janela) {
            auto* dialogo = qobject_cast<TFormConfigConnectionsAlterar*>(janela);
            ASSERT_NE(dialogo, nullptr);
            Age(*dialogo);
            // If Age left the dialog open, for example after a refusal, rejecting it ends the
            // modal loop. That is the case where Abre returns false, as in
            // RecusasEPerguntasDeixamODialogoAberto.
            if (dialogo->isVisible()) {
                dialogo->reject();
            }
        });
        // The name is passed in lower case, yet the Matriz section is found and the title shows
        // "Matriz", so the lookup ignores case.
        return AlteraConexao(QStringLiteral("matriz"));
    }

    // The answers are queued before the click, because each message box is modal and would
    // otherwise block the OK. The result is every message seen, with its text and focused button.
    // An empty list of buttons paired with an empty result means OK went through without any
    // question.
    static QList<MensagemVista> Confirma(TFormConfigConnectionsAlterar& dialogo, const QStringList& botoes) {
        auto vistas = suporte::RespondeMensagens(botoes);
        QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
        return *vistas;
    }

    // Reads the grid row by row as name=value. Both columns of every row must hold an item, since
    // item() gives null for an empty cell.
    static QStringList Grade(const QTableWidget& grade) {
        QStringList linhas;
        for (int i = 0; i < grade.rowCount(); ++i) {
            linhas << grade.item(i, 0)->text() + u'=' + grade.item(i, 1)->text();
        }
        return linhas;
    }

    // Rereads the file from disk on each call, so it shows what the dialog wrote rather than what
    // the manager holds in memory. A key that is absent reads back as an empty string.
    static QString NoArquivo(const QString& chave) {
        return plataforma::ArquivoIni::Le(ArquivoConexoes()).LeTexto(QStringLiteral("Matriz"), chave);
    }
};

TEST_F(EditaConexao, CarregaOsCamposEOsOutrosParametrosOrdenados) {
    EXPECT_TRUE(Abre([](TFormConfigConnectionsAlterar& d) {
        // The title is "Editar - " followed by the section's own spelling, not the lower-case name
        // passed in.
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Editar - Matriz"));
        EXPECT_EQ(d.EditNome->Text(), QStringLiteral("Matriz"));
        EXPECT_FALSE(d.EditNome->isEnabled());
        // Empresa=7 from the section appears in the number field rather than in the grid.
        EXPECT_EQ(d.EditNumero->AsInteger(), 7);
        EXPECT_EQ(d.ComboTipo->ValueText(), QStringLiteral("FB"));
        EXPECT_EQ(d.EditArquivo->Text(), QStringLiteral("/dados/MATRIZ.FDB"));
        EXPECT_EQ(d.EditUser->Text(), QStringLiteral("SYSDBA"));
        // xPassword wins over a plain password.
        EXPECT_EQ(d.EditPassword->text(), QStringLiteral("abc"));
        // Sorted without regard to case.
        EXPECT_EQ(Grade(*d.ParamEditor),
                  QStringList({QStringLiteral("CharacterSet=WIN1252"), QStringLiteral("lc_ctype=WIN1252"),
                               QStringLiteral("VendorLib=libfbclient.so.2")}));
        // Names in column 0 are locked and values in column 1 are editable, so the grid can change
        // or empty a value but not rename a parameter.
        EXPECT_FALSE(d.ParamEditor->item(0, 0)->flags().testFlag(Qt::ItemIsEditable));
        EXPECT_TRUE(d.ParamEditor->item(0, 1)->flags().testFlag(Qt::ItemIsEditable));
        d.grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormConfigConnectionsAlterar.png"));

        // A value emptied in the grid removes the parameter; a new password
        // goes encoded only.
        d.ParamEditor->item(2, 1)->setText(QString());
        d.EditPassword->setFocus();
        // End before typing appends to the loaded abc, so the saved password becomes abcd.
        QTest::keyClick(d.EditPassword, Qt::Key_End);
        QTest::keyClicks(d.EditPassword, QStringLiteral("d"));
        EXPECT_TRUE(Confirma(d, {}).isEmpty());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }));
    EXPECT_EQ(NoArquivo(QStringLiteral("VendorLib")), QString());
    EXPECT_EQ(NoArquivo(QStringLiteral("CharacterSet")), QStringLiteral("WIN1252"));
    // The stale plain Password line is removed by the save. Protocol stays absent because the
    // server field was left empty; compare NumeroZero, where a server brings Protocol=TCPIP.
    EXPECT_EQ(NoArquivo(QStringLiteral("Password")), QString());
    EXPECT_EQ(DecodificaSenha(NoArquivo(QStringLiteral("xPassword"))), QStringLiteral("abcd"));
    EXPECT_EQ(NoArquivo(QStringLiteral("Protocol")), QString());
    // Memory gives back the plain abcd while the file holds only its encoded form.
    EXPECT_EQ(ParametroConexao(QStringLiteral("Matriz"), QStringLiteral("Password")), QStringLiteral("abcd"));
}

// Zero is accepted by the edit dialog and written as Empresa=0. The list that CarregaListaConexoes
// builds then drops the connection, so with Matriz the only section it comes out empty.
TEST_F(EditaConexao, NumeroZeroAceitoTiraDaListaDeEmpresas) {
    EXPECT_TRUE(Abre([](TFormConfigConnectionsAlterar& d) {
        d.EditNumero->setFocus();
        QTest::keyClick(d.EditNumero, Qt::Key_End);
        // End and a single Backspace erase the one digit 7 before 0 is typed.
        QTest::keyClick(d.EditNumero, Qt::Key_Backspace);
        QTest::keyClicks(d.EditNumero, QStringLiteral("0"));
        d.EditServidor->setFocus();
        // Giving a server also makes the save add Protocol=TCPIP, checked below.
        QTest::keyClicks(d.EditServidor, QStringLiteral("srv01"));
        EXPECT_TRUE(Confirma(d, {}).isEmpty());
    }));
    EXPECT_EQ(NoArquivo(QStringLiteral("Empresa")), QStringLiteral("0"));
    EXPECT_EQ(NoArquivo(QStringLiteral("Server")), QStringLiteral("srv01"));
    EXPECT_EQ(NoArquivo(QStringLiteral("Protocol")), QStringLiteral("TCPIP"));
    TOrvConnectionsList lista;
    CarregaListaConexoes(lista);
    EXPECT_EQ(lista.Count(), 0);
}

TEST_F(EditaConexao, RecusasEPerguntasDeixamODialogoAberto) {
    // The whole file is captured as text, so the final comparison proves that none of the three
    // refusals wrote anything.
    const QString antes = QString::fromUtf8(suporte::LeArquivo(ArquivoConexoes()));
    EXPECT_FALSE(Abre([](TFormConfigConnectionsAlterar& d) {
        // An empty database field is a hard refusal: a single OK-only message, and focus back on
        // that field.
        d.EditArquivo->SetText(QString());
        QList<MensagemVista> vistas = Confirma(d, {QStringLiteral("OK")});
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_EQ(vistas[0].Texto, QStringLiteral("Arquivo/Banco de dados não informado!"));
        EXPECT_EQ(d.focusWidget(), d.EditArquivo);

        d.EditArquivo->SetText(QStringLiteral("/dados/MATRIZ.FDB"));
        d.EditUser->SetText(QString());
        d.EditPassword->SetText(QString());
        // OK to the user question lets the check go on to the password question. Cancel there
        // stops it, leaving focus on the password field and the dialog open.
        vistas = Confirma(d, {QStringLiteral("OK"), QStringLiteral("Cancel")});
        ASSERT_EQ(vistas.size(), 2);
        EXPECT_EQ(vistas[0].Texto,
                  QStringLiteral("Usuário para conexão não informado! Deseja continuar mesmo "
                                 "assim?"));
        // Cancel is the default button of the question, so Enter alone would not continue.
        EXPECT_EQ(vistas[0].Foco, QStringLiteral("Cancel"));
        EXPECT_EQ(vistas[1].Texto,
                  QStringLiteral("Senha do usuário para conexão não informado! Deseja continuar "
                                 "mesmo assim?"));
        EXPECT_EQ(d.focusWidget(), d.EditPassword);
        EXPECT_TRUE(d.isVisible());

        // Gone meanwhile (another manager deleted it): nothing to write.
        TDefinicaoConexao* definicao = FDManager().Procura(QStringLiteral("Matriz"));
        // Procura is dereferenced without a check because SetUp loaded Matriz. After Exclui, the
        // next OK finds no definition to write, and the file stays as captured.
        FDManager().Exclui(*definicao);
        d.EditUser->SetText(QStringLiteral("SYSDBA"));
        d.EditPassword->SetText(QStringLiteral("abc"));
        vistas = Confirma(d, {QStringLiteral("OK")});
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_EQ(vistas[0].Texto,
                  QStringLiteral("Conexão Matriz não encontrada na configuração atual de acesso ao "
                                 "banco de dados!"));
    }));
    EXPECT_EQ(QString::fromUtf8(suporte::LeArquivo(ArquivoConexoes())), antes);
}

// No SetUp here and no modal handler is registered, so for an unknown name only the message box is
// expected and AlteraConexao returns false.
TEST(AlteraConexao, NomeInexistente) {
    FDManager().SetArquivoConexoes(ArquivoConexoes());
    auto vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    EXPECT_FALSE(AlteraConexao(QStringLiteral("Fantasma")));
    ASSERT_EQ(vistas->size(), 1);
    EXPECT_EQ(vistas->at(0).Texto, QStringLiteral("Conexão Fantasma não encontrada na configuração atual de "
                                                  "acesso ao banco de dados!"));
}

} // namespace
