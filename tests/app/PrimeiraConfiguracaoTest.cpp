// A first start on a machine without any company connection: from the
// question to the new connection listed on the first page.
#include "app/PrimeiraConfiguracao.h"

#include "app/UnitAtualizaMain.h"
#include "app/UnitPegaPastaBase.h"
#include "db/OrvFireDAC.h"
#include "db/UnitConfigConnections.h"
#include "db/UnitConfigConnectionsIncluir.h"
#include "platform/RegistryStore.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/JanelasConexao.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using suporte::MensagemVista;
using suporte::Sandbox;

namespace {

// Reads the "Base" value under the current user's Software\Orvanta\Renovex key. It gives an empty
// string both when the value is absent and when it has no text form, so a cancelled start can be
// checked with isEmpty.
QString BaseNoRegistro() {
    const auto valor = plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
                           .LeValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Base"));
    return valor ? valor->ComoTexto().value_or(QString()) : QString();
}

// Each test builds the main window itself. Its constructor runs the first configuration and opens
// the modal windows one after another, so every answer must be armed before the window is
// constructed.
class PrimeiroInicio : public testing::Test {
protected:
    // The company database file is created before any dialog types its path, so the connection
    // test run by the inclusion dialog finds a real database.
    void SetUp() override {
        FBanco = Sandbox::NovaPasta(QStringLiteral("dados")) + QStringLiteral("/NOVA.FDB");
        suporte::CriaBancoEmpresa(FBanco);
        FBase = Sandbox::NovaPasta(QStringLiteral("Sistemas"));
        ArquivoLog = Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/renovex.INF");
    }

    // Answers the windows of the first configuration as a person does: Yes to
    // the question, the new connection typed into the dialog over the
    // manager, the manager closed by Esc, then the base folder (confirmed
    // only with ConfirmaBase).
    void RespondeTudo(bool ConfirmaBase) {
        FPergunta = suporte::RespondeMensagens({QStringLiteral("Yes")});
        // The handler is kept in a member so it can rearm itself. Each modal window that is not
        // the inclusion dialog passes the same handler on to the next modal, and the chain reaches
        // the dialog opened from the manager.
        FResponde = [this, ConfirmaBase](QWidget* janela) {
            auto* novo = qobject_cast<TFormConfigConnectionsIncluir*>(janela);
            if (!novo) {
                suporte::RespondeModal(FResponde); // the question, then the manager
                return;
            }
            // When the inclusion dialog appears, the manager must already be open, which shows the
            // dialog was opened over it; the first test expects true.
            FNovoSobre = suporte::GerenciadorAberto() != nullptr;
            novo->EditNumero->setFocus();
            // The caret goes to the end first, so the typed digit follows whatever the number
            // field already shows.
            QTest::keyClick(novo->EditNumero, Qt::Key_End);
            QTest::keyClicks(novo->EditNumero, QStringLiteral("1"));
            QTest::keyClicks(novo->EditNome, QStringLiteral("Nova"));
            QTest::keyClicks(novo->EditArquivo, FBanco);
            QTest::keyClicks(novo->EditUser, QStringLiteral("SYSDBA"));
            // Both OK answers are armed before the click, because the click opens those message
            // boxes modally and nothing would run to answer them afterwards.
            FMensagens = suporte::RespondeMensagens({QStringLiteral("OK"), QStringLiteral("OK")});
            QTest::mouseClick(novo->ButtonOk, Qt::LeftButton);
            // The delay lets the inclusion dialog close and control return to the manager before
            // its list is read. The base-folder handler is armed before Esc, because the
            // base-folder window opens once the manager closes.
            QTimer::singleShot(50, [this, ConfirmaBase] {
                TFormConfigConnections* gerenciador = suporte::GerenciadorAberto();
                ASSERT_NE(gerenciador, nullptr);
                FListada = gerenciador->ListConexoes->topLevelItemCount();
                RespondeBase(ConfirmaBase);
                QTest::keyClick(gerenciador->ListConexoes, Qt::Key_Escape);
            });
        };
        suporte::RespondeModal(FResponde);
    }

    // The next modal must be the base-folder window. Without confirmation, an OK is armed for the
    // error message that rejecting produces, and then the window is rejected.
    void RespondeBase(bool Confirma) {
        suporte::RespondeModal([this, Confirma](QWidget* janela) {
            auto* pasta = qobject_cast<TFormPastaBase*>(janela);
            ASSERT_NE(pasta, nullptr);
            if (!Confirma) {
                FErro = suporte::RespondeMensagens({QStringLiteral("OK")});
                pasta->reject();
                return;
            }
            auto* edit = pasta->findChild<QLineEdit*>(QStringLiteral("EditPasta"));
            // Selecting all first makes the typed folder replace any suggested text rather than
            // append to it.
            edit->selectAll();
            QTest::keyClicks(edit, FBase);
            suporte::Clica(pasta, QStringLiteral("ButtonOk"));
        });
    }

    // This needs the main window to exist. It returns each entry of its connection combo as shown,
    // for example "001. Nova" for number 1 and name "Nova".
    QStringList Itens() const {
        const auto* combo = janela->findChild<QComboBox*>(QStringLiteral("ComboConexao"));
        QStringList itens;
        for (int i = 0; i < combo->count(); ++i) {
            itens << combo->itemText(i);
        }
        return itens;
    }

    QString FBanco;
    QString FBase;
    std::shared_ptr<QList<MensagemVista>> FPergunta;
    std::shared_ptr<QList<MensagemVista>> FMensagens;
    std::shared_ptr<QList<MensagemVista>> FErro;
    std::function<void(QWidget*)> FResponde;
    bool FNovoSobre = false;
    // A value of -1 means the manager's list was never counted.
    int FListada = -1;
    std::unique_ptr<TFormRenovexMain> janela;
};

TEST_F(PrimeiroInicio, DaPerguntaAConexaoNovaNaPrimeiraPagina) {
    RespondeTudo(true);
    janela = std::make_unique<TFormRenovexMain>();

    ASSERT_EQ(FPergunta->size(), 1);
    EXPECT_EQ(FPergunta->at(0).Texto,
              QStringLiteral("Não foram encontradas conexões de banco de dados. Deseja "
                             "criar uma nova conexão agora?"));
    EXPECT_TRUE(FNovoSobre);
    ASSERT_TRUE(FMensagens);
    // The empty password is confirmed, then the test connection succeeds.
    ASSERT_EQ(FMensagens->size(), 2);
    EXPECT_EQ(FMensagens->at(1).Texto, QStringLiteral("Conexão com o servidor Nova efetuada com sucesso !"));
    EXPECT_EQ(FListada, 1);
    EXPECT_EQ(Itens(), QStringList({QStringLiteral("001. Nova")}));
    EXPECT_EQ(BaseNoRegistro(), FBase);
    EXPECT_EQ(janela->Execucao().PastaBase, FBase);
    EXPECT_FALSE(janela->Cancelou());
    const QStringList linhas = janela->DebugStr().split(u'\r');
    for (const QString& esperada :
         {QStringLiteral("Incluindo uma conexão (NOVA)"), QStringLiteral("Agora existe(m) 1 conexão(ões)!"),
          QStringLiteral("Pasta base sugerida: "), QStringLiteral("Pasta base informada: ") + FBase,
          QStringLiteral("Conexões encontradas: 1")}) {
        // Lines are matched by ending, so any prefix the log writes before each text is ignored.
        EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(),
                                [&](const QString& linha) { return linha.endsWith(esperada); }))
            << esperada.toStdString() << "\n"
            << janela->DebugStr().toStdString();
    }
}

// Declining the base folder ends the start as cancelled. No connection is offered in the combo and
// no base is written to the registry.
TEST_F(PrimeiroInicio, SemPastaBaseAExecucaoTermina) {
    RespondeTudo(false);
    janela = std::make_unique<TFormRenovexMain>();
    EXPECT_TRUE(janela->Cancelou());
    ASSERT_TRUE(FErro);
    ASSERT_EQ(FErro->size(), 1);
    EXPECT_EQ(FErro->at(0).Texto,
              QStringLiteral("Não é possível continuar com a instalação sem informar a pasta "
                             "base!"));
    EXPECT_TRUE(Itens().isEmpty());
    EXPECT_TRUE(BaseNoRegistro().isEmpty());
    EXPECT_TRUE(janela->DebugStr().contains(
        QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!")));
}

// Only the question is answered, with No, so no other modal window is expected. The start still
// goes on, not cancelled, with an empty connection list.
TEST_F(PrimeiroInicio, RespostaNaoDeixaAListaVazia) {
    const auto pergunta = suporte::RespondeMensagens({QStringLiteral("No")});
    janela = std::make_unique<TFormRenovexMain>();
    EXPECT_EQ(pergunta->size(), 1);
    EXPECT_TRUE(Itens().isEmpty());
    EXPECT_FALSE(janela->Cancelou());
}

} // namespace
