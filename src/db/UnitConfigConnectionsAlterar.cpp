/*
 * Edits one connection definition in a dialog. AlteraConexao finds the definition by name. Carrega
 * spreads its parameters over the fields and puts the remaining ones in a two-column grid.
 * ButtonOkClick checks them with CamposValidos, builds the new list in ParametrosNovos, replaces
 * the definition's parameters and applies them, handing AplicaDefinicao the parameters from before
 * the change. A failed apply keeps the dialog open; a successful one restores the passwords and
 * accepts. The locked name field also holds the key ButtonOkClick uses to find the definition.
 */
#include "db/UnitConfigConnectionsAlterar.h"

#include "db/CamposConexao.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString MensagemNaoEncontrada(const QString& Nome) {
    return QStringLiteral("Conexão ") + Nome +
           QStringLiteral(" não encontrada na configuração atual de acesso ao banco de dados!");
}

// Reads and removes a parameter of the work list.
QString Retira(TParametrosConexao& Lista, const QString& Nome) {
    const QString valor = Lista.Valor(Nome);
    // Setting an empty value removes the parameter, so anything Carrega takes for a field no
    // longer shows in the grid.
    Lista.Define(Nome, QString());
    return valor;
}

QTableWidgetItem* ItemChave(const QString& Texto) {
    auto* item = new QTableWidgetItem(Texto);
    // Keys are read-only, so the grid can change values but not rename parameters; ParametrosNovos
    // reads the key text back as the name.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

TFormConfigConnectionsAlterar::TFormConfigConnectionsAlterar(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      GroupBox(new QGroupBox(QStringLiteral(" Configuração da conexão "), this)),
      EditNumero(new TOrvNewNumEdit(GroupBox)), ComboTipo(new TListComboBox(GroupBox)),
      EditNome(CriaEdit(QStringLiteral("EditNome"), GroupBox)),
      EditServidor(CriaEdit(QStringLiteral("EditServidor"), GroupBox)),
      EditArquivo(CriaEditArquivo(QStringLiteral("EditArquivo"), GroupBox, FiltroBancos, QString(), false)),
      EditUser(CriaEdit(QStringLiteral("EditUser"), GroupBox)),
      EditPassword(CriaEdit(QStringLiteral("EditPassword"), GroupBox, true)),
      GroupOutros(new QGroupBox(QStringLiteral(" Outros parâmetros "), GroupBox)),
      ParamEditor(new QTableWidget(0, 2, GroupOutros)) {
    setObjectName(QStringLiteral("FormConfigConnectionsAlterar"));
    setWindowTitle(QStringLiteral("Editar"));
    setFont(FonteTahoma());
    GroupBox->setObjectName(QStringLiteral("GroupBox1"));
    EditNumero->setObjectName(QStringLiteral("EditNumero"));
    EditNumero->SetShowButton(false);
    EditNumero->SetText(QStringLiteral("0"));
    ComboTipo->setObjectName(QStringLiteral("ComboTipo"));
    PreencheTipos(*ComboTipo);
    // The name is shown but locked, since ButtonOkClick looks the definition up by this text.
    EditNome->setEnabled(false);
    GroupOutros->setObjectName(QStringLiteral("GroupBox2"));
    ParamEditor->setObjectName(QStringLiteral("ParamEditor"));
    ParamEditor->setHorizontalHeaderLabels({QStringLiteral("Chave"), QStringLiteral("Valor")});
    ParamEditor->setColumnWidth(0, 125);
    ParamEditor->setColumnWidth(1, 194);
    ParamEditor->horizontalHeader()->setStretchLastSection(true);
    ParamEditor->verticalHeader()->hide();
    ParamEditor->setSelectionMode(QAbstractItemView::SingleSelection);
    (new QVBoxLayout(GroupOutros))->addWidget(ParamEditor);

    auto* grade = new QGridLayout(GroupBox);
    AdicionaCampo(*grade, 0, 0, QStringLiteral("Número:"), EditNumero);
    AdicionaCampo(*grade, 0, 2, QStringLiteral("&Tipo:"), ComboTipo);
    AdicionaCampo(*grade, 1, 0, QStringLiteral("Nome:"), EditNome, 3);
    AdicionaCampo(*grade, 2, 0, QStringLiteral("Servidor:"), EditServidor, 3);
    AdicionaCampo(*grade, 3, 0, QStringLiteral("&Arquivo:"), EditArquivo, 3);
    AdicionaCampo(*grade, 4, 0, QStringLiteral("&Usuário:"), EditUser);
    AdicionaCampo(*grade, 4, 2, QStringLiteral("&Senha:"), EditPassword);
    grade->addWidget(GroupOutros, 5, 0, 1, 4);
    auto* principal = new QGridLayout(this);
    principal->addWidget(GroupBox, 0, 0);
    ButtonOk = AdicionaBotoes(*this, *principal, 1);
    connect(ButtonOk, &QPushButton::clicked, this, &TFormConfigConnectionsAlterar::ButtonOkClick);

    setFixedSize(393, 367);
    CentraNaJanela(*this, parent);
}

void TFormConfigConnectionsAlterar::Carrega(const TDefinicaoConexao& Definicao) {
    TParametrosConexao lista = Definicao.Parametros();
    EditNome->SetText(Retira(lista, TDefinicaoConexao::kNome));
    bool numero = false;
    // Surrounding whitespace is ignored, so " 12 " gives 12; text that is not an integer, or a
    // missing Empresa, gives 0.
    const qint64 empresa = Retira(lista, QStringLiteral("Empresa")).trimmed().toLongLong(&numero);
    EditNumero->SetAsInteger(numero ? empresa : 0);
    // A DriverID missing from the combo's values gives index -1, no selection, which CamposValidos
    // then refuses.
    ComboTipo->setCurrentIndex(
        static_cast<int>(ComboTipo->ItemsValues().indexOf(Retira(lista, QStringLiteral("DriverID")))));
    ComboTipo->Loaded();
    EditArquivo->SetText(Retira(lista, QStringLiteral("Database")));
    EditServidor->SetText(Retira(lista, QStringLiteral("Server")));
    EditUser->SetText(Retira(lista, QStringLiteral("User_Name")));
    EditPassword->SetText(Retira(lista, QStringLiteral("Password")));
    // When both forms are present, the decoded xPassword replaces the plain Password set just
    // above.
    if (const QString codificada = Retira(lista, QStringLiteral("xPassword")); !codificada.isEmpty()) {
        EditPassword->SetText(DecodificaSenha(codificada));
    }

    // Sorted as the maker's lists sort, without regard to case.
    QList<TParametrosConexao::Item> resto = lista.Itens();
    std::stable_sort(resto.begin(), resto.end(), [](const auto& a, const auto& b) {
        // "Pooled=True" sorts before "Port=3050", because "poo" comes before "por" when case is
        // ignored.
        return QString(a.first + u'=' + a.second).compare(b.first + u'=' + b.second, Qt::CaseInsensitive) < 0;
    });
    ParamEditor->setRowCount(0);
    for (const auto& [chave, valor] : resto) {
        const int linha = ParamEditor->rowCount();
        ParamEditor->insertRow(linha);
        ParamEditor->setItem(linha, 0, ItemChave(chave));
        ParamEditor->setItem(linha, 1, new QTableWidgetItem(valor));
    }
}

bool TFormConfigConnectionsAlterar::CamposValidos() {
    // Only a negative number is refused; 0 passes.
    if (EditNumero->AsInteger() < 0) {
        return Recusa(QStringLiteral("Número da empresa não informado!"), EditNumero);
    }
    if (ComboTipo->currentIndex() < 0) {
        return Recusa(QStringLiteral("Driver de conexão para o banco de dados não informado!"), ComboTipo);
    }
    if (EditArquivo->Text().isEmpty()) {
        return Recusa(QStringLiteral("Arquivo/Banco de dados não informado!"), EditArquivo);
    }
    // The password question is asked only when the user check passes.
    return ConfirmaVazio(EditUser, mtError,
                         QStringLiteral("Usuário para conexão não informado! Deseja continuar mesmo "
                                        "assim?")) &&
           ConfirmaVazio(EditPassword, mtError,
                         QStringLiteral("Senha do usuário para conexão não informado! Deseja "
                                        "continuar mesmo assim?"));
}

// The definition's parameters as the fields and the grid leave them; the grid
// comes last, so a value edited there wins over the same parameter above.
TParametrosConexao TFormConfigConnectionsAlterar::ParametrosNovos(const TDefinicaoConexao& Definicao) const {
    TParametrosConexao parametros = Definicao.Parametros();
    const QString driver = ComboTipo->ValueText();
    const QString servidor = EditServidor->Text();
    parametros.Define(QStringLiteral("DriverID"), driver);
    parametros.Define(QStringLiteral("Database"), EditArquivo->Text());
    parametros.Define(QStringLiteral("Server"), servidor);
    // An empty password encodes to empty text, which removes xPassword; a long one keeps its CR LF
    // line breaks here.
    parametros.Define(QStringLiteral("xPassword"), CodificaSenha(EditPassword->Text()));
    parametros.Define(QStringLiteral("User_Name"), EditUser->Text());
    // The plain password is always removed, so only the encoded form is stored.
    parametros.Define(QStringLiteral("Password"), QString());
    // Protocol becomes TCPIP only for FB with a server given; otherwise any existing Protocol is
    // kept.
    if (!servidor.isEmpty() && driver == QStringLiteral("FB")) {
        parametros.Define(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    }
    // A plain integer, as the store reads Empresa back.
    parametros.Define(QStringLiteral("Empresa"), QString::number(EditNumero->AsInteger()));
    for (int linha = 0; linha < ParamEditor->rowCount(); ++linha) {
        // Emptying a value in the grid removes that parameter.
        parametros.Define(ParamEditor->item(linha, 0)->text(), ParamEditor->item(linha, 1)->text());
    }
    return parametros;
}

void TFormConfigConnectionsAlterar::ButtonOkClick() {
    if (!CamposValidos()) {
        return;
    }
    TDefinicaoConexao* definicao = FDManager().Procura(EditNome->Text());
    if (!definicao) {
        // The dialog stays open after this error.
        ShowErro(MensagemNaoEncontrada(EditNome->Text()));
        return;
    }
    // Captured before the replacement, so AplicaDefinicao receives the parameters as they were.
    const TParametrosConexao anteriores = definicao->Parametros();
    SubstituiParametros(*definicao, ParametrosNovos(*definicao));
    if (!AplicaDefinicao(*definicao, anteriores)) {
        // After a failed apply the dialog stays open.
        return;
    }
    RestauraSenhas();
    accept();
}

bool AlteraConexao(const QString& ConnectionName) {
    const TDefinicaoConexao* definicao = FDManager().Procura(ConnectionName);
    if (!definicao) {
        ShowErro(MensagemNaoEncontrada(ConnectionName));
        return false;
    }
    TFormConfigConnectionsAlterar dialogo(JanelaDona());
    // The title becomes "Editar - " followed by the definition's name.
    dialogo.setWindowTitle(dialogo.windowTitle() + QStringLiteral(" - ") + definicao->Nome());
    dialogo.Carrega(*definicao);
    // Returns true only when OK led to a successful apply, because accept is reached only then.
    return dialogo.exec() == QDialog::Accepted;
}
