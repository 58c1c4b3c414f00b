/*
 * Tests for the updater's main wizard window. Each test builds a fresh window on top of a company
 * database that nobody is logged into. It then drives the window through its buttons, keys and
 * public methods, and checks the pages, the registry value for automatic mode, the questions asked
 * and how the run ends. Modal windows are answered by handlers queued before the step that opens
 * them, because that step blocks until the modal closes. RodaNoLaco reports 0 when the run ended
 * and LacoNaoEncerrado when it did not.
 */
#include "app/UnitAtualizaMain.h"

#include "app/EstiloVisual.h"
#include "platform/RegistryStore.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Listas.h"
#include "support/ObservaModais.h"
#include "support/Sandbox.h"
#include "support/SitePublicado.h"
#include "support/db/BancoEmpresa.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

namespace {

const QString ChaveRenovex = QStringLiteral("Software\\Orvanta\\Renovex");

// A missing child is reported as a test failure naming it, and the null pointer is still returned.
template <class T = QWidget> T* Parte(const QWidget& janela, const QString& nome) {
    T* parte = janela.findChild<T*>(nome);
    EXPECT_NE(parte, nullptr) << nome.toStdString();
    return parte;
}

QPushButton* Botao(const QWidget& janela, const QString& nome) {
    return Parte<QPushButton>(janela, nome);
}

// Tab captions in tab order, counting only the tabs that are not hidden.
QStringList AbasVisiveis(const QWidget& janela) {
    const auto* abas = Parte<QTabWidget>(janela, QStringLiteral("PageControl"));
    QStringList visiveis;
    for (int i = 0; i < abas->count(); ++i) {
        if (abas->isTabVisible(i)) {
            visiveis << abas->tabText(i);
        }
    }
    return visiveis;
}

// Shows a page as the wizard does, without running its phase: for the
// handlers that work on any page.
void MostraAba(const QWidget& janela, TFormRenovexMain::TPagina pagina) {
    // Comparing the index with the page value relies on each TPagina being the index of its tab.
    auto* abas = Parte<QTabWidget>(janela, QStringLiteral("PageControl"));
    for (int i = 0; i < abas->count(); ++i) {
        abas->setTabVisible(i, i == pagina);
    }
    abas->setCurrentIndex(pagina);
}

QString AbaAtual(const QWidget& janela) {
    const auto* abas = Parte<QTabWidget>(janela, QStringLiteral("PageControl"));
    return abas->tabText(abas->currentIndex());
}

// A question the run asks: its title and text, answered with `resposta`.
struct Pergunta {
    QString titulo;
    QString texto;
};

// Answers the next question with `resposta`; the question is noted in the
// result once it has been asked.
std::shared_ptr<Pergunta> Responde(const QString& resposta) {
    // Shared because the handler fills it later, when the dialog appears, after this function has
    // returned.
    auto pergunta = std::make_shared<Pergunta>();
    suporte::RespondeModal([pergunta, resposta](QWidget* dialogo) {
        pergunta->titulo = dialogo->windowTitle();
        pergunta->texto = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
        suporte::Clica(dialogo, resposta);
    });
    return pergunta;
}

// One installed system, so that "&Avançar" finds the base folder without
// asking for it.
void RegistraSistemaInstalado() {
    // The installed system's folder is stored as the default (unnamed) text value of its registry
    // key.
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("KTR"));
    RegistryStore(RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\KTR"), QString(), ValorRegistro::Texto(pasta));
}

// Every window here has a company database that nobody is logged into, as
// the wizard needs one to go on.
class JanelaPrincipal : public testing::Test {
protected:
    // The connection name is kept for tests that add rows to this database.
    void SetUp() override { banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1); }
    void Cria() {
        janela = std::make_unique<TFormRenovexMain>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    }
    QString banco;
    std::unique_ptr<TFormRenovexMain> janela;
};

} // namespace

// What the window's parts do at the start; their captions and sizes are
// seen on the screens.
TEST_F(JanelaPrincipal, StateAtTheStart) {
    Cria();
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(janela->minimumSize(), janela->maximumSize());
    EXPECT_TRUE(janela->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(janela->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(Parte<QLineEdit>(*janela, QStringLiteral("EditBancoDados"))->isEnabled());
    EXPECT_FALSE(Parte<QLabel>(*janela, QStringLiteral("LabelConcluido"))->isVisibleTo(janela.get()));
    EXPECT_FALSE(Parte<QLabel>(*janela, QStringLiteral("LabelInfoStatus"))->isVisibleTo(janela.get()));
    // The program's own version, read from its file (this test program's here).
    EXPECT_EQ(Parte<QLabel>(*janela, QStringLiteral("LabelVersao"))->text(),
              QStringLiteral(RENOVEX_VERSAO_PROJETO));
    // A one-second timer that has not been started yet.
    const auto* timer = Parte<QTimer>(*janela, QStringLiteral("Timer"));
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(timer->isActive());
}

// The lists only show: nothing is edited in place, a click selects a whole
// row, and the columns that only carry data for the phases stay hidden.
TEST_F(JanelaPrincipal, ListsOnlyShow) {
    Cria();
    // The second member lists the indices of the columns that must be hidden; an empty list means
    // every column is shown.
    const std::pair<QString, std::vector<int>> listas[] = {
        {QStringLiteral("ListLogin"), {}},
        {QStringLiteral("ListDownloads"), {6}},
        {QStringLiteral("ListInstala"), {5, 6}},
    };
    for (const auto& [nome, ocultas] : listas) {
        const auto* lista = Parte<QTreeWidget>(*janela, nome);
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->editTriggers(), QAbstractItemView::NoEditTriggers) << nome.toStdString();
        EXPECT_EQ(lista->selectionBehavior(), QAbstractItemView::SelectRows) << nome.toStdString();
        for (int i = 0; i < lista->columnCount(); ++i) {
            // Every column is checked, so a column hidden but not listed fails just as a listed
            // one left visible does.
            const bool oculta = std::find(ocultas.begin(), ocultas.end(), i) != ocultas.end();
            EXPECT_EQ(lista->isColumnHidden(i), oculta) << nome.toStdString() << " " << i;
        }
    }
}

// Even rows in the list's window colour, odd rows in the button face.
TEST_F(JanelaPrincipal, ListRowsAlternateColours) {
    Cria();
    auto* lista = Parte<QTreeWidget>(*janela, QStringLiteral("ListLogin"));
    for (int i = 0; i < 3; ++i) {
        lista->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(i + 1)}));
    }
    // The pixels are taken from the list's viewport, where the rows are painted.
    const QImage imagem = lista->viewport()->grab().toImage();
    const QColor janelaLista = lista->palette().color(QPalette::Base);
    const QColor faceBotao = lista->palette().color(QPalette::Button);
    // If both colours were the same, this test could not tell the rows apart.
    ASSERT_NE(janelaLista, faceBotao);
    for (int linha = 0; linha < 3; ++linha) {
        const QRect area = lista->visualItemRect(lista->topLevelItem(linha));
        // Samples 4 pixels inside the row's right edge at its vertical centre, clear of any text.
        // Rows 0 and 2 must match the base colour and row 1 the button colour.
        const QColor cor = imagem.pixelColor(area.right() - 4, area.center().y());
        EXPECT_EQ(cor, linha % 2 == 0 ? janelaLista : faceBotao) << "row " << linha;
    }
}

TEST_F(JanelaPrincipal, OnlyTheActivePageHasATab) {
    RegistraSistemaInstalado();
    // The published files are served only while this object lives, which is the whole test.
    const suporte::SitePublicado site(suporte::TodosPublicados());
    Cria();
    EXPECT_EQ(AbasVisiveis(*janela), QStringList{QStringLiteral("Verificação Inicial")});
    Botao(*janela, QStringLiteral("ButtonAvancar1"))->click();
    EXPECT_EQ(AbasVisiveis(*janela), QStringList{QStringLiteral("Downloads/Versão")});
    EXPECT_EQ(AbaAtual(*janela), QStringLiteral("Downloads/Versão"));
    // The site publishes bytes that are no package: the installation says so.
    suporte::ClicaNoModal(QStringLiteral("OK"));
    Botao(*janela, QStringLiteral("ButtonAvancar2"))->click();
    EXPECT_EQ(AbasVisiveis(*janela), QStringList{QStringLiteral("Atualização")});
    EXPECT_EQ(AbaAtual(*janela), QStringLiteral("Atualização"));
}

TEST_F(JanelaPrincipal, AvancarStoresTheAutomaticMode) {
    RegistraSistemaInstalado();
    const suporte::SitePublicado site(suporte::TodosPublicados());
    // Each Cria replaces the previous window, so both passes start from a new window.
    for (const bool marcado : {true, false}) {
        Cria();
        Parte<QCheckBox>(*janela, QStringLiteral("CheckBoxAutoUpdate"))->setChecked(marcado);
        if (marcado) {
            // The installation starts on its own and finds the published bytes are no package.
            suporte::ClicaNoModal(QStringLiteral("OK"));
        }
        Botao(*janela, QStringLiteral("ButtonAvancar1"))->click();
        const auto valor =
            RegistryStore(RaizRegistro::CurrentUser).LeValor(ChaveRenovex, QStringLiteral("Auto"));
        ASSERT_TRUE(valor.has_value());
        // The checkbox is stored as DWORD 1 when checked and 0 when not.
        EXPECT_EQ(valor->ComoDword(), std::optional<quint32>(marcado ? 1 : 0));
        // Automatic mode presses "&Instalar" itself once the packages are in.
        EXPECT_EQ(AbaAtual(*janela),
                  marcado ? QStringLiteral("Atualização") : QStringLiteral("Downloads/Versão"));
    }
}

TEST_F(JanelaPrincipal, AutomaticModeIsReadAtCreation) {
    struct Caso {
        const char* descricao;
        QString nome; // the value written before the window exists
        std::optional<ValorRegistro> valor;
        bool marcado;
    };
    // The expected results: a DWORD of 1 or 7 checks the box, while 0, all bits set and a text
    // value of "1" leave it clear, as does an absent key or value.
    const Caso casos[] = {
        {"no key", {}, std::nullopt, false},
        {"key without Auto", QStringLiteral("BD"), ValorRegistro::Texto(QStringLiteral("Matriz")), false},
        {"Auto 1", QStringLiteral("Auto"), ValorRegistro::Dword(1), true},
        {"Auto 0", QStringLiteral("Auto"), ValorRegistro::Dword(0), false},
        {"Auto 7", QStringLiteral("Auto"), ValorRegistro::Dword(7), true},
        {"Auto negative", QStringLiteral("Auto"), ValorRegistro::Dword(0xFFFFFFFFu), false},
        {"Auto as text", QStringLiteral("Auto"), ValorRegistro::Texto(QStringLiteral("1")), false},
    };
    RegistryStore store(RaizRegistro::CurrentUser);
    for (const Caso& caso : casos) {
        // Each case starts with no key, so a value from the case before cannot carry over.
        store.ApagaChave(ChaveRenovex);
        if (caso.valor) {
            store.GravaValor(ChaveRenovex, caso.nome, *caso.valor);
        }
        Cria();
        EXPECT_EQ(Parte<QCheckBox>(*janela, QStringLiteral("CheckBoxAutoUpdate"))->isChecked(), caso.marcado)
            << caso.descricao;
    }
}

// A registry that cannot be written stops the click with the error shown; the
// wizard stays on its page.
TEST_F(JanelaPrincipal, AvancarWithAnUnwritableRegistryShowsTheError) {
    Cria();
    // Overwrites the file behind the current-user registry with bytes that are not in its format,
    // so the write on Avançar fails.
    const QString arquivo = RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser);
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    QFile danificado(arquivo);
    ASSERT_TRUE(danificado.open(QIODevice::WriteOnly));
    danificado.write("isto não é um registro\r\n");
    danificado.close();

    // Queued before the click, which blocks while the error is shown.
    const auto erro = Responde(QStringLiteral("OK"));
    Botao(*janela, QStringLiteral("ButtonAvancar1"))->click();

    EXPECT_EQ(erro->titulo, QStringLiteral("Erro"));
    EXPECT_FALSE(erro->texto.isEmpty());
    EXPECT_EQ(AbaAtual(*janela), QStringLiteral("Verificação Inicial"));
}

TEST_F(JanelaPrincipal, StatusLine) {
    Cria();
    auto* lista = Parte<QTreeWidget>(*janela, QStringLiteral("ListLogin"));
    auto* status = Parte<QLabel>(*janela, QStringLiteral("LabelInfoStatus"));
    // The list's height with no status line showing.
    EXPECT_EQ(lista->height(), 180);

    janela->MostraStatus();
    janela->Status(QStringLiteral("Verificando sistemas instalados..."));
    // Showing the status line takes 19 pixels from the list, and the label sits below it.
    EXPECT_EQ(lista->height(), 161);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), QStringLiteral("Verificando sistemas instalados..."));
    EXPECT_LE(lista->geometry().bottom(), status->geometry().top());

    // An empty text clears the label but leaves it visible; only OcultaStatus gives the list its
    // full height again.
    janela->Status(QString());
    EXPECT_EQ(status->text(), QString());
    janela->OcultaStatus();
    EXPECT_EQ(lista->height(), 180);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(JanelaPrincipal, NoTitleBarCloseWhileInstalling) {
    Cria();
    // While installing, the close button is removed and close() is refused, leaving the window
    // open.
    janela->IniciaInstalacao();
    EXPECT_FALSE(janela->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->close());
    EXPECT_TRUE(janela->isVisible());

    janela->TerminaInstalacao();
    EXPECT_TRUE(janela->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(janela->isVisible());
    // Once the installation has ended, closing from the title bar succeeds and ends the run.
    EXPECT_EQ(suporte::RodaNoLaco([this] { EXPECT_TRUE(janela->close()); }), 0);
}

// Escape ends the run from any control and on every page, without a question.
TEST_F(JanelaPrincipal, EscapeEndsTheProgram) {
    // Controls on all three pages, each paired with the page it is shown on.
    const std::pair<QString, TFormRenovexMain::TPagina> controles[] = {
        {QStringLiteral("ComboConexao"), TFormRenovexMain::PaginaVerificacao},
        {QStringLiteral("ListLogin"), TFormRenovexMain::PaginaVerificacao},
        {QStringLiteral("CheckBoxAutoUpdate"), TFormRenovexMain::PaginaVerificacao},
        {QStringLiteral("ListDownloads"), TFormRenovexMain::PaginaDownloads},
        {QStringLiteral("ButtonAbortar"), TFormRenovexMain::PaginaAtualizacao},
    };
    // One observer spans every case, so a question on any page fails the final check.
    const suporte::ObservaModais modais;
    for (const auto& [nome, pagina] : controles) {
        Cria();
        MostraAba(*janela, pagina);
        if (pagina == TFormRenovexMain::PaginaAtualizacao) {
            janela->IniciaInstalacao();
        }
        QWidget* controle = Parte(*janela, nome);
        controle->setFocus();
        // During the installation the end waits for the phase to leave.
        EXPECT_EQ(suporte::RodaNoLaco([this, controle] {
                      QTest::keyClick(controle, Qt::Key_Escape);
                      // Ending the installation here lets the end that Escape asked for go ahead.
                      if (janela->Instalando()) {
                          janela->TerminaInstalacao();
                      }
                  }),
                  0)
            << nome.toStdString();
        // Cancelou is true after each of these ends.
        EXPECT_TRUE(janela->Cancelou());
    }
    EXPECT_EQ(modais.Titulos(), QStringList());
}

TEST_F(JanelaPrincipal, CancelarAsksBeforeEnding) {
    // Answering "No" leaves the run going, and "Yes" ends it with 0.
    const std::pair<QString, int> respostas[] = {{QStringLiteral("No"), suporte::LacoNaoEncerrado},
                                                 {QStringLiteral("Yes"), 0}};
    for (const auto& [resposta, codigo] : respostas) {
        Cria();
        MostraAba(*janela, TFormRenovexMain::PaginaDownloads);
        // The answer is queued before the click because the confirmation is modal.
        const auto pergunta = Responde(resposta);
        EXPECT_EQ(suporte::RodaNoLaco([this] { Botao(*janela, QStringLiteral("ButtonCancelar"))->click(); }),
                  codigo);
        EXPECT_EQ(pergunta->titulo, QStringLiteral("Confirmação"));
        EXPECT_EQ(pergunta->texto,
                  QStringLiteral(
                      "Tem certeza que deseja cancelar o download dos arquivos? O programa será fechado!"));
        EXPECT_EQ(janela->Cancelou(), codigo == 0) << resposta.toStdString();
    }
}

TEST_F(JanelaPrincipal, AbortarAsksWhileInstalling) {
    const std::pair<QString, int> respostas[] = {{QStringLiteral("No"), suporte::LacoNaoEncerrado},
                                                 {QStringLiteral("Yes"), 0}};
    for (const auto& [resposta, codigo] : respostas) {
        Cria();
        janela->MostraPagina(TFormRenovexMain::PaginaAtualizacao);
        janela->IniciaInstalacao();
        const auto pergunta = Responde(resposta);
        // The click does not end the installation; the end it asks for comes
        // when the phase leaves.
        bool instalando = false;
        EXPECT_EQ(suporte::RodaNoLaco([this, &instalando] {
                      Botao(*janela, QStringLiteral("ButtonAbortar"))->click();
                      // Read right after the click, which shows the click does not stop the
                      // installation even when the answer is "Yes".
                      instalando = janela->Instalando();
                      // Ending the phase lets any end asked for by the click take place.
                      janela->TerminaInstalacao();
                  }),
                  codigo);
        EXPECT_EQ(pergunta->texto,
                  QStringLiteral("Aviso: As instalações não foram concluídas. Tem certeza que deseja "
                                 "abortar as instalações?"));
        EXPECT_EQ(janela->Cancelou(), codigo == 0) << resposta.toStdString();
        EXPECT_TRUE(instalando);
    }
}

// After the installation the same button ("&Fechar!") ends the run at once.
TEST_F(JanelaPrincipal, AbortarAfterTheInstallationEndsWithoutAQuestion) {
    Cria();
    janela->MostraPagina(TFormRenovexMain::PaginaAtualizacao);
    const suporte::ObservaModais modais;
    // Without IniciaInstalacao the installation is not running, so the click ends the run with no
    // question.
    EXPECT_EQ(suporte::RodaNoLaco([this] { Botao(*janela, QStringLiteral("ButtonAbortar"))->click(); }), 0);
    EXPECT_TRUE(janela->Cancelou());
    EXPECT_EQ(modais.Titulos(), QStringList());
}

TEST_F(JanelaPrincipal, LogErroShowsTheErrorEvenWithoutDebug) {
    Cria();
    const auto erro = Responde(QStringLiteral("OK"));
    // The error is shown even with debug mode off, and nothing is added to the in-memory log.
    janela->LogErro(QStringLiteral("Erro ao baixar o arquivo AT-KTR.EXE!"));
    EXPECT_EQ(erro->titulo, QStringLiteral("Erro"));
    EXPECT_EQ(erro->texto, QStringLiteral("Erro ao baixar o arquivo AT-KTR.EXE!"));
    EXPECT_FALSE(janela->DebugMode());
    EXPECT_EQ(janela->DebugStr(), QString());
}

// The work folder of the run is gone after every way out.
TEST_F(JanelaPrincipal, WorkFolderIsDeletedAtTheEnd) {
    // Each way out is paired with the action that takes it; the Cancelar case queues its "Yes"
    // before the click.
    const std::pair<const char*, std::function<void(TFormRenovexMain&)>> fins[] = {
        {"Escape", [](TFormRenovexMain& j) { QTest::keyClick(&j, Qt::Key_Escape); }},
        {"Cancelar",
         [](TFormRenovexMain& j) {
             MostraAba(j, TFormRenovexMain::PaginaDownloads);
             suporte::ClicaNoModal(QStringLiteral("Yes"));
             Botao(j, QStringLiteral("ButtonCancelar"))->click();
         }},
        {"Fechar", [](TFormRenovexMain& j) { Botao(j, QStringLiteral("ButtonAbortar"))->click(); }},
        // Last: closing the last window may also leave a quit request behind.
        {"title bar", [](TFormRenovexMain& j) { j.close(); }},
    };
    for (const auto& [descricao, fim] : fins) {
        Cria();
        const QString pasta = janela->Execucao().PastaTemp;
        // The work folder is Atualiza.Orvanta under TMPDIR.
        EXPECT_EQ(QDir(pasta).absolutePath(),
                  QDir(qEnvironmentVariable("TMPDIR")).absoluteFilePath(QStringLiteral("Atualiza.Orvanta")));
        // A subfolder and an empty package file are made in the work folder, so it is no longer
        // empty when the run ends.
        ASSERT_TRUE(QDir().mkpath(pasta + QStringLiteral("KTR")));
        QFile pacote(pasta + QStringLiteral("AT-KTR.EXE"));
        ASSERT_TRUE(pacote.open(QIODevice::WriteOnly));
        pacote.close();

        EXPECT_EQ(suporte::RodaNoLaco([this, &fim] { fim(*janela); }), 0) << descricao;
        // Destroys the window before the check, so removal at the end of the run or on destruction
        // both count.
        janela.reset();
        EXPECT_FALSE(QFileInfo::exists(pasta)) << descricao;
    }
}

TEST_F(JanelaPrincipal, Telas) {
    AplicaEstiloVisual(QStringLiteral("Slate Classico"));
    // Two logged-in users, so the check below expects two rows in the login list.
    suporte::ExecutaNoBanco(
        banco, {QStringLiteral("INSERT INTO ACESSOS VALUES ('MARIA', "
                               "'Matriz/CAIXA01/192.168.0.12', 1, '1', '2024-05-07 08:12:05')"),
                QStringLiteral("INSERT INTO ACESSOS VALUES ('JOSE', "
                               "'Matriz/ESTOQUE/192.168.0.31', 7, '1', '2024-05-07 08:40:31')")});
    Cria();
    Botao(*janela, QStringLiteral("ButtonVerificar"))->click();
    ASSERT_EQ(Parte<QTreeWidget>(*janela, QStringLiteral("ListLogin"))->topLevelItemCount(), 2);
    // "#", "Prog.", "Filial" and "Data/Hora Login" whole.
    EXPECT_EQ(
        suporte::TextosCortados(*Parte<QTreeWidget>(*janela, QStringLiteral("ListLogin")), {0, 3, 4, 5}),
        QStringList());
    const TFormRenovexMain::TPagina paginas[] = {TFormRenovexMain::PaginaVerificacao,
                                                 TFormRenovexMain::PaginaDownloads,
                                                 TFormRenovexMain::PaginaAtualizacao};
    for (const TFormRenovexMain::TPagina pagina : paginas) {
        MostraAba(*janela, pagina);
        // The file names carry the page value plus one, from 1 to 3.
        const QString arquivo =
            QStringLiteral("%1/TFormRenovexMain-%2.png").arg(suporte::Sandbox::PastaTelas()).arg(pagina + 1);
        EXPECT_TRUE(janela->grab().save(arquivo)) << arquivo.toStdString();
    }
}
