/*
 * Edits where the driver-definition and connection-definition INI files lie. ConfiguraArquivosIni
 * fills both fields with the current locations and runs the dialog modally. On OK each path must
 * be non-empty and, unless the user confirms otherwise, name an existing file. Only then are both
 * stored, drivers first, and any EOrvErro from storing keeps the dialog open.
 */
#include "db/UnitConfigConnectionsInis.h"

#include "db/CamposConexao.h"
#include "db/OrvFireDAC.h"
#include "platform/OrvExcecoes.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewComboEdit.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>

TFormConfigConnectionsInis::TFormConfigConnectionsInis(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      GroupBox(new QGroupBox(QStringLiteral(" Arquivo de parametrizações de acesso "), this)),
      EditDrivers(CriaEditArquivo(QStringLiteral("EditDrivers"), GroupBox, FiltroIni, QStringLiteral("ini"))),
      EditConnections(
          CriaEditArquivo(QStringLiteral("EditConnections"), GroupBox, FiltroIni, QStringLiteral("ini"))) {
    setObjectName(QStringLiteral("FormConfigConnectionsInis"));
    setWindowTitle(QStringLiteral("Configuração de arquivos INI"));
    setFont(FonteTahoma());
    GroupBox->setObjectName(QStringLiteral("GroupBox1"));
    auto* grade = new QGridLayout(GroupBox);
    AdicionaCampo(*grade, 0, 0, QStringLiteral("Drivers:"), EditDrivers);
    AdicionaCampo(*grade, 1, 0, QStringLiteral("Conexões:"), EditConnections);
    auto* principal = new QGridLayout(this);
    principal->addWidget(GroupBox, 0, 0);
    ButtonOk = AdicionaBotoes(*this, *principal, 1);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormConfigConnectionsInis::ButtonOkClick);

    setFixedSize(425, 152);
    CentraNaJanela(*this, nullptr);
}

bool TFormConfigConnectionsInis::ArquivoAceito(TOrvNewComboEdit* Campo, const QString& FaltaArquivo) {
    const QString caminho = Campo->Text();
    if (caminho.isEmpty()) {
        ShowErro(FaltaArquivo);
        Campo->SetFocus();
        return false;
    }
    // isFile is false for a folder as well as for a missing path, so either one leads to the
    // question; only OK accepts the path.
    if (QFileInfo(caminho).isFile() ||
        MsgErro(QStringLiteral("Arquivo de configuração ") + caminho +
                    QStringLiteral(" não encontrado! Deseja continuar mesmo assim?"),
                {mbCancel, mbOK}) == mrOk) {
        return true;
    }
    // The text is selected so that a rejected path can be overwritten at once.
    Campo->SetFocus();
    Campo->selectAll();
    return false;
}

void TFormConfigConnectionsInis::ButtonOkClick() {
    // A path being typed is taken as it stands once the focus leaves it.
    ButtonOk->setFocus();
    // If the focus could not be taken from the field, nothing is checked or stored.
    if (focusWidget() != ButtonOk) {
        return;
    }
    if (!ArquivoAceito(EditDrivers, QStringLiteral("Arquivo de configuração de drivers não informado!")) ||
        !ArquivoAceito(EditConnections,
                       QStringLiteral("Arquivo de configuração de conexões não informado!"))) {
        return;
    }
    // If DefineArquivoConexoes throws, DefineArquivoDrivers has already run with its path.
    try {
        DefineArquivoDrivers(EditDrivers->Text());
        DefineArquivoConexoes(EditConnections->Text());
    } catch (const EOrvErro& erro) {
        ShowErro(erro.Mensagem());
        return;
    }
    accept();
}

// A false result means the dialog was cancelled or closed; the stored locations are then
// untouched.
bool ConfiguraArquivosIni() {
    TFormConfigConnectionsInis dialogo(JanelaDona());
    dialogo.EditDrivers->SetText(ArquivoDrivers());
    dialogo.EditConnections->SetText(ArquivoConexoes());
    return dialogo.exec() == QDialog::Accepted;
}
