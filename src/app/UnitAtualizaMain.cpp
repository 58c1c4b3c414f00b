/*
 * Builds the update wizard window, whose three tabs (verification, downloads, installation) are
 * shown one at a time. Its button and combo handlers run through ProtegeEvento, so a raised
 * EOrvErro becomes a dialog. Entering a tab starts that tab's phase inside the click that led
 * there. FInstalando, FFimPedido and FCancelado coordinate how the run ends: a cancel or a close
 * asks for a queued exit, which is held back while a row is being installed. Logging is active
 * only in debug mode, both into ArquivoLog and into the text shown on closing.
 */
#include "app/UnitAtualizaMain.h"

#include "app/ListaRelatorio.h"
#include "app/LogDebug.h"
#include "app/ProtegeEvento.h"
#include "app/UnitShowDebug.h"
#include "platform/OrvExcecoes.h"
#include "platform/Programa.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "util/ConfiguracaoRenovex.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

// Path of the debug log, read by EscreveLog. The constructor deletes the file it names at the
// start of each debug run, so the path must already be set when the window is built, or the old
// log is kept.
QString ArquivoLog;

namespace {

// List heights without and with the status line. The label sits at 134 + 161 + 1 = 296, which lies
// inside the 180-pixel list (134 to 314), so MostraStatus shrinks the list to 161 before showing
// the label.
constexpr int AlturaListLogin = 180;
constexpr int AlturaListLoginComStatus = 161;

const QColor Azul(0, 0, 255);
const QColor Vermelho(255, 0, 0);

// Bold text in the given colour, also while the control is disabled.
void Destaca(QWidget* Controle, const QColor& Cor) {
    QFont fonte = Controle->font();
    fonte.setBold(true);
    Controle->setFont(fonte);
    QPalette paleta = Controle->palette();
    // All three colour groups are set because EditBancoDados is disabled; otherwise the Disabled
    // group would draw it in the palette's disabled colour.
    for (const QPalette::ColorGroup grupo : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paleta.setColor(grupo, QPalette::WindowText, Cor);
        paleta.setColor(grupo, QPalette::Text, Cor);
    }
    Controle->setPalette(paleta);
}

QLabel* CriaLabel(const QString& Nome, const QString& Texto, const QRect& Area, QWidget* Pai) {
    auto* label = new QLabel(Texto, Pai);
    label->setObjectName(Nome);
    label->setGeometry(Area);
    return label;
}

QPushButton* CriaBotao(const QString& Nome, const QString& Texto, const QRect& Area, QWidget* Pai) {
    auto* botao = new QPushButton(Texto, Pai);
    botao->setObjectName(Nome);
    botao->setGeometry(Area);
    return botao;
}

// Gauges count in percent, from 0 to 100, and the style sheet draws their chunk in red.
QProgressBar* CriaGauge(const QString& Nome, const QRect& Area, QWidget* Pai) {
    auto* gauge = new QProgressBar(Pai);
    gauge->setObjectName(Nome);
    gauge->setGeometry(Area);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setAlignment(Qt::AlignCenter);
    gauge->setStyleSheet(
        QStringLiteral("QProgressBar { border: 1px solid palette(dark); background: palette(base);"
                       " text-align: center; }"
                       "QProgressBar::chunk { background-color: #ff0000; }"));
    return gauge;
}

} // namespace

TFormRenovexMain::TFormRenovexMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      PageControl(new QTabWidget(this)), Timer(new QTimer(this)) {
    setObjectName(QStringLiteral("FormRenovexMain"));
    setWindowTitle(QStringLiteral("Orvanta - Atualização de Sistemas"));
    // The window has a fixed 666 x 401 size and is centred on the primary screen's available area;
    // without a primary screen it keeps its default position.
    setFixedSize(666, 401);
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect area(QPoint(), size());
        area.moveCenter(tela->availableGeometry().center());
        move(area.topLeft());
    }

    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(PageControl);
    // Tabs are added in the order of the TPagina values, which widget() and MostraPagina use as
    // tab indexes.
    for (const QString& titulo : {QStringLiteral("Verificação Inicial"), QStringLiteral("Downloads/Versão"),
                                  QStringLiteral("Atualização")}) {
        PageControl->addTab(new QWidget(PageControl), titulo);
    }
    CriaPaginaVerificacao(PageControl->widget(PaginaVerificacao));
    CriaPaginaDownloads(PageControl->widget(PaginaDownloads));
    CriaPaginaAtualizacao(PageControl->widget(PaginaAtualizacao));

    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(1000);
    // ButtonVerificar exists only after CriaPaginaVerificacao has run. While the timer runs, each
    // second clicks it, which goes through the same protected handler as a mouse click.
    connect(Timer, &QTimer::timeout, ButtonVerificar, &QPushButton::click);

    // Every key passes here before the control that has the focus.
    qApp->installEventFilter(this);

    // Hides the other two tabs; the verification page starts no phase of its own.
    MostraPagina(PaginaVerificacao);

    // Debug mode is read before the steps below because EscreveLog drops every line while the mode
    // is off.
    FDebugMode = ParametroLinha(QStringLiteral("DEBUG"), Conjunto(QStringLiteral("/")),
                                Conjunto(QStringLiteral("=")), true) > 0;
    if (FDebugMode && QFile::exists(ArquivoLog)) {
        QFile::remove(ArquivoLog); // each debug run starts a fresh log
    }

    // Each startup step is protected on its own, so a failure in one is shown and the following
    // steps still run.
    ProtegeEvento([this] { CarregaDefinicoesConexao(); });

    ProtegeEvento([this] { LabelVersao->setText(VersaoArquivo(plataforma::CaminhoPrograma())); });

    ProtegeEvento([this] { VerificaConexoes(); });

    // The work folder must be set here, because the destructor removes whatever folder it names.
    FExecucao.PastaTemp = GetPastaSistema(2) + QStringLiteral("Atualiza.Orvanta/");

    LabelConcluido->hide();
    // The automatic option starts from the stored setting and is stored again only when Avançar is
    // pressed.
    CheckBoxAutoUpdate->setChecked(LeAuto());
    FInstalando = false;

    ProtegeEvento([this] { MostraBotaoDesfazer(); });
    // The undo request read from the arguments is deferred by a zero timer. The click then runs
    // from the event loop, after construction, with every control in place and through the
    // protected handler.
    if (DesfazerPedido(QCoreApplication::arguments())) {
        // Once the window is up, as if the button had been pressed.
        QTimer::singleShot(0, ButtonDesfazer, &QPushButton::click);
    }
}

TFormRenovexMain::~TFormRenovexMain() {
    // No worker may still write into the work folder while it is removed.
    FExtracoes.Para();
    const QString& pastaTemp = FExecucao.PastaTemp;
    // Nothing is removed when no work folder was named or the folder was never created.
    if (pastaTemp.isEmpty() || !QFileInfo::exists(pastaTemp)) {
        return;
    }
    try {
        ApagaPasta(pastaTemp);
    } catch (const EOrvErro&) {
        // Whatever is left of the work folder is not worth a message at the end of the run.
    }
}

void TFormRenovexMain::CriaPaginaVerificacao(QWidget* Pagina) {
    Label3 = CriaLabel(
        QStringLiteral("Label3"),
        QStringLiteral("Esta ferramenta permite atualizar os sistemas Orvanta em sua máquina (ou rede) "
                       "de maneira automática. Após cada atualização do sistema, será aberto o "
                       "aplicativo apenas para que seja feita a conversão do banco de dados, se for "
                       "necessário (houver alteração de versão)."),
        QRect(8, 4, 638, 52), Pagina);
    Label3->setWordWrap(true);

    ComboConexao = new TListComboBox(Pagina);
    ComboConexao->setObjectName(QStringLiteral("ComboConexao"));
    ComboConexao->setGeometry(86, 60, 260, 24);
    // A change of connection goes through ProtegeEvento like the buttons do, so a failing
    // ComboConexaoChange shows its error and leaves the window open.
    connect(ComboConexao, &QComboBox::currentIndexChanged, this,
            [this] { ProtegeEvento([this] { ComboConexaoChange(); }); });
    CriaLabel(QStringLiteral("LabelConexao"), QStringLiteral("Conexão BD:"), QRect(8, 60, 76, 24), Pagina)
        ->setBuddy(ComboConexao);

    EditBancoDados = new QLineEdit(Pagina);
    EditBancoDados->setObjectName(QStringLiteral("EditBancoDados"));
    EditBancoDados->setGeometry(86, 88, 560, 24);
    // Display-only field: it is disabled, yet Destaca keeps it bold and blue.
    EditBancoDados->setEnabled(false);
    Destaca(EditBancoDados, Azul);
    CriaLabel(QStringLiteral("LabelBancoDados"), QStringLiteral("Arquivo BD:"), QRect(8, 88, 76, 24), Pagina);

    ListLogin = new TListaRelatorio(QStringLiteral("ListLogin"),
                                    {{QStringLiteral("#"), 25},
                                     {QStringLiteral("Nome do Usuário"), 120},
                                     {QStringLiteral("Conexão/Máquina/IP"), 180},
                                     {QStringLiteral("Prog."), 40},
                                     {QStringLiteral("Filial"), 35},
                                     {QStringLiteral("Data/Hora Login"), 125}},
                                    Pagina);
    ListLogin->setGeometry(8, 134, 638, AlturaListLogin);
    CriaLabel(QStringLiteral("LabelUsuarios"), QStringLiteral("Usuários:"), QRect(8, 116, 200, 18), Pagina)
        ->setBuddy(ListLogin);

    // Placed right under the shortened list (see AlturaListLoginComStatus) and hidden until
    // MostraStatus shows it.
    LabelInfoStatus = CriaLabel(QStringLiteral("LabelInfoStatus"), QString(),
                                QRect(8, 134 + AlturaListLoginComStatus + 1, 638, 18), Pagina);
    Destaca(LabelInfoStatus, Vermelho);
    LabelInfoStatus->hide();

    CheckBoxAutoUpdate =
        new QCheckBox(QStringLiteral("Executar atualização automática, sem confirmações!"), Pagina);
    CheckBoxAutoUpdate->setObjectName(QStringLiteral("CheckBoxAutoUpdate"));
    CheckBoxAutoUpdate->setGeometry(8, 318, 420, 22);
    Destaca(CheckBoxAutoUpdate, Vermelho);

    LabelVersao = CriaLabel(QStringLiteral("LabelVersao"), QString(), QRect(8, 340, 200, 18), Pagina);

    // Verificar and Avançar take the 440 and 546 positions that Cancelar, Instalar and Abortar use
    // on the other pages, so the wizard's buttons stay in the same places from page to page.
    ButtonVerificar = CriaBotao(QStringLiteral("ButtonVerificar"), QStringLiteral("Verificar..."),
                                QRect(440, 322, 100, 30), Pagina);
    connect(ButtonVerificar, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonVerificarClick(); }); });
    ButtonAvancar1 = CriaBotao(QStringLiteral("ButtonAvancar1"), QStringLiteral("&Avançar"),
                               QRect(546, 322, 100, 30), Pagina);
    connect(ButtonAvancar1, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonAvancar1Click(); }); });
    ButtonDesfazer = CriaBotao(QStringLiteral("ButtonDesfazer"), QStringLiteral("&Desfazer atualização..."),
                               QRect(440, 354, 206, 24), Pagina);
    connect(ButtonDesfazer, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonDesfazerClick(); }); });
}

void TFormRenovexMain::CriaPaginaDownloads(QWidget* Pagina) {
    // The Versão column takes the default width. The width-0 Sigla column is hidden and carries
    // each row's Sigla for the code that fills or reads the list.
    ListDownloads = new TListaRelatorio(QStringLiteral("ListDownloads"),
                                        {{QStringLiteral("#"), 25},
                                         {QStringLiteral("Aplicativo"), 265},
                                         {QStringLiteral("Arquivo/Download"), 100},
                                         {QStringLiteral("Tamanho"), 70},
                                         {QStringLiteral("Data/Hora"), 90, Qt::AlignCenter},
                                         {QStringLiteral("Versão")},
                                         {QStringLiteral("Sigla"), 0}},
                                        Pagina);
    ListDownloads->setGeometry(8, 8, 638, 196);

    LabelPasta = CriaLabel(QStringLiteral("LabelPasta"), QStringLiteral("Local de Instalação: "),
                           QRect(8, 210, 638, 18), Pagina);
    Destaca(LabelPasta, Azul);
    LabelBaixando = CriaLabel(QStringLiteral("LabelBaixando"), QStringLiteral("Atualização: "),
                              QRect(8, 232, 638, 18), Pagina);
    Destaca(LabelBaixando, Azul);
    GaugeDownload = CriaGauge(QStringLiteral("GaugeDownload"), QRect(8, 256, 638, 22), Pagina);
    GaugeGeral = CriaGauge(QStringLiteral("GaugeGeral"), QRect(8, 284, 638, 22), Pagina);

    ButtonCancelar = CriaBotao(QStringLiteral("ButtonCancelar"), QStringLiteral("&Cancelar"),
                               QRect(440, 322, 100, 30), Pagina);
    connect(ButtonCancelar, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonCancelarClick(); }); });
    ButtonAvancar2 = CriaBotao(QStringLiteral("ButtonAvancar2"), QStringLiteral("&Instalar"),
                               QRect(546, 322, 100, 30), Pagina);
    ButtonAvancar2->setToolTip(QStringLiteral("Clique aqui para iniciar!!!"));
    connect(ButtonAvancar2, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonAvancar2Click(); }); });
}

void TFormRenovexMain::CriaPaginaAtualizacao(QWidget* Pagina) {
    // Arquivo and Sigla have width 0: they are hidden columns that carry data for the installation
    // code.
    ListInstala = new TListaRelatorio(QStringLiteral("ListInstala"),
                                      {{QStringLiteral("#"), 25},
                                       {QStringLiteral("Sistema/Aplicação"), 200},
                                       {QStringLiteral("Versão"), 70},
                                       {QStringLiteral("Local de Instalação"), 215},
                                       {QStringLiteral("Status"), 100},
                                       {QStringLiteral("Arquivo"), 0},
                                       {QStringLiteral("Sigla"), 0}},
                                      Pagina);
    ListInstala->setGeometry(8, 8, 638, 262);

    ProgressBarZip = new QProgressBar(Pagina);
    ProgressBarZip->setObjectName(QStringLiteral("ProgressBarZip"));
    ProgressBarZip->setGeometry(8, 276, 638, 18);
    ProgressBarZip->setRange(0, 100);
    ProgressBarZip->setValue(0);

    LabelConcluido = CriaLabel(QStringLiteral("LabelConcluido"), QString(), QRect(8, 300, 638, 18), Pagina);
    Destaca(LabelConcluido, Vermelho);

    ButtonAbortar = CriaBotao(QStringLiteral("ButtonAbortar"), QStringLiteral("&Abortar..."),
                              QRect(546, 322, 100, 30), Pagina);
    connect(ButtonAbortar, &QPushButton::clicked, this,
            [this] { ProtegeEvento([this] { ButtonAbortarClick(); }); });
}

// Only the current tab stays visible, so the user cannot switch phases by clicking tabs.
void TFormRenovexMain::MostraPagina(TPagina Pagina) {
    for (int i = 0; i < PageControl->count(); ++i) {
        PageControl->setTabVisible(i, i == Pagina);
    }
    // The page becomes current before its phase starts, so the phase's lists and gauges belong to
    // the page on screen while it runs.
    PageControl->setCurrentIndex(Pagina);
    // Entering "Downloads/Versão" or "Atualização" starts that page's phase
    // here, inside the click that led to it.
    if (Pagina == PaginaDownloads) {
        BaixaAtualizacoes();
    } else if (Pagina == PaginaAtualizacao) {
        InstalaAtualizacoes();
    }
}

void TFormRenovexMain::CancelaAtualizacao() {
    // The cancel is recorded first, so it stands even when writing the status fails below.
    FCancelado = true;
    // A database that has gone away must not keep the program from ending:
    // the failure is shown and the end still requested.
    try {
        FBanco.GravaStatus(0, FExecucao.Itens);
    } catch (const EOrvErro& erro) {
        LogErro(erro.Mensagem());
    }
    PedeFim();
}

void TFormRenovexMain::PedeFim() {
    // Ending the event loop now would end the waits of the installation as
    // well (the extraction, the conversion program): the row being installed
    // finishes first.
    if (FInstalando) {
        // TerminaInstalacao replays this request once the row has finished.
        FFimPedido = true;
        return;
    }
    // The exit is queued, so the handler that asked for the end finishes before the event loop is
    // told to exit.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TFormRenovexMain::Log(const QString& Texto) {
    EscreveLog(QString(), Texto);
}

void TFormRenovexMain::LogSistema(TOrvSistema Sistema, const QString& Texto) {
    EscreveLog(Sigla(Sistema), Texto);
}

// Each line goes to the file, ended with CRLF by AcrescentaLinha, and to FDebugStr, where lines
// are joined by a single carriage return and later shown by closeEvent through MostraDebug.
void TFormRenovexMain::EscreveLog(const QString& Sigla, const QString& Texto) {
    if (!FDebugMode) {
        return;
    }
    const QString linha = LinhaLog(QDateTime::currentDateTime(), Sigla, Texto);
    if (!FDebugStr.isEmpty()) {
        FDebugStr += QLatin1Char('\r');
    }
    FDebugStr += linha;
    AcrescentaLinha(ArquivoLog, linha);
}

// LogErro both logs and shows the message; MostraErro only shows it and leaves nothing in the
// debug log.
void TFormRenovexMain::LogErro(const QString& Texto) {
    Log(Texto);
    ShowErro(Texto);
}

void TFormRenovexMain::MostraErro(const QString& Texto) {
    ShowErro(Texto);
}

void TFormRenovexMain::MostraStatus() {
    // The list shrinks before the label is shown, so the label never appears on top of the list.
    ListLogin->resize(ListLogin->width(), AlturaListLoginComStatus);
    LabelInfoStatus->show();
}

void TFormRenovexMain::OcultaStatus() {
    LabelInfoStatus->hide();
    ListLogin->resize(ListLogin->width(), AlturaListLogin);
}

void TFormRenovexMain::Status(const QString& Texto) {
    LabelInfoStatus->setText(Texto);
    // processEvents lets the new text paint while the caller keeps the event loop busy. It also
    // lets other pending events, clicks included, run inside this call.
    QCoreApplication::processEvents();
}

// IniciaInstalacao and TerminaInstalacao must be paired. Between them the close button is gone,
// title-bar closes are ignored and end requests are held.
void TFormRenovexMain::IniciaInstalacao() {
    MostraBotaoFechar(false);
    FInstalando = true;
}

void TFormRenovexMain::TerminaInstalacao() {
    MostraBotaoFechar(true);
    FInstalando = false;
    if (FFimPedido) {
        // Cleared before PedeFim, which now finds FInstalando false and queues the exit.
        FFimPedido = false;
        PedeFim();
    }
}

// Changing the title-bar buttons recreates the native window, which hides it.
void TFormRenovexMain::MostraBotaoFechar(bool Mostra) {
    const bool visivel = isVisible();
    setWindowFlag(Qt::WindowSystemMenuHint, Mostra);
    setWindowFlag(Qt::WindowCloseButtonHint, Mostra);
    // show() runs only when the window was already visible, so a change made before the window
    // first appears does not show it early.
    if (visivel) {
        show();
    }
}

// These settings go through ConfiguracaoRenovex; the automatic option is read at start and written
// by ButtonAvancar1Click.
bool TFormRenovexMain::LeAuto() const {
    return ConfiguracaoRenovex::Auto();
}

void TFormRenovexMain::GravaAuto(bool Valor) {
    ConfiguracaoRenovex::GravaAuto(Valor);
}

QString TFormRenovexMain::LeBD() const {
    return ConfiguracaoRenovex::BD();
}

void TFormRenovexMain::GravaBD(const QString& Nome) {
    ConfiguracaoRenovex::GravaBD(Nome);
}

bool TFormRenovexMain::Automatico() const {
    // Reads the check box itself, so the result follows the user's current choice even before it
    // is stored.
    return CheckBoxAutoUpdate->isChecked();
}

QString TFormRenovexMain::LeBase() const {
    return ConfiguracaoRenovex::Base();
}

void TFormRenovexMain::GravaBase(const QString& Pasta) {
    ConfiguracaoRenovex::GravaBase(Pasta);
}

bool TFormRenovexMain::eventFilter(QObject* watched, QEvent* event) {
    // Escape pressed in any widget of this window cancels the whole update without asking and is
    // consumed. Keys in other windows, such as open dialogs, pass through, as do events for
    // objects that are not widgets.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        const auto* controle = qobject_cast<QWidget*>(watched);
        if (controle && controle->window() == this) {
            CancelaAtualizacao();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Closing by the title bar ends the program without the cancel sequence; in
// debug mode the log of the run is shown first.
void TFormRenovexMain::closeEvent(QCloseEvent* event) {
    // A close during an installation is refused. Only a cancel can end the run then, and PedeFim
    // holds it until the row is done.
    if (FInstalando) {
        event->ignore();
        return;
    }
    // The log is shown before the close is accepted, so its dialog appears while this window is
    // still open.
    if (FDebugMode && !FDebugStr.trimmed().isEmpty()) {
        MostraDebug(FDebugStr);
    }
    event->accept();
    PedeFim();
}

void TFormRenovexMain::ButtonAvancar1Click() {
    // Without a connection, VerificaUsuarios runs first and signals that the run cannot go on by
    // disabling ButtonAvancar1; the click then stops here.
    if (!FBanco.Conectado()) {
        VerificaUsuarios();
        if (!ButtonAvancar1->isEnabled()) {
            return;
        }
    }
    // The automatic option is stored only once the user moves past the first page.
    GravaAuto(CheckBoxAutoUpdate->isChecked());
    try {
        VerificaSistemas();
        // Without a base folder the discovery ended the run: no catalogue.
        if (!Cancelou()) {
            BuscaCatalogo();
        }
    } catch (...) {
        // The error is shown by the click's handler; the window stays on this
        // page without the status line.
        OcultaStatus();
        throw;
    }
    // Also after a cancelled run: the download phase then does nothing.
    MostraPagina(PaginaDownloads);
}

void TFormRenovexMain::ButtonAvancar2Click() {
    MostraPagina(PaginaAtualizacao);
}

void TFormRenovexMain::ButtonCancelarClick() {
    if (MsgConfirma(QStringLiteral(
                        "Tem certeza que deseja cancelar o download dos arquivos? O programa será fechado!"),
                    {mbYes, mbNo}) == mrYes) {
        CancelaAtualizacao();
    }
}

void TFormRenovexMain::ButtonAbortarClick() {
    // Confirmation is asked only while a row is being installed; at any other time Abortar cancels
    // at once.
    if (FInstalando &&
        MsgConfirma(
            QStringLiteral("Aviso: As instalações não foram concluídas. Tem certeza que deseja abortar as "
                           "instalações?"),
            {mbYes, mbNo}) != mrYes) {
        return;
    }
    CancelaAtualizacao();
}
