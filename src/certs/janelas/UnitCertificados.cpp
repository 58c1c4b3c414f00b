/*
 * Builds the settings window for certificate work and writes the choices back to the TCertConfig
 * it was given. The two lists and the check box are filled from Config when the window is built.
 * BtnOkClick checks the choices, loads LibXML2 when it is chosen, and stores all three settings
 * only when every check passes. Configura runs the window modally, centred on the main window.
 */
#include "certs/janelas/UnitCertificados.h"

#include "certs/OrvLibXML2.h"
#include "certs/janelas/DialogosCertificados.h"
#include "certs/janelas/LayoutDialogo.h"
#include "platform/OrvExcecoes.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewCheckBox.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>

namespace {

// This is the first item of both lists. Its position, index 0, is the value 0 of both the
// cryptography setting and the canonicalisation setting.
const QString Automatico =
    QStringLiteral("Detectar automaticamente o recurso apropriado para este sistema operacional");

// The items stand at the position of their setting's value.
TListComboBox* Lista(const QString& Nome, const QStringList& Itens, int Indice) {
    auto* lista = new TListComboBox;
    lista->setObjectName(Nome);
    lista->addItems(Itens);
    lista->setCurrentIndex(Indice);
    lista->Loaded();
    return lista;
}

} // namespace

// The members are set up in the order the header declares them. The widgets have no parent until
// addRow and MontaDialogo place them, and from then on the dialog owns them.
TFormCertificados::TFormCertificados(TCertConfig& Config, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FConfig(Config),
      ComboCrypto(
          Lista(QStringLiteral("ComboCrypto"),
                {Automatico, QStringLiteral("Utilizar a biblioteca Windows Crypto Next Generation (CNG)"),
                 QStringLiteral("Utilizar a biblioteca Windows Crypto API (CAPI)")},
                Config.Crypto())),
      ComboCanon(Lista(QStringLiteral("ComboCanon"),
                       {Automatico, QStringLiteral("Utilizar recursos próprios para canonicalização XML"),
                        QStringLiteral("Utilizar a biblioteca LibXML2 para canonicalização XML")},
                       Config.Canon())),
      CheckDebug(
          new TOrvNewCheckBox(QStringLiteral("Habilitar log para debug de operações de canonicalização"))),
      BtnOk(new QPushButton(QStringLiteral("O&k"))), BtnCancel(new QPushButton(QStringLiteral("Cancelar"))) {
    setObjectName(QStringLiteral("FormCertificados"));
    setWindowTitle(QStringLiteral("Configuração de recursos de trabalho com certificados digitais"));
    CheckDebug->setObjectName(QStringLiteral("CheckDebug"));
    CheckDebug->setChecked(Config.Log());

    auto* grupo = new QGroupBox(QStringLiteral(" Configuração "));
    auto* campos = new QFormLayout(grupo);
    campos->addRow(QStringLiteral("Criptografia:"), ComboCrypto);
    campos->addRow(QStringLiteral("Canonicalização XML:"), ComboCanon);
    campos->addRow(CheckDebug);

    // Only Ok is connected here; the rest of the layout and the buttons' placement are left to
    // MontaDialogo.
    connect(BtnOk, &QPushButton::clicked, this, &TFormCertificados::BtnOkClick);
    MontaDialogo(*this, grupo, BtnOk, BtnCancel);
}

void TFormCertificados::BtnOkClick() {
    // A control that keeps the focus has refused what it holds: nothing is
    // stored until it lets go.
    BtnOk->setFocus();
    if (focusWidget() != BtnOk) {
        return;
    }
    // A list's index is cast straight to the setting's enum, so the item order built in the
    // constructor must match the enum order.
    const auto crypto = static_cast<TCryptoLib>(ComboCrypto->currentIndex());
    const auto canon = static_cast<TCanonLib>(ComboCanon->currentIndex());
    if (!TCertFuncs::IsCryptoCompat(crypto)) {
        ShowErro(QStringLiteral(
            "O recurso/biblioteca de criptografia selecionado não é compatível com esta versão "
            "do Windows."));
        ComboCrypto->setFocus();
        return;
    }
    if (!TCertFuncs::IsCanonCompat(canon)) {
        ShowErro(QStringLiteral(
            "O recurso/biblioteca de canonicalização XML selecionado não é compatível com esta "
            "versão do Windows."));
        ComboCanon->setFocus();
        return;
    }
    // One handler covers both the library load and the save, so any EOrvErro from either shows its
    // message and keeps the window open.
    try {
        // LibXML2 is loaded only when it is the chosen canonicaliser, and only after both
        // compatibility checks have passed.
        if (canon == cnLibXML2 && !CarregaLibXML2(PerguntaNovamenteLibXML2)) {
            ShowErro(
                QStringLiteral("Erro ao instalar/carregar biblioteca LibXML2 para canonicalização XMLs."));
            return;
        }
        // The settings are changed only here, after every check, and then all three are saved
        // together.
        FConfig.SetCrypto(crypto);
        FConfig.SetCanon(canon);
        FConfig.SetLog(CheckDebug->isChecked());
        FConfig.SalvaConfig();
    } catch (const EOrvErro& erro) {
        ShowErro(erro.Mensagem());
        return;
    }
    // This is reached only after a successful save, which is why Configura answers true only then.
    accept();
}

bool Configura(TCertConfig& Config) {
    TFormCertificados form(Config);
    CentraNaJanela(form, JanelaPrincipal());
    return form.exec() == QDialog::Accepted;
}
