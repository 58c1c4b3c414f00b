// The new-connection dialog, typed into and answered as a person does, with
// the real definition file and real Firebird databases.
#include "db/UnitConfigConnectionsIncluir.h"

#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "platform/ArquivoIni.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/ServidorFirebird.h"
#include "ui/ListComboBox.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using suporte::MensagemVista;
using suporte::Sandbox;

namespace {

// Each test starts from an empty definition file loaded into the manager and a fresh company
// database. The dialog is shown without a modal loop, so its fields can be typed into directly.
class NovaConexao : public testing::Test {
protected:
    void SetUp() override {
        // The file the program would create on its first write: later look-ups
        // find it where the registry says.
        suporte::GravaArquivo(ArquivoConexoes(), QByteArray());
        FDManager().SetArquivoConexoes(ArquivoConexoes());
        FDManager().CarregaConexoes();
        // A new folder per test keeps the database apart from the file other tests point at.
        FBanco = Sandbox::NovaPasta(QStringLiteral("dados")) + QStringLiteral("/EMPRESA.FDB");
        suporte::CriaBancoEmpresa(FBanco);
        dialogo.show();
        // Key clicks need a window that is actually on screen, so the test waits until it is
        // exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialogo));
    }

    // Types into a field as a person does: whatever it held is erased with
    // Backspace from its end, then the keys.
    static void Digita(QLineEdit* campo, const QString& texto) {
        // The number of Backspaces equals the current length. The number field's default "0" (see
        // Aparencia) therefore takes one press, and an empty text only clears the field.
        campo->setFocus();
        QTest::keyClick(campo, Qt::Key_End);
        for (qsizetype i = campo->text().size(); i > 0; --i) {
            QTest::keyClick(campo, Qt::Key_Backspace);
        }
        QTest::keyClicks(campo, texto);
    }

    // Fields are filled in the dialog's tab order. The server defaults to empty, which makes the
    // connection test open the file without a server.
    void Preenche(const QString& numero, const QString& nome, const QString& arquivo, const QString& usuario,
                  const QString& senha, const QString& servidor = QString()) {
        Digita(dialogo.EditNumero, numero);
        Digita(dialogo.EditNome, nome);
        Digita(dialogo.EditServidor, servidor);
        Digita(dialogo.EditArquivo, arquivo);
        Digita(dialogo.EditUser, usuario);
        Digita(dialogo.EditPassword, senha);
    }

    // Clicks O&k and answers the messages that come with Botoes.
    QList<MensagemVista> Confirma(const QStringList& botoes) {
        // The answers are queued before the click, because each message box is modal and would
        // block it. The returned list holds every message that came, in order.
        auto vistas = suporte::RespondeMensagens(botoes);
        QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
        return *vistas;
    }

    // The definition as the file now holds it.
    static QStringList NoArquivo(const QString& nome) {
        // Chaves returns keys in the order the file holds them. Whole-list comparisons below
        // therefore also check that the dialog writes DriverID, Database and Empresa in that
        // order.
        const plataforma::ArquivoIni ini = plataforma::ArquivoIni::Le(ArquivoConexoes());
        QStringList linhas;
        for (const QString& chave : ini.Chaves(nome)) {
            linhas << chave + u'=' + ini.LeTexto(nome, chave);
        }
        return linhas;
    }

    // Path of the database created in SetUp, used as the file field by most tests.
    QString FBanco;
    // A member, so it is built before SetUp runs and destroyed with the fixture.
    TFormConfigConnectionsIncluir dialogo;
};

TEST_F(NovaConexao, Aparencia) {
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Novo banco de dados"));
    // The dialog opens at a fixed size of 322 by 296.
    EXPECT_EQ(dialogo.size(), QSize(322, 296));
    EXPECT_EQ(dialogo.ComboTipo->currentText(), QStringLiteral("Firebird"));
    // The combo shows "Firebird" but reports "FB", the value written as DriverID.
    EXPECT_EQ(dialogo.ComboTipo->ValueText(), QStringLiteral("FB"));
    EXPECT_EQ(dialogo.EditNumero->Text(), QStringLiteral("0"));
    EXPECT_EQ(dialogo.EditPassword->echoMode(), QLineEdit::Password);
    dialogo.grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormConfigConnectionsIncluir.png"));
}

// Matriz exists with number 1. The cases run in sequence on the same open dialog, each refused
// with one message and the dialog left open.
TEST_F(NovaConexao, RecusasNaOrdemComOFocoNoCampo) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    struct Caso {
        QString numero, nome, arquivo;
        QString mensagem;
        QWidget* foco;
    };
    // The order matters: empty name, then a duplicate name, compared without regard to case
    // ("MATRIZ" against "Matriz"), then number 0, then empty file. The second case carries number
    // 0 but gets the name message, proving the name is checked first.
    const Caso casos[] = {
        {QStringLiteral("3"), QString(), FBanco, QStringLiteral("Nome da empresa/conexão não informado."),
         dialogo.EditNome},
        // An existing name is refused before the number is looked at.
        {QStringLiteral("0"), QStringLiteral("MATRIZ"), FBanco,
         QStringLiteral(
             "Não foi possível criar a conexão MATRIZ. Já existe uma configuração de banco de dados "
             "com este nome!"),
         nullptr},
        {QStringLiteral("0"), QStringLiteral("Filial"), FBanco,
         QStringLiteral("Número para empresa não informado."), dialogo.EditNumero},
        {QStringLiteral("2"), QStringLiteral("Filial"), QString(),
         QStringLiteral("Nome do banco de dados (arquivo) não informado."), dialogo.EditArquivo},
    };
    for (const Caso& caso : casos) {
        // User and password stay empty, but every case is refused before those questions, so a
        // single OK answers each one.
        Preenche(caso.numero, caso.nome, caso.arquivo, QString(), QString());
        const QList<MensagemVista> vistas = Confirma({QStringLiteral("OK")});
        ASSERT_EQ(vistas.size(), 1) << caso.mensagem.toStdString();
        EXPECT_EQ(vistas[0].Texto, caso.mensagem);
        // The duplicate-name case has a null focus, so its focus is not checked.
        if (caso.foco) {
            EXPECT_EQ(dialogo.focusWidget(), caso.foco) << caso.mensagem.toStdString();
        }
        EXPECT_TRUE(dialogo.isVisible());
    }
    // None of the refused cases created Filial.
    EXPECT_FALSE(FDManager().Existe(QStringLiteral("Filial")));
}

TEST_F(NovaConexao, UsuarioESenhaVaziosPerguntamComCancelarEmFoco) {
    Preenche(QStringLiteral("4"), QStringLiteral("Loja"), FBanco, QString(), QString());
    // Cancel to the first question stops the save and returns focus to the user field.
    QList<MensagemVista> vistas = Confirma({QStringLiteral("Cancel")});
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_EQ(vistas[0].Texto,
              QStringLiteral("Usuário para login no banco de dados não informado.\n\nConfirma "
                             "continuar mesmo assim?"));
    EXPECT_EQ(vistas[0].Foco, QStringLiteral("Cancel"));
    EXPECT_EQ(dialogo.focusWidget(), dialogo.EditUser);

    // OK to both: the embedded engine opens it without a password, and the
    // definition is stored without one.
    vistas = Confirma({QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
    ASSERT_EQ(vistas.size(), 3);
    EXPECT_EQ(vistas[1].Texto, QStringLiteral("Senha para login no banco de dados não informada.\n\nConfirma "
                                              "continuar mesmo assim?"));
    EXPECT_EQ(vistas[1].Foco, QStringLiteral("Cancel"));
    EXPECT_EQ(vistas[2].Texto, QStringLiteral("Conexão com o servidor Loja efetuada com sucesso !"));
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    // Only three keys are written, in this order: no User_Name, Password, xPassword, Server or
    // Protocol when those fields are empty.
    EXPECT_EQ(NoArquivo(QStringLiteral("Loja")),
              QStringList({QStringLiteral("DriverID=FB"), QStringLiteral("Database=") + FBanco,
                           QStringLiteral("Empresa=4")}));
}

TEST_F(NovaConexao, ComSenhaGuardaSoACodificadaEAMemoriaTemAPura) {
    // The password is longer than 28 characters, so its encoded form breaks the line, as
    // SenhaConexaoTest shows. It must still decode intact after a round trip through the file.
    Preenche(QStringLiteral("1234"), QStringLiteral("Central"), FBanco, QStringLiteral("SYSDBA"),
             QStringLiteral("uma senha bem longa com mais de 28 letras"));
    const QList<MensagemVista> vistas = Confirma({QStringLiteral("OK")});
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_EQ(vistas[0].Texto, QStringLiteral("Conexão com o servidor Central efetuada com sucesso !"));
    const QStringList linhas = NoArquivo(QStringLiteral("Central"));
    // A grouped "1.234" would read back as no company at all.
    EXPECT_TRUE(linhas.contains(QStringLiteral("Empresa=1234"))) << linhas.join(u'|').toStdString();
    // No plain Password line is written; only xPassword carries the secret.
    EXPECT_FALSE(std::any_of(linhas.begin(), linhas.end(), [](const QString& linha) {
        return linha.startsWith(QStringLiteral("Password="));
    }));
    EXPECT_EQ(DecodificaSenha(plataforma::ArquivoIni::Le(ArquivoConexoes())
                                  .LeTexto(QStringLiteral("Central"), QStringLiteral("xPassword"))),
              QStringLiteral("uma senha bem longa com mais de 28 letras"));
    EXPECT_EQ(ParametroConexao(QStringLiteral("Central"), QStringLiteral("Password")),
              QStringLiteral("uma senha bem longa com mais de 28 letras"));
    // The new connection is listed with number 1234, read back from the file as a whole number.
    TOrvConnectionsList lista;
    CarregaListaConexoes(lista);
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.GetItem(0)->Numero, 1234);
}

// A database file that does not exist makes the connection test fail. Its message begins the same
// way whatever the engine reports, and nothing reaches either the manager or the file.
TEST_F(NovaConexao, TesteQueFalhaNaoGuardaNada) {
    Preenche(QStringLiteral("5"), QStringLiteral("Perdida"), Sandbox::Raiz() + QStringLiteral("/nada.fdb"),
             QStringLiteral("SYSDBA"), QStringLiteral("x"));
    const QList<MensagemVista> vistas = Confirma({QStringLiteral("OK")});
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_TRUE(vistas[0].Texto.startsWith(QStringLiteral("Não foi possível estabelecer conexão")))
        << vistas[0].Texto.toStdString();
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_FALSE(FDManager().Existe(QStringLiteral("Perdida")));
    EXPECT_TRUE(NoArquivo(QStringLiteral("Perdida")).isEmpty());
}

// A running server holds the database in its own folder. Giving its address makes the test connect
// through it, and the section then carries Server and Protocol=TCPIP.
TEST_F(NovaConexao, ComServidorTestaEGuardaPorTcp) {
    suporte::ServidorFirebird servidor;
    const QString banco = servidor.PastaDados() + QStringLiteral("/REMOTO.FDB");
    suporte::CriaBancoEmpresa(banco);
    Preenche(QStringLiteral("9"), QStringLiteral("Remota"), banco, QStringLiteral("SYSDBA"),
             suporte::ServidorFirebird::Senha(), servidor.Servidor());
    const QList<MensagemVista> vistas = Confirma({QStringLiteral("OK")});
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_EQ(vistas[0].Texto, QStringLiteral("Conexão com o servidor Remota efetuada com sucesso !"));
    const QStringList linhas = NoArquivo(QStringLiteral("Remota"));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Server=") + servidor.Servidor()));
    EXPECT_TRUE(linhas.contains(QStringLiteral("Protocol=TCPIP")));
}

TEST_F(NovaConexao, F4AbreOArquivoNaPastaDoCampoEOEscolhidoOcupaOCampo) {
    const QString outro = Sandbox::NovaPasta(QStringLiteral("outra")) + QStringLiteral("/OUTRO.FDB");
    suporte::CriaBancoEmpresa(outro);
    Digita(dialogo.EditArquivo, FBanco);
    QString titulo;
    QString pasta;
    // Registered before F4 because the file dialog is modal. The handler records the title and
    // starting folder, then picks the other database.
    suporte::RespondeModal([&](QWidget* janela) {
        auto* arquivos = qobject_cast<QFileDialog*>(janela);
        ASSERT_NE(arquivos, nullptr);
        titulo = arquivos->windowTitle();
        pasta = arquivos->directory().absolutePath();
        // Picked in the list and confirmed with the dialog's own button.
        arquivos->selectFile(outro);
        auto* caixa = arquivos->findChild<QDialogButtonBox*>();
        ASSERT_NE(caixa, nullptr);
        QTest::mouseClick(caixa->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    QTest::keyClick(dialogo.EditArquivo, Qt::Key_F4);
    EXPECT_EQ(titulo, QStringLiteral("Abrir arquivo"));
    // The dialog starts in the folder of the text already in the field.
    EXPECT_EQ(pasta, QFileInfo(FBanco).absolutePath());
    // The chosen path replaces the field's text.
    EXPECT_EQ(dialogo.EditArquivo->Text(), outro);
}

// With no suggested database, IncluiConexao opens the dialog with an empty file field. Escape
// cancels it, so the call returns false.
TEST(IncluiConexao, SemBancoSugeridoOCampoFicaVazioECancelarNaoCria) {
    EXPECT_TRUE(BancoSugerido().isEmpty());
    // A placeholder that differs from any real field text, so a handler that never ran cannot pass
    // for an empty field.
    QString arquivo = QStringLiteral("<não visto>");
    suporte::RespondeModal([&](QWidget* janela) {
        auto* dialogo = qobject_cast<TFormConfigConnectionsIncluir*>(janela);
        ASSERT_NE(dialogo, nullptr);
        arquivo = dialogo->EditArquivo->Text();
        // From the first field, a numeric one that keeps Escape to itself
        // outside a dialog.
        dialogo->EditNumero->setFocus();
        suporte::Tecla(dialogo, Qt::Key_Escape);
    });
    EXPECT_FALSE(IncluiConexao(true));
    EXPECT_EQ(arquivo, QString());
}

} // namespace
