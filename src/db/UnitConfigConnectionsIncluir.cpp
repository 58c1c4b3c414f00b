/*
 * Collects a new connection's type, company number, name, server, database file, user and
 * password, and stores it as a definition only after a test connection with those values has
 * opened. On OK the steps run in a fixed order: CamposValidos checks the fields, TestaConexao
 * opens a throwaway connection behind the connecting animation, and GravaDefinicao adds, names,
 * fills and applies the definition in the FDManager() manager. Both the test and the stored
 * definition take their common parameters from ParametrosDosCampos. The test gets the password in
 * plain text, while the definition gets it only encoded.
 */
#include "db/UnitConfigConnectionsIncluir.h"

#include "db/CamposConexao.h"
#include "db/ConexaoBanco.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "db/UnitOrvAnimation.h"
#include "platform/OrvExcecoes.h"
#include "platform/Programa.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

// The members are initialized in their declaration order, so GroupBox exists before the fields
// that use it as their parent; moving GroupBox below them in the class would hand them an
// unconstructed parent.
TFormConfigConnectionsIncluir::TFormConfigConnectionsIncluir(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      GroupBox(new QGroupBox(QStringLiteral(" Novo "), this)), ComboTipo(new TListComboBox(GroupBox)),
      EditNumero(new TOrvNewNumEdit(GroupBox)), EditNome(CriaEdit(QStringLiteral("EditNome"), GroupBox)),
      EditServidor(CriaEdit(QStringLiteral("EditServidor"), GroupBox)),
      EditArquivo(CriaEditArquivo(QStringLiteral("EditArquivo"), GroupBox, FiltroBancos)),
      EditUser(CriaEdit(QStringLiteral("EditUser"), GroupBox)),
      EditPassword(CriaEdit(QStringLiteral("EditPassword"), GroupBox, true)) {
    setObjectName(QStringLiteral("FormConfigConnectionsIncluir"));
    setWindowTitle(QStringLiteral("Novo banco de dados"));
    setFont(FonteTahoma());
    GroupBox->setObjectName(QStringLiteral("GroupBox1"));
    ComboTipo->setObjectName(QStringLiteral("ComboTipo"));
    PreencheTipos(*ComboTipo);
    // With an empty type list the index stays -1, which CamposValidos refuses as "no type
    // selected".
    ComboTipo->setCurrentIndex(0);
    ComboTipo->Loaded();
    EditNumero->setObjectName(QStringLiteral("EditNumero"));
    EditNumero->SetShowButton(false);
    // The starting "0" is refused by CamposValidos, so a number above zero must be typed before OK
    // can go on.
    EditNumero->SetText(QStringLiteral("0"));

    auto* grade = new QGridLayout(GroupBox);
    AdicionaCampo(*grade, 0, 0, QStringLiteral("&Tipo:"), ComboTipo);
    AdicionaCampo(*grade, 1, 0, QStringLiteral("Nú&mero:"), EditNumero);
    AdicionaCampo(*grade, 2, 0, QStringLiteral("&Nome:"), EditNome);
    AdicionaCampo(*grade, 3, 0, QStringLiteral("Servidor:"), EditServidor);
    AdicionaCampo(*grade, 4, 0, QStringLiteral("&Arquivo:"), EditArquivo);
    AdicionaCampo(*grade, 5, 0, QStringLiteral("&Usuário:"), EditUser);
    AdicionaCampo(*grade, 6, 0, QStringLiteral("&Senha:"), EditPassword);
    auto* principal = new QGridLayout(this);
    principal->addWidget(GroupBox, 0, 0);
    ButtonOk = AdicionaBotoes(*this, *principal, 1);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormConfigConnectionsIncluir::ButtonOkClick);

    setFixedSize(322, 296);
    CentraNaJanela(*this, parent);
}

// The checks run in order and the first refusal stops the rest. A duplicate name is reported with
// no field to focus. An empty user or password is not refused: the user is asked to confirm, and
// answering no keeps the dialog open.
bool TFormConfigConnectionsIncluir::CamposValidos() {
    const QString nome = EditNome->Text();
    if (ComboTipo->currentIndex() < 0) {
        return Recusa(QStringLiteral("Tipo de banco de dados não selecionado."), ComboTipo);
    }
    if (nome.isEmpty()) {
        return Recusa(QStringLiteral("Nome da empresa/conexão não informado."), EditNome);
    }
    if (FDManager().Existe(nome)) {
        return Recusa(QStringLiteral("Não foi possível criar a conexão ") + nome +
                          QStringLiteral(". Já existe uma configuração de banco de dados com este nome!"),
                      nullptr);
    }
    // Catches both the untouched "0" and negative numbers.
    if (EditNumero->AsInteger() <= 0) {
        return Recusa(QStringLiteral("Número para empresa não informado."), EditNumero);
    }
    if (EditArquivo->Text().isEmpty()) {
        return Recusa(QStringLiteral("Nome do banco de dados (arquivo) não informado."), EditArquivo);
    }
    return ConfirmaVazio(EditUser, mtWarning,
                         QStringLiteral("Usuário para login no banco de dados não informado.\r\n\r\n"
                                        "Confirma continuar mesmo assim?")) &&
           ConfirmaVazio(EditPassword, mtWarning,
                         QStringLiteral("Senha para login no banco de dados não informada.\r\n\r\n"
                                        "Confirma continuar mesmo assim?"));
}

namespace {

// The connection parameters the dialog's fields give, without the password.
TParametrosConexao ParametrosDosCampos(const QString& Driver, const QString& Banco, const QString& Servidor,
                                       const QString& Usuario) {
    TParametrosConexao parametros;
    parametros.Define(QStringLiteral("DriverID"), Driver);
    parametros.Define(QStringLiteral("Database"), Banco);
    parametros.Define(QStringLiteral("Server"), Servidor);
    parametros.Define(QStringLiteral("User_Name"), Usuario);
    // For driver "FB", Protocol=TCPIP is set only when a server is named, so a local database
    // keeps no protocol entry.
    if (!Servidor.isEmpty() && Driver == QStringLiteral("FB")) {
        parametros.Define(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    }
    return parametros;
}

} // namespace

// The connection is local and lives only for the test. ConectaComAnimacao reports a failure to the
// user itself, so a false result needs no further message here.
bool TFormConfigConnectionsIncluir::TestaConexao() {
    TConexaoBanco conexao;
    conexao.Params() = ParametrosDosCampos(ComboTipo->ValueText(), EditArquivo->Text(), EditServidor->Text(),
                                           EditUser->Text());
    conexao.Params().Define(QStringLiteral("Password"), EditPassword->Text());
    return ConectaComAnimacao(conexao);
}

bool TFormConfigConnectionsIncluir::GravaDefinicao() {
    TGerenciadorDefinicoes& gerenciador = FDManager();
    // Adiciona creates the entry in the manager before it has a name, so every failure path below
    // must remove it again with Exclui followed by Aplica.
    TDefinicaoConexao& definicao = gerenciador.Adiciona();
    try {
        // DefineNome reports a rejected name by throwing EOrvErro; the nameless entry is then
        // dropped before the message is shown.
        gerenciador.DefineNome(definicao, EditNome->Text());
    } catch (const EOrvErro& erro) {
        gerenciador.Exclui(definicao);
        gerenciador.Aplica(definicao);
        ShowErro(erro.Mensagem());
        return false;
    }
    TParametrosConexao parametros = ParametrosDosCampos(ComboTipo->ValueText(), EditArquivo->Text(),
                                                        EditServidor->Text(), EditUser->Text());
    // The stored definition holds only the encoded password under "xPassword"; the plain
    // "Password" used by the test connection is never written.
    parametros.Define(QStringLiteral("xPassword"), CodificaSenha(EditPassword->Text()));
    // The number as a plain integer: the store reads Empresa back that way, and
    // a grouped "1.000" would drop the company from every list.
    parametros.Define(QStringLiteral("Empresa"), QString::number(EditNumero->AsInteger()));
    // The parameters built here take the place of what the new definition held.
    SubstituiParametros(definicao, parametros);
    if (!AplicaDefinicao(definicao, {})) {
        // Never written: it goes from memory too.
        gerenciador.Exclui(definicao);
        gerenciador.Aplica(definicao);
        return false;
    }
    return true;
}

// Because of the short-circuit, nothing is connected unless the fields pass, and nothing is stored
// unless the test connection opened.
void TFormConfigConnectionsIncluir::ButtonOkClick() {
    if (!CamposValidos() || !TestaConexao() || !GravaDefinicao()) {
        return;
    }
    RestauraSenhas();
    ShowInfo(QStringLiteral("Conexão com o servidor ") + EditNome->Text() +
             QStringLiteral(" efetuada com sucesso !"));
    accept();
}

// Example: with the program at /app/bin/prog, the folder is /app/bin, cdUp moves to /app, and the
// suggestion is /app/Dados/Dados.fdb if that is a regular file. When there is no parent folder,
// the result is empty.
QString BancoSugerido() {
    QDir pasta = QFileInfo(plataforma::CaminhoPrograma()).absoluteDir();
    if (!pasta.cdUp()) {
        return QString();
    }
    const QString banco = pasta.absoluteFilePath(QStringLiteral("Dados/Dados.fdb"));
    return QFileInfo(banco).isFile() ? banco : QString();
}

// The dialog is modal, owned by JanelaDona() and destroyed on return. When nothing is suggested,
// the prefill writes an empty path.
bool IncluiConexao(bool PrefillDatabase) {
    TFormConfigConnectionsIncluir dialogo(JanelaDona());
    if (PrefillDatabase) {
        dialogo.EditArquivo->SetText(BancoSugerido());
    }
    return dialogo.exec() == QDialog::Accepted;
}
