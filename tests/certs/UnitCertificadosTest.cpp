/*
 * Drives the certificate settings window through Configura. Each test arms a handler for the modal
 * window, works its lists, check box and buttons, then checks what Configura returned, what the
 * TCertConfig holds and whether the registry key was written. Accepting stores the choices in the
 * object and the registry. Escape, a field that keeps the focus, or a LibXML2 library that cannot
 * be loaded leave both untouched.
 */
#include "certs/janelas/UnitCertificados.h"

#include "certs/OrvLibXML2.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "ui/ListComboBox.h"
#include "ui/OrvNewCheckBox.h"
#include "util/OrvRegistry.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString Chave = QStringLiteral("\\Software\\Orvanta\\Certificados");

// Joins the text of every label in the window with no separator, so a message spread over several
// labels can still be matched with startsWith, contains and endsWith.
QString Textos(const QWidget* Janela) {
    QString textos;
    for (const QLabel* rotulo : Janela->findChildren<QLabel*>())
        textos += rotulo->text();
    return textos;
}

// Runs Acao on the settings window once it is on screen.
bool ConfiguraCom(TCertConfig& Config, const std::function<void(QWidget*)>& Acao) {
    // The handler is armed before Configura is called, because the window it acts on is modal and
    // Configura only returns once it is closed.
    suporte::RespondeModal(Acao);
    return Configura(Config);
}

} // namespace

TEST(TFormCertificados, ShowsTheSettingsAndStoresTheChoice) {
    TCertConfig config;
    config.SetCanon(cnOrvanta);
    const bool confirmado = ConfiguraCom(config, [](QWidget* janela) {
        EXPECT_EQ(janela->windowTitle(),
                  QStringLiteral("Configuração de recursos de trabalho com certificados digitais"));
        auto* crypto = janela->findChild<TListComboBox*>(QStringLiteral("ComboCrypto"));
        auto* canon = janela->findChild<TListComboBox*>(QStringLiteral("ComboCanon"));
        auto* debug = janela->findChild<TOrvNewCheckBox*>(QStringLiteral("CheckDebug"));
        ASSERT_TRUE(crypto && canon && debug);
        // List indices follow the enum values, so they compare directly with cryAuto and
        // cnOrvanta; the canon list's third item is LibXML2.
        EXPECT_EQ(crypto->currentIndex(), cryAuto);
        EXPECT_EQ(canon->currentIndex(), cnOrvanta);
        EXPECT_EQ(canon->itemText(2),
                  QStringLiteral("Utilizar a biblioteca LibXML2 para canonicalização XML"));
        EXPECT_FALSE(debug->isChecked());
        janela->grab().save(suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormCertificados.png"));
        crypto->setCurrentIndex(cryCAPI);
        canon->setCurrentIndex(cnLibXML2);
        debug->setChecked(true);
        // OK copies the three controls into the config and saves it; the registry then holds 2 for
        // each library.
        suporte::Clica(janela, QStringLiteral("BtnOk"));
    });
    EXPECT_TRUE(confirmado);
    EXPECT_EQ(config.Crypto(), cryCAPI);
    EXPECT_EQ(config.Canon(), cnLibXML2);
    EXPECT_TRUE(config.Log());
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKeyReadOnly(Chave));
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("CanonLib"), -1), 2);
    EXPECT_EQ(registro.ReadInteger(QStringLiteral("CryptoLib"), -1), 2);
}

// Takes the focus back whenever the control loses it, as a field that
// refuses what was typed into it does.
class RetemFoco : public QObject {
public:
    explicit RetemFoco(QWidget* Controle) : FControle(Controle) { Controle->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FControle && event->type() == QEvent::FocusOut) {
            FControle->setFocus();
        }
        // Returning false lets the focus-out event still reach the control; taking the focus back
        // is the filter's only effect.
        return false;
    }

private:
    QWidget* FControle;
};

TEST(TFormCertificados, OkWaitsForTheFocusToLeaveTheField) {
    TCertConfig config;
    bool ficouAberta = false;
    ConfiguraCom(config, [&](QWidget* janela) {
        auto* debug = janela->findChild<TOrvNewCheckBox*>(QStringLiteral("CheckDebug"));
        ASSERT_TRUE(debug);
        debug->setChecked(true);
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
        debug->setFocus();
        ASSERT_TRUE(debug->hasFocus());
        // Created once the check box has the focus, so the click on OK is what makes it lose the
        // focus and take it straight back.
        const RetemFoco retem(debug);
        suporte::Clica(janela, QStringLiteral("BtnOk"));
        // OK must not close the window while the focus cannot leave the field, so it is still
        // visible here and is closed by hand.
        ficouAberta = janela->isVisible();
        janela->close();
    });
    EXPECT_TRUE(ficouAberta);
    EXPECT_FALSE(config.Log());
    // No key at all shows SalvaConfig never ran, and the ticked box never reached the config.
    EXPECT_FALSE(TOrvRegistry().OpenKeyReadOnly(Chave));
}

TEST(TFormCertificados, CancelKeepsTheSettings) {
    TCertConfig config;
    // Escape rejects the dialog, so Configura answers false and the changed list is not applied.
    EXPECT_FALSE(ConfiguraCom(config, [](QWidget* janela) {
        auto* canon = janela->findChild<TListComboBox*>(QStringLiteral("ComboCanon"));
        canon->setCurrentIndex(cnLibXML2);
        // From the list just changed: the dialog takes Escape first.
        canon->setFocus();
        suporte::Tecla(janela, Qt::Key_Escape);
    }));
    EXPECT_EQ(config.Canon(), cnAuto);
    EXPECT_FALSE(TOrvRegistry().OpenKeyReadOnly(Chave));
}

// LibXML2 chosen where the library is missing: the person is asked whether
// to look again, is told, and the window stays open with nothing stored.
TEST(TFormCertificados, LibXML2MissingIsToldAndNothingStored) {
    // Points the LibXML2 loader at a file name that does not exist, so choosing LibXML2 cannot
    // load the library.
    DefineArquivoLibXML2(QStringLiteral("libxml2-que-nao-existe.so.2"));
    TCertConfig config;
    QString pergunta, erro;
    bool ficouAberta = false;
    ConfiguraCom(config, [&](QWidget* janela) {
        janela->findChild<TListComboBox*>(QStringLiteral("ComboCanon"))->setCurrentIndex(cnLibXML2);
        // Answers the retry question that OK raises; the warning's handler is armed before
        // Cancelar is clicked, since declining the retry is what shows that warning.
        suporte::RespondeModal([&](QWidget* dialogo) {
            pergunta = Textos(dialogo);
            suporte::RespondeModal([&](QWidget* aviso) {
                erro = Textos(aviso);
                suporte::Clica(aviso, QStringLiteral("OK"));
            });
            suporte::Clica(dialogo, QStringLiteral("Cancelar"));
        });
        suporte::Clica(janela, QStringLiteral("BtnOk"));
        ficouAberta = janela->isVisible();
        janela->close();
    });
    EXPECT_TRUE(pergunta.startsWith(
        QStringLiteral("Erro ao instalar biblioteca LibXML2 para canonicalização de XMLs.")))
        << pergunta.toStdString();
    EXPECT_TRUE(pergunta.contains(QStringLiteral("pacote Debian \"libxml2\"")));
    EXPECT_TRUE(pergunta.endsWith(QStringLiteral("Deseja tentar novamente?")));
    EXPECT_EQ(erro,
              QStringLiteral("Erro ao instalar/carregar biblioteca LibXML2 para canonicalização XMLs."));
    EXPECT_TRUE(ficouAberta);
    EXPECT_EQ(config.Canon(), cnAuto);
    EXPECT_FALSE(TOrvRegistry().OpenKeyReadOnly(Chave));
}
