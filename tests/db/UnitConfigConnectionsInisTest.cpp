// The locations of the two definition files, stored in the registry.
#include "db/UnitConfigConnectionsInis.h"

#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "ui/OrvNewComboEdit.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using suporte::MensagemVista;
using suporte::Sandbox;

namespace {

// Reads a value under Software\Orvanta\Config for the current user. A missing value, or one that
// is not text, reads as an empty string.
QString NoRegistro(const QString& valor) {
    const auto lido =
        RegistryStore(RaizRegistro::CurrentUser).LeValor(QStringLiteral("Software\\Orvanta\\Config"), valor);
    return lido ? lido->ComoTexto().value_or(QString()) : QString();
}

// Each test gets its own folder holding both files. The connections file has a Filial section, so
// a reload from the new path can be seen in the manager.
class ArquivosIni : public testing::Test {
protected:
    void SetUp() override {
        FPasta = Sandbox::NovaPasta(QStringLiteral("config"));
        suporte::GravaArquivo(FPasta + QStringLiteral("/drivers.ini"), "[FDDrivers.ini]\nEncoding=UTF8\n");
        suporte::GravaArquivo(FPasta + QStringLiteral("/conexoes.ini"),
                              "[Filial]\nDriverID=FB\nDatabase=/d/F.FDB\nEmpresa=2\n");
    }

    // Shows the dialog as the manager does; Age runs on it once it is shown.
    static bool Abre(const std::function<void(TFormConfigConnectionsInis&)>& Age) {
        // Registered before ConfiguraArquivosIni because the dialog is modal. If Age leaves it
        // open it is rejected, so the call returns.
        suporte::RespondeModal([Age](QWidget* janela) {
            auto* dialogo = qobject_cast<TFormConfigConnectionsInis*>(janela);
            ASSERT_NE(dialogo, nullptr);
            Age(*dialogo);
            if (dialogo->isVisible()) {
                dialogo->reject();
            }
        });
        return ConfiguraArquivosIni();
    }

    // The answers are queued before clicking OK, since each message box is modal. The returned
    // list holds every message that came.
    static QList<MensagemVista> Confirma(TFormConfigConnectionsInis& dialogo, const QStringList& botoes) {
        auto vistas = suporte::RespondeMensagens(botoes);
        QTest::mouseClick(dialogo.ButtonOk, Qt::LeftButton);
        return *vistas;
    }

    // The per-test folder that holds drivers.ini and conexoes.ini.
    QString FPasta;
};

TEST_F(ArquivosIni, MostraOsAtuaisEGuardaOsNovosRelendoAsDefinicoes) {
    EXPECT_TRUE(Abre([this](TFormConfigConnectionsInis& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Configuração de arquivos INI"));
        // Both fields start with the paths currently stored in the registry.
        EXPECT_EQ(d.EditDrivers->Text(), NoRegistro(QStringLiteral("Drivers")));
        EXPECT_EQ(d.EditConnections->Text(), NoRegistro(QStringLiteral("Connections")));
        d.grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormConfigConnectionsInis.png"));

        // The browse button starts in the field's folder; the choice replaces the text.
        d.EditDrivers->SetText(FPasta + QStringLiteral("/nenhum.ini"));
        QString pasta;
        suporte::RespondeModal([&](QWidget* janela) {
            auto* arquivos = qobject_cast<QFileDialog*>(janela);
            ASSERT_NE(arquivos, nullptr);
            pasta = arquivos->directory().absolutePath();
            // Picked in the list and confirmed with the dialog's own button.
            arquivos->selectFile(FPasta + QStringLiteral("/drivers.ini"));
            auto* caixa = arquivos->findChild<QDialogButtonBox*>();
            ASSERT_NE(caixa, nullptr);
            QTest::mouseClick(caixa->button(QDialogButtonBox::Open), Qt::LeftButton);
        });
        d.EditDrivers->setFocus();
        QTest::keyClick(d.EditDrivers, Qt::Key_F4);
        EXPECT_EQ(pasta, FPasta);
        // The chosen file replaces the whole text of the field.
        EXPECT_EQ(d.EditDrivers->Text(), FPasta + QStringLiteral("/drivers.ini"));

        d.EditConnections->SetText(FPasta + QStringLiteral("/conexoes.ini"));
        // Both files exist, so OK brings no question and closes the dialog accepted.
        EXPECT_TRUE(Confirma(d, {}).isEmpty());
    }));
    EXPECT_EQ(NoRegistro(QStringLiteral("Drivers")), FPasta + QStringLiteral("/drivers.ini"));
    EXPECT_EQ(NoRegistro(QStringLiteral("Connections")), FPasta + QStringLiteral("/conexoes.ini"));
    // Filial exists only in the new conexoes.ini. Finding it shows that the definitions were
    // reread from the stored path.
    EXPECT_TRUE(FDManager().Existe(QStringLiteral("Filial")));
}

TEST_F(ArquivosIni, VazioRecusadoEArquivoInexistentePergunta) {
    const QString antes = NoRegistro(QStringLiteral("Connections"));
    EXPECT_TRUE(Abre([this](TFormConfigConnectionsInis& d) {
        // An empty drivers path is refused outright, with one OK-only message and focus back on
        // the field.
        d.EditDrivers->SetText(QString());
        QList<MensagemVista> vistas = Confirma(d, {QStringLiteral("OK")});
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_EQ(vistas[0].Texto, QStringLiteral("Arquivo de configuração de drivers não informado!"));
        EXPECT_EQ(d.focusWidget(), d.EditDrivers);

        const QString novo = FPasta + QStringLiteral("/novo.ini");
        d.EditDrivers->SetText(FPasta + QStringLiteral("/drivers.ini"));
        d.EditConnections->SetText(novo);
        // A connections file that does not exist brings a question with Cancel as the default.
        // Cancel keeps the dialog open with the path selected, so typing replaces it.
        vistas = Confirma(d, {QStringLiteral("Cancel")});
        ASSERT_EQ(vistas.size(), 1);
        EXPECT_EQ(vistas[0].Texto, QStringLiteral("Arquivo de configuração ") + novo +
                                       QStringLiteral(" não encontrado! Deseja continuar mesmo assim?"));
        EXPECT_EQ(vistas[0].Foco, QStringLiteral("Cancel"));
        EXPECT_EQ(d.focusWidget(), d.EditConnections);
        EXPECT_EQ(d.EditConnections->selectedText(), novo);
        EXPECT_TRUE(d.isVisible());

        // OK to the question stores the path all the same.
        vistas = Confirma(d, {QStringLiteral("OK")});
        // A single question answered with OK, after which the dialog closes accepted and the
        // nonexistent path is stored.
        EXPECT_EQ(vistas.size(), 1);
    }));
    EXPECT_NE(NoRegistro(QStringLiteral("Connections")), antes);
    EXPECT_EQ(NoRegistro(QStringLiteral("Connections")), FPasta + QStringLiteral("/novo.ini"));
}

} // namespace
