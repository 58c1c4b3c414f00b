/*
 * Manages the company database connections in a modal window: a sorted tree of entries loaded from
 * Conexoes, beside a list of the selected entry's parameters taken from the definition store
 * FDManager(). Each command finds the current node's entry through Selecionada or
 * DefinicaoSelecionada, changes the store through dialogs or calls of other units, then calls
 * CarregaConexoes, which rebuilds the tree and, through AtualizaParametros, the parameter list.
 * Status reports why a command did nothing and clears itself through TimerStatus.
 * ConfiguraConexoes is the entry point; it sets FirstConfig and OnProxy before the window shows,
 * because showEvent reads both.
 */
#include "db/UnitConfigConnections.h"

#include "db/CamposConexao.h"
#include "db/CodigoServico.h"
#include "db/ConexaoBanco.h"
#include "db/DefinicoesConexao.h"
#include "db/UnitConfigConnectionsAlterar.h"
#include "db/UnitConfigConnectionsIncluir.h"
#include "db/UnitConfigConnectionsInis.h"
#include "db/UnitEditorParametros.h"
#include "db/UnitOrvAnimation.h"
#include "platform/OrvExcecoes.h"
#include "ui/IconeTema.h"
#include "ui/OrvDialogs.h"

#include <QAction>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString SemSelecao = QStringLiteral("Não há nenhuma conexão selecionada no momento");
const QString NaoEncontrada = QStringLiteral("Conexão não encontrada na configuração de acesso a dados.");
// Stored on each tree node as the index of its entry in Conexoes; the tree sorts its nodes, so a
// node's row is not the index of its entry.
constexpr int PapelEntrada = Qt::UserRole;

// What the parameter list leaves out: the name is the node, the number is in
// the node's text, and passwords are never shown.
bool ParametroOculto(const QString& Nome) {
    // Names compare without regard to case, so "password" or "EMPRESA" are hidden as well.
    for (const char* oculto : {"Name", "Password", "xPassword", "Empresa"}) {
        if (Nome.compare(QLatin1String(oculto), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Stacks a caption over Conteudo with no margins and reparents Conteudo into the returned panel;
// setBuddy lets a mnemonic in the caption move the focus to Conteudo.
QWidget* PainelComTitulo(const QString& Titulo, QWidget* Conteudo, QWidget* Pai) {
    auto* painel = new QWidget(Pai);
    auto* layout = new QVBoxLayout(painel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* rotulo = new QLabel(Titulo, painel);
    rotulo->setBuddy(Conteudo);
    layout->addWidget(rotulo);
    Conteudo->setParent(painel);
    layout->addWidget(Conteudo);
    return painel;
}

// What the general editor shows of a definition: everything but its name and
// the plain password, which is there in its encoded form.
TParametrosConexao ParametrosDoEditor(const TDefinicaoConexao& Definicao) {
    TParametrosConexao parametros;
    for (const auto& [nome, valor] : Definicao.Parametros().Itens()) {
        if (nome.compare(TDefinicaoConexao::kNome, Qt::CaseInsensitive) != 0 &&
            nome.compare(QStringLiteral("Password"), Qt::CaseInsensitive) != 0) {
            parametros.Define(nome, valor);
        }
    }
    // The plain password is offered only in its encoded form, with the CR LF breaks removed so it
    // fits on one value line; it replaces any xPassword copied in the loop above.
    if (const QString senha = Definicao.Parametro(QStringLiteral("Password")); !senha.isEmpty()) {
        parametros.Define(QStringLiteral("xPassword"), CodificaSenha(senha).remove(QStringLiteral("\r\n")));
    }
    return parametros;
}

} // namespace

TFormConfigConnections::TFormConfigConnections(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ToolBar(new QToolBar(this)), MainMenu(new QMenuBar(this)), ListConexoes(new QTreeWidget),
      ParamList(new QTreeWidget), StatusBar(new QStatusBar(this)), TimerStatus(new QTimer(this)) {
    setObjectName(QStringLiteral("FormConfigConnections"));
    setWindowTitle(QStringLiteral("Configuração do banco de dados"));
    QFont fonte = FonteTahoma();
    fonte.setPixelSize(11);
    setFont(fonte);

    ListConexoes->setObjectName(QStringLiteral("ListConexoes"));
    ListConexoes->setHeaderHidden(true);
    ListConexoes->setRootIsDecorated(false);
    ListConexoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListConexoes->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListConexoes->setIconSize(QSize(16, 16));
    // Sorting by column 0 orders the nodes by their "NNN. name" text, so by the zero-padded number
    // first.
    ListConexoes->setSortingEnabled(true);
    ListConexoes->sortByColumn(0, Qt::AscendingOrder);
    ListConexoes->setMinimumWidth(150);
    // Every move of the current node refreshes the parameter list; CarregaConexoes blocks this
    // signal while it rebuilds the tree.
    connect(ListConexoes, &QTreeWidget::currentItemChanged, this,
            &TFormConfigConnections::AtualizaParametros);
    connect(ListConexoes, &QTreeWidget::itemDoubleClicked, this, &TFormConfigConnections::Editar);

    ParamList->setObjectName(QStringLiteral("ParamList"));
    ParamList->setColumnCount(2);
    ParamList->setHeaderLabels({QStringLiteral("Parâmetro"), QStringLiteral("Valor")});
    ParamList->setColumnWidth(0, 150);
    ParamList->header()->setStretchLastSection(true);
    ParamList->setRootIsDecorated(false);
    ParamList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ParamList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ParamList->setFocusPolicy(Qt::ClickFocus);

    auto* divisor = new QSplitter(Qt::Horizontal, this);
    divisor->setObjectName(QStringLiteral("Splitter1"));
    divisor->setChildrenCollapsible(false);
    divisor->setOpaqueResize(true);
    divisor->addWidget(PainelComTitulo(QStringLiteral(" Bancos de dados:"), ListConexoes, divisor));
    divisor->addWidget(PainelComTitulo(QStringLiteral(" Informação do Banco de dados:"), ParamList, divisor));
    // 192 + 396 = 588, the width given to resize below.
    divisor->setSizes({192, 396});
    divisor->widget(0)->setMinimumWidth(100);

    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    TimerStatus->setObjectName(QStringLiteral("TimerStatus"));
    TimerStatus->setInterval(3000);
    // The timeout stops the timer, so each message is cleared once, 3000 ms after the last Status
    // call.
    connect(TimerStatus, &QTimer::timeout, this, [this] {
        TimerStatus->stop();
        StatusBar->clearMessage();
    });

    CriaComandos();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(ToolBar);
    layout->addWidget(divisor, 1);
    layout->addWidget(StatusBar);

    // The menu bar's height is added so the tool bar, panels and status bar keep 395 pixels
    // whatever height the menu takes.
    resize(588, 395 + MainMenu->sizeHint().height());
    CentraNaJanela(*this, nullptr);
    ListConexoes->setFocus();
}

TFormConfigConnections::~TFormConfigConnections() = default;

void TFormConfigConnections::CriaComandos() {
    ToolBar->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setMovable(false);
    struct Botao {
        const char* nome;
        const char* legenda;
        const char* icone;
        void (TFormConfigConnections::*acao)();
    };
    // Entries with a null name become separators, and those separators count among the tool bar's
    // actions.
    const Botao botoes[] = {
        {"ToolNovo", "Novo...", "document-new", &TFormConfigConnections::Novo},
        {"ToolEditar", "Editar", "document-properties", &TFormConfigConnections::Editar},
        {"ToolExcluir", "Excluir", "edit-delete", &TFormConfigConnections::Excluir},
        {"ToolRenomear", "Renomear", "edit-find-replace", &TFormConfigConnections::Renomear},
        {nullptr, nullptr, nullptr, nullptr},
        {"ToolConectar", "   Conectar   ", "network-wired", &TFormConfigConnections::Conectar},
        {nullptr, nullptr, nullptr, nullptr},
        {"ToolConfiguracao", "Configuração", "preferences-system", &TFormConfigConnections::Configuracao},
    };
    for (const Botao& botao : botoes) {
        if (!botao.nome) {
            ToolBar->addSeparator();
            continue;
        }
        QAction* acao =
            ToolBar->addAction(IconeTema(QLatin1String(botao.icone)), QString::fromUtf8(botao.legenda));
        connect(acao, &QAction::triggered, this, botao.acao);
        QWidget* widget = ToolBar->widgetForAction(acao);
        widget->setObjectName(QLatin1String(botao.nome));
        widget->setMinimumSize(71, 52);
    }
    // actions() holds Novo, Editar, Excluir and Renomear at 0 to 3 and the first separator at 4,
    // so index 5 is Conectar; adding or moving a button before it changes which button gets this
    // tip.
    ToolBar->widgetForAction(ToolBar->actions().at(5))->setToolTip(QStringLiteral("Testar\nConexão"));

    QMenu* arquivo = MainMenu->addMenu(QStringLiteral("&Arquivo"));
    arquivo->setObjectName(QStringLiteral("MenuArquivo"));
    const auto item = [this, arquivo](const QString& Legenda, const QList<QKeySequence>& Teclas, auto Acao) {
        QAction* acao = arquivo->addAction(Legenda);
        acao->setShortcuts(Teclas);
        // The keys work wherever the focus is in this window, menus closed.
        addAction(acao);
        connect(acao, &QAction::triggered, this, Acao);
    };
    // Return and Enter both edit; Ctrl with either of them connects.
    item(QStringLiteral("&Novo"), {QKeySequence(Qt::Key_Insert)}, &TFormConfigConnections::Novo);
    item(QStringLiteral("Editar"), {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
         &TFormConfigConnections::Editar);
    item(QStringLiteral("E&xcluir"), {QKeySequence(Qt::Key_Delete)}, &TFormConfigConnections::Excluir);
    item(QStringLiteral("Renomear"), {QKeySequence(Qt::Key_F2)}, &TFormConfigConnections::Renomear);
    arquivo->addSeparator();
    item(QStringLiteral("Conectar"),
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         &TFormConfigConnections::Conectar);
    arquivo->addSeparator();
    // Escape closes the window, which ends the exec in ConfiguraConexoes.
    item(QStringLiteral("&Sair"), {QKeySequence(Qt::Key_Escape)}, &QWidget::close);
    FMenuProxy = MainMenu->addAction(QStringLiteral("Proxy"));
    connect(FMenuProxy, &QAction::triggered, this, &TFormConfigConnections::Proxy);
}

void TFormConfigConnections::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Enabled or disabled again at each show, from whether OnProxy holds a callable.
    FMenuProxy->setEnabled(static_cast<bool>(OnProxy));
    // Only shows the program starts, such as the one from exec, queue the first-configuration
    // step; a show the window system starts does not.
    if (!Event->spontaneous()) {
        // The first configuration's dialog opens over the manager once it is
        // on screen.
        QMetaObject::invokeMethod(this, &TFormConfigConnections::AfterFormShow, Qt::QueuedConnection);
    }
}

void TFormConfigConnections::AfterFormShow() {
    // Novo clears FirstConfig only after a connection is added, so cancelling the first dialog
    // leaves the mode on for the next Novo.
    if (FirstConfig) {
        Novo();
    }
}

void TFormConfigConnections::CarregaConexoes() {
    const QTreeWidgetItem* atual = ListConexoes->currentItem();
    // The node text is remembered rather than the index, since CarregaListaConexoes refills
    // Conexoes and the indexes can change.
    const QString lembrado = atual ? atual->text(0) : QString();
    ListConexoes->setUpdatesEnabled(false);
    {
        // Signals stay blocked while the tree is cleared and refilled, so AtualizaParametros runs
        // once at the end rather than for each passing current node.
        const QSignalBlocker semEventos(ListConexoes);
        ListConexoes->clear();
        CarregaListaConexoes(Conexoes);
        const QIcon icone = IconeTema(QStringLiteral("network-server"));
        QTreeWidgetItem* escolhido = nullptr;
        for (int i = 0; i < Conexoes.Count(); ++i) {
            const TOrvDBConnection& entrada = *Conexoes.GetItem(i);
            auto* no = new QTreeWidgetItem(ListConexoes,
                                           {QString::asprintf("%.3d. ", entrada.Numero) + entrada.Empresa});
            no->setIcon(0, icone);
            no->setData(0, PapelEntrada, i);
            if (!lembrado.isEmpty() && no->text(0) == lembrado) {
                escolhido = no;
            }
        }
        // When the remembered node is gone, the first node in sorted order is chosen; with an
        // empty list that is null and the parameter list stays empty.
        if (!escolhido) {
            escolhido = ListConexoes->topLevelItem(0);
        }
        ListConexoes->setCurrentItem(escolhido);
        ListConexoes->expandAll();
    }
    ListConexoes->setUpdatesEnabled(true);
    AtualizaParametros();
}

void TFormConfigConnections::AtualizaParametros() {
    ParamList->clear();
    const QTreeWidgetItem* no = ListConexoes->currentItem();
    if (!no || !no->data(0, PapelEntrada).isValid()) {
        return;
    }
    const TDefinicaoConexao* definicao =
        FDManager().Procura(Conexoes.GetItem(no->data(0, PapelEntrada).toInt())->Empresa);
    if (!definicao) {
        return;
    }
    QList<QStringList> linhas;
    for (const auto& [nome, valor] : definicao->Parametros().Itens()) {
        if (!ParametroOculto(nome)) {
            linhas.append({nome, valor});
        }
    }
    // Sorted by their text as the maker's lists sort, without regard to case.
    std::stable_sort(linhas.begin(), linhas.end(), [](const QStringList& a, const QStringList& b) {
        // The key is "name=value", so "Database=x" comes before "DriverID=FB" because 'a' sorts
        // before 'r'.
        return a.join(u'=').compare(b.join(u'='), Qt::CaseInsensitive) < 0;
    });
    for (const QStringList& linha : linhas) {
        new QTreeWidgetItem(ParamList, linha);
    }
}

void TFormConfigConnections::Status(const QString& Message) {
    StatusBar->showMessage(Message);
    // Stopping before starting restarts the interval, so a new message gets its full 3 seconds
    // even while an older one is showing.
    TimerStatus->stop();
    TimerStatus->start();
}

const TOrvDBConnection* TFormConfigConnections::Selecionada(const QString& SemEntrada, bool PontoFinal) {
    const QTreeWidgetItem* no = ListConexoes->currentItem();
    if (!no) {
        // PontoFinal only adds a final period to the no-selection message.
        Status(PontoFinal ? SemSelecao + u'.' : SemSelecao);
        return nullptr;
    }
    const QVariant indice = no->data(0, PapelEntrada);
    // An index at or past Count means Conexoes holds fewer entries than when the tree was built.
    if (!indice.isValid() || indice.toInt() >= Conexoes.Count()) {
        Status(SemEntrada);
        return nullptr;
    }
    return Conexoes.GetItem(indice.toInt());
}

TDefinicaoConexao* TFormConfigConnections::DefinicaoSelecionada(const TOrvDBConnection*& Entrada,
                                                                const QString& SemEntrada, bool PontoFinal) {
    Entrada = Selecionada(SemEntrada, PontoFinal);
    if (!Entrada) {
        return nullptr;
    }
    // Entrada stays set even when no definition is found, and the reason goes to the status bar.
    TDefinicaoConexao* definicao = FDManager().Procura(Entrada->Empresa);
    if (!definicao) {
        Status(NaoEncontrada);
    }
    return definicao;
}

void TFormConfigConnections::Novo() {
    // IncluiConexao is given FirstConfig; only a true result ends the first-configuration mode and
    // reloads the tree.
    if (IncluiConexao(FirstConfig)) {
        FirstConfig = false;
        CarregaConexoes();
    }
}

void TFormConfigConnections::Editar() {
    const TOrvDBConnection* entrada = Selecionada(QStringLiteral("Esta conexão não pode ser editada"));
    if (!entrada) {
        return;
    }
    // Support's way in: offered only where a service key is configured.
    const bool servico = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier) && !BloqPass &&
                         !ChaveServico().isEmpty();
    // A false result, from a wrong service password, falls through to the normal edit below.
    if (servico && EditarServico(*entrada)) {
        return;
    }
    // The tree reloads only when the edit dialog reports success.
    if (AlteraConexao(entrada->Empresa)) {
        CarregaConexoes();
    }
}

bool TFormConfigConnections::EditarServico(const TOrvDBConnection& Entrada) {
    QString senha;
    // Cancelling the prompt counts as handled, so no other editor opens.
    if (!PedeSenha(QStringLiteral("Orvanta"), QStringLiteral("Senha:"), senha)) {
        return true;
    }
    // The expected password is derived from today's date and the service key, so it changes with
    // the date.
    if (senha != CodigoServico(QDate::currentDate(), ChaveServico())) {
        // One wrong guess closes the path for as long as the window is open.
        BloqPass = true;
        return false;
    }
    TDefinicaoConexao* definicao = FDManager().Procura(Entrada.Empresa);
    if (!definicao) {
        return true;
    }
    // The general editor receives the parameters without the name and with the password only
    // encoded.
    TParametrosConexao parametros = ParametrosDoEditor(*definicao);
    if (!EditaParametros(parametros)) {
        return true;
    }
    // Empresa is set back to the entry's number after the edit, whatever the editor left there.
    parametros.Define(QStringLiteral("Empresa"), QString::number(Entrada.Numero));
    // The parameters from before the change are kept and handed to AplicaDefinicao along with the
    // changed definition.
    const TParametrosConexao anteriores = definicao->Parametros();
    SubstituiParametros(*definicao, parametros);
    // Passwords are restored and the tree reloaded only when applying succeeds; the service path
    // was taken either way, so true is returned.
    if (AplicaDefinicao(*definicao, anteriores)) {
        RestauraSenhas();
        CarregaConexoes();
    }
    return true;
}

void TFormConfigConnections::Excluir() {
    const TOrvDBConnection* entrada = nullptr;
    TDefinicaoConexao* definicao =
        DefinicaoSelecionada(entrada, QStringLiteral("Esta conexão não pode ser editada."), true);
    if (!definicao) {
        return;
    }
    // The number is shown with three digits, 7 as "007"; cancelling leaves the store unchanged.
    if (MsgAviso(QStringLiteral("Deseja realmente apagar a configuração da conexão %1, empresa %2?")
                     .arg(entrada->Empresa, QString::asprintf("%.3d", entrada->Numero)),
                 {mbOK, mbCancel}) == mrCancel) {
        return;
    }
    try {
        // A failure in either the removal or the write leads to the reload below.
        FDManager().Exclui(*definicao);
        FDManager().Aplica(*definicao);
    } catch (const EOrvErro& erro) {
        ShowErro(erro.Mensagem());
        // The file still holds the definition: memory follows the file again.
        try {
            FDManager().CarregaConexoes();
            RestauraSenhas();
        } catch (const EOrvErro& releitura) {
            ShowErro(releitura.Mensagem());
        }
        // After a failure the tree is not rebuilt.
        return;
    }
    CarregaConexoes();
}

void TFormConfigConnections::Renomear() {
    const TOrvDBConnection* entrada = nullptr;
    TDefinicaoConexao* definicao =
        DefinicaoSelecionada(entrada, QStringLiteral("Esta conexão não pode ser renomeada"));
    if (!definicao) {
        return;
    }
    const QString atual = entrada->Empresa;
    bool confirmado = false;
    const QString novo = QInputDialog::getText(this, QStringLiteral("Renomear"),
                                               QStringLiteral("Digite o novo nome da conexão:"),
                                               QLineEdit::Normal, atual, &confirmado);
    // Cancelling, or keeping the same name, ends here without touching the store.
    if (!confirmado || novo == atual) {
        return;
    }
    const TDefinicaoConexao* outra = FDManager().Procura(novo);
    // Finding this same definition under the new name is allowed; only a different one blocks the
    // rename.
    if (outra && outra != definicao) {
        ShowErro(QStringLiteral(
            "Não foi possível renomear esta conexão, pois já existe uma conexão com este nome!"));
        return;
    }
    try {
        FDManager().DefineNome(*definicao, novo);
        definicao->MarcaPersistente();
        FDManager().Aplica(*definicao);
    } catch (const EOrvErro& erro) {
        // On failure the name is set back in memory, and the tree is left as it was.
        FDManager().DefineNome(*definicao, atual);
        ShowErro(erro.Mensagem());
        return;
    }
    CarregaConexoes();
}

void TFormConfigConnections::Conectar() {
    const TOrvDBConnection* entrada = nullptr;
    const TDefinicaoConexao* definicao =
        DefinicaoSelecionada(entrada, QStringLiteral("Esta não é uma conexão conectável"));
    if (!definicao) {
        return;
    }
    // A connection of its own with a copy of the parameters: the worker never
    // reads the store.
    TConexaoBanco conexao;
    // Only the name is left out; both password parameters travel with the rest.
    for (const auto& [nome, valor] : definicao->Parametros().Itens()) {
        if (nome.compare(TDefinicaoConexao::kNome, Qt::CaseInsensitive) != 0) {
            conexao.Params().Define(nome, valor);
        }
    }
    // The company name is copied before connecting and is used only in the success message.
    const QString empresa = entrada->Empresa;
    if (ConectaComAnimacao(conexao)) {
        ShowInfo(QStringLiteral("Conexão com o banco de dados ") + empresa +
                 QStringLiteral(" efetuada com sucesso!"));
    }
}

void TFormConfigConnections::Configuracao() {
    // The tree reloads only when the INI configuration reports a change.
    if (ConfiguraArquivosIni()) {
        CarregaConexoes();
    }
}

void TFormConfigConnections::Proxy() {
    // Does nothing without a callable; the menu item is disabled in that case.
    if (OnProxy) {
        OnProxy();
    }
}

// The window lives on the stack with JanelaDona() as parent; FirstConfig and OnProxy must be set
// before exec because showEvent reads them, and CarregaConexoes fills the tree before it appears.
void ConfiguraConexoes(bool FirstConfig, std::function<void()> ConfiguraProxy) {
    TFormConfigConnections janela(JanelaDona());
    janela.FirstConfig = FirstConfig;
    janela.OnProxy = std::move(ConfiguraProxy);
    janela.CarregaConexoes();
    janela.exec();
}
