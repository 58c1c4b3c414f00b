// The installation phase against real packages of renovex-pacote, installed
// systems that are small conversion programs of ours, and an embedded company
// database, with the download list filled as the download phase leaves it.
#include "app/ExecucoesGuardadas.h"
#include "app/UnitAtualizaMain.h"
#include "db/ConexaoBanco.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "platform/Processo.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Listas.h"
#include "support/Sandbox.h"
#include "support/SistemaConversor.h"
#include "support/db/BancoEmpresa.h"
#include "util/ConfiguracaoRenovex.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

using suporte::LeArquivo;
using suporte::Programa;
using suporte::Sandbox;

namespace {

// Connection name stored as the registry value BD in SetUp and expected back in the programs'
// "/ATAUTO=" argument; its blank lets the tests check that the name reaches the program as a
// single argument.
const QString Conexao = QStringLiteral("Matriz Sul");

// Each test follows the same order. Instalado creates the installed systems. CriaJanela opens the
// wizard. Pacote places the packages, and it must come after CriaJanela because it copies into the
// window's PastaTemp. Linha lists the rows. Instala then runs page 3. Afterwards the helpers below
// read the screen, the log, VERSOES and the runs each program recorded.
class InstalacaoTest : public testing::Test {
protected:
    // Company database created in SetUp; Revisao, StatusBanco and LinhasDoBanco query it with the
    // test's own connection.
    QString banco;
    // Folder of the installed systems, one subfolder per abbreviation, and the folder every
    // ItemAtualizacao is built with.
    QString base = Sandbox::NovaPasta(QStringLiteral("Sistemas"));
    // Scratch folder where new programs and report sources are written before renovex-pacote turns
    // them into packages.
    QString novos = Sandbox::NovaPasta(QStringLiteral("novos"));
    // The window is owned here; resetting it closes the window, which the undo test does before
    // opening a second window and before reading the database itself.
    std::unique_ptr<TFormRenovexMain> janela;
    // Every status each row went through, in order.
    std::map<QString, QStringList> passos;
    // A process that keeps an installed program in use. Started as the
    // wizard starts programs, without our descriptors: an inherited one of
    // the embedded database would keep the wizard from opening it again.
    std::optional<plataforma::Processo> emUso;

    // Runs before every test, so each gets a fresh log folder, a fresh company database and a
    // registry value naming it, which the first page's check in CriaJanela uses to open that
    // database.
    void SetUp() override {
        // The log path is assigned before any window exists, so every run of the test logs into
        // its own sandbox folder.
        ArquivoLog = Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/renovex.INF");
        // The returned value is what the query helpers pass to ExecutaNoBanco and ValorNoBanco.
        banco = suporte::CriaConexaoEmpresa(Conexao, 1);
        plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
            .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("BD"),
                        plataforma::ValorRegistro::Texto(Conexao));
    }

    // RLIMIT_FSIZE is process-wide; a test that sets the 1 MiB limit and stops before its modal
    // handler lifts it would otherwise pass the limit on to every later test.
    void TearDown() override { ::setrlimit(RLIMIT_FSIZE, &semLimite); }

    // The installed system: its folder, its program (mode 0750) and its row
    // of VERSOES.
    QString Instalado(const QString& sigla, int revisao, int status = 0) {
        // For KTR this gives base + "/KTR/KTR.EXE", the path named in the missing-program question
        // and listed in the folder checks.
        const QString exe =
            base + QLatin1Char('/') + sigla + QLatin1Char('/') + ExecutavelSistema(SistemaDaSigla(sigla));
        // The bytes come from Programa(sigla, revisao), so later comparisons with LeArquivo tell
        // the old revision from the new one.
        suporte::GravaArquivo(exe, Programa(sigla, revisao));
        // Mode 0750; the automatic and undo tests check that these owner and group bits survive
        // both the replacement and the undo.
        QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ExeGroup);
        // STATUS defaults to 0; the failure table passes 5 so that the run's reset of every listed
        // system to 0 is visible.
        suporte::ExecutaNoBanco(banco,
                                {QStringLiteral("INSERT INTO VERSOES (SISTEMA, VERSAO, SISVER, STATUS) "
                                                "VALUES (%1, %2, '1.0.0.0', %3)")
                                     .arg(NumeroSistema(sigla))
                                     .arg(revisao)
                                     .arg(status)});
        // The program path is what tests read back with LeArquivo, start as a busy process, or
        // delete.
        return exe;
    }

    // The package of a new version, built by renovex-pacote into the work folder.
    void Pacote(const QString& sigla, const QByteArray& programa, const QStringList& extras = {}) {
        // For KTR this is novos + "/KTR.novo", the input handed to ConstroiPacote.
        const QString exe = novos + QLatin1Char('/') + sigla + QStringLiteral(".novo");
        suporte::GravaArquivo(exe, programa);
        // Extras are passed to the builder as they stand, for example {"--relatorios", folder} to
        // add reports to the package.
        const QString pacote = suporte::ConstroiPacote(sigla, exe, novos, extras);
        // The file name the installation phase looks for in PastaTemp; for KTR the failure table
        // builds it as "AT-KTR.EXE".
        const QString nome = PacoteSistema(SistemaDaSigla(sigla));
        // QFile::copy does not overwrite an existing file, so the old package is removed first;
        // several failure cases call Pacote a second time for KTR to replace its package.
        QFile::remove(janela->Execucao().PastaTemp + nome);
        // ASSERT_TRUE inside this void helper only leaves the helper; the test goes on and fails
        // later on the missing package.
        ASSERT_TRUE(QFile::copy(pacote, janela->Execucao().PastaTemp + nome));
    }

    // Must run before Pacote and Linha, which both need the window's Execucao.
    void CriaJanela(bool automatico) {
        janela = std::make_unique<TFormRenovexMain>();
        // Automatic or manual mode is fixed before the window is shown; it decides which questions
        // appear, whether "/ATCONFIRMA" is passed, and whether the end of the program is asked
        // for.
        janela->findChild<QCheckBox*>(QStringLiteral("CheckBoxAutoUpdate"))->setChecked(automatico);
        // PastaTemp may not exist yet, and Pacote copies packages into it.
        QDir().mkpath(janela->Execucao().PastaTemp);
        janela->show();
        // The window must be exposed before grab() screenshots and key clicks can work on it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        // The first page's check opens the chosen company database.
        janela->findChild<QPushButton*>(QStringLiteral("ButtonVerificar"))->click();
        // Column 4 holds a row's status and column 6 its abbreviation; every change to column 4 is
        // appended to passos under that abbreviation, which gives the step sequences checked in
        // the automatic test.
        QObject::connect(Lista(), &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int coluna) {
            if (coluna == 4) {
                passos[item->text(6)].append(item->text(4));
            }
        });
    }

    // "&Instalar" leads to page 3, whose phase runs as it is entered.
    void Instala() { janela->MostraPagina(TFormRenovexMain::PaginaAtualizacao); }

    // Every row added by Linha appears here in order, so row 0 is the first abbreviation listed.
    QTreeWidget* Lista() const { return janela->findChild<QTreeWidget*>(QStringLiteral("ListInstala")); }

    // An item as the download phase leaves it: its package obtained and
    // listed on the installation page.
    void Linha(const QString& sigla) {
        // Only Sistema is filled; the rest of the item comes from ItemAtualizacao and the
        // installed folder.
        TOrvAppReg registro;
        registro.Sistema = SistemaDaSigla(sigla);
        auto& itens = janela->Execucao().Itens;
        itens.push_back(ItemAtualizacao(registro, base));
        // Pendente is the status a row keeps when the run stops before reaching it, as the stop
        // and failure tests check.
        itens.back().Status = TStatusItem::Pendente;
        // The index is the position just pushed, so the list row matches the Itens entry.
        janela->MostraItem(itens.size() - 1);
    }

    // The lines of the debug log without their time.
    QStringList Log() const {
        // Splits the debug text on carriage returns and drops empty pieces; the first 18
        // characters of each line hold its time and are cut off, so tests can compare whole
        // messages.
        QStringList textos;
        for (const QString& linha : janela->DebugStr().split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
            textos << linha.mid(18);
        }
        return textos;
    }
    // Summary label shown at the end of the run, for example "Instalada(s) 2 sistema(s) com
    // sucesso!".
    QString Concluido() const { return janela->findChild<QLabel*>(QStringLiteral("LabelConcluido"))->text(); }

    // Reads the status column (4) of the given row.
    QString Status(int linha) const { return Lista()->topLevelItem(linha)->text(4); }
    // ValorNoBanco reads the column aliased VALOR, so both queries rename the selected field.
    qint32 Revisao(const QString& sigla) const {
        return suporte::ValorNoBanco(
            banco,
            QStringLiteral("SELECT VERSAO AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(NumeroSistema(sigla)));
    }
    qint32 StatusBanco(const QString& sigla) const {
        return suporte::ValorNoBanco(
            banco,
            QStringLiteral("SELECT STATUS AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(NumeroSistema(sigla)));
    }
    // One string per run of the test program, with the arguments of a run joined by tabs, for
    // example "/ATAUTO=" + Conexao + "\t/ATCONFIRMA" in manual mode; empty when the program never
    // ran.
    QStringList Execucoes(const QString& sigla) const {
        return suporte::Execucoes(base + QLatin1Char('/') + sigla);
    }

    // No soft or hard file-size limit; TearDown and the file-size test's modal handler both
    // restore it.
    struct rlimit semLimite = {RLIM_INFINITY, RLIM_INFINITY};
};

TEST_F(InstalacaoTest, AutomaticModeInstallsEveryRow) {
    // KTR at revision 100 and BQ at 7; only KTR's package will carry reports.
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    Instalado(QStringLiteral("BQ"), 7);
    CriaJanela(true);
    // The report source for KTR's package; BQ's package has none, so only KTR passes through the
    // "Relatórios" step.
    suporte::GravaArquivo(novos + QStringLiteral("/rel/vendas.rpt"), "vendas");
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101), {"--relatorios", novos + "/rel"});
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8));
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));

    // Page 3 while the second row's program runs, and at the end.
    const QString telas = Sandbox::PastaTelas();
    // The screenshot is taken when BQ reaches Executando, so it shows KTR already done and BQ's
    // program running.
    QObject::connect(Lista(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int) {
        if (item->text(6) == QLatin1String("BQ") && item->text(4) == QLatin1String("Executando")) {
            EXPECT_TRUE(janela->grab().save(telas + QStringLiteral("/TFormRenovexMain-3-instalando.png")));
        }
    });
    QString titulo, mensagem;
    // The answer is registered before Instala; it catches the final information box and keeps its
    // text in mensagem.
    suporte::LeEClicaNoModal(QStringLiteral("OK"), titulo, mensagem);
    Instala();
    EXPECT_TRUE(janela->grab().save(telas + QStringLiteral("/TFormRenovexMain-3-concluido.png")));
    // "#", "Versão" and "Status" whole.
    EXPECT_EQ(suporte::TextosCortados(*Lista(), {0, 2, 4}), QStringList());

    EXPECT_EQ(mensagem, QStringLiteral("Todas as atualizações foram instaladas com sucesso!"));
    // KTR has the extra "Relatórios" step between Instalando and Executando because its package
    // carried reports; BQ's sequence lacks it.
    EXPECT_EQ(passos["KTR"], (QStringList{"Verificando", "Descompactando", "Instalando", "Relatórios",
                                          "Executando", "Concluido"}));
    EXPECT_EQ(passos["BQ"],
              (QStringList{"Verificando", "Descompactando", "Instalando", "Executando", "Concluido"}));
    EXPECT_EQ(LeArquivo(ktr), Programa(QStringLiteral("KTR"), 101));
    // The installed program keeps mode 0750 after its replacement.
    EXPECT_EQ(QFile::permissions(ktr), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // Reports are extracted into a "Relatórios" folder beside the program.
    EXPECT_EQ(LeArquivo(base + QStringLiteral("/KTR/Relatórios/vendas.rpt")), QByteArray("vendas"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/BQ/Relatórios")));
    // The connection name with its blank arrives as one argument.
    EXPECT_EQ(Execucoes(QStringLiteral("KTR")), QStringList{"/ATAUTO=" + Conexao});
    EXPECT_EQ(Execucoes(QStringLiteral("BQ")), QStringList{"/ATAUTO=" + Conexao});
    // VERSOES afterwards holds the new revisions, 101 and 8.
    EXPECT_EQ(Revisao(QStringLiteral("KTR")), 101);
    EXPECT_EQ(Revisao(QStringLiteral("BQ")), 8);
    // A successful row leaves STATUS at 1; the failure table shows an ended run leaving 0.
    EXPECT_EQ(StatusBanco(QStringLiteral("KTR")), 1);
    EXPECT_EQ(janela->findChild<QLabel*>(QStringLiteral("LabelConcluido"))->text(),
              QStringLiteral("Instalada(s) 2 sistema(s) com sucesso!"));
    EXPECT_FALSE(janela->Instalando());
    // Only the program and the log of its runs remain in KTR's folder after a successful
    // replacement.
    EXPECT_EQ(QDir(base + QStringLiteral("/KTR")).entryList(QDir::Hidden | QDir::Files),
              (QStringList{"conversoes.log", "KTR.EXE"}))
        << "nothing of the replacement is left beside the program";
}

// Manual mode with KTR's folder present but its program missing; answering No skips that row, and
// BQ still installs.
TEST_F(InstalacaoTest, ManualModeAsksForAMissingProgramAndSkipsTheRowOnNo) {
    Instalado(QStringLiteral("BQ"), 7);
    QDir().mkpath(base + QStringLiteral("/KTR"));
    // The VERSOES row is written by hand because Instalado would also create the program file.
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 100, '1.0.0.0', 0)")});
    CriaJanela(false);
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101));
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8, 3)); // ends with exit code 3
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));

    QString titulo, mensagem;
    // The first box is the missing-program question; "No" is its answer, and its text lands in
    // mensagem.
    suporte::LeEClicaNoModal(QStringLiteral("No"), titulo, mensagem);
    Instala();

    EXPECT_EQ(mensagem, QStringLiteral("Aviso: O arquivo instalado (para atualização) ") + base +
                            QStringLiteral("/KTR/KTR.EXE não foi encontrado! Deseja INSTALAR mesmo assim?"));
    // The skipped row stays at the step where the question was asked.
    EXPECT_EQ(Status(0), QStringLiteral("Verificando"));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/KTR/KTR.EXE")));
    EXPECT_EQ(Status(1), QStringLiteral("Concluido")) << "a non-zero exit code is not examined";
    // Manual mode adds "/ATCONFIRMA", tab-separated from "/ATAUTO=".
    EXPECT_EQ(Execucoes(QStringLiteral("BQ")), (QStringList{"/ATAUTO=" + Conexao + "\t/ATCONFIRMA"}));
    // Only the row that was installed counts as installed.
    EXPECT_EQ(Concluido(), QStringLiteral("Instalada(s) 1 sistema(s) com sucesso!"));
    // The log uses "atualização(ões)" where the label uses "sistema(s)"; both count one.
    EXPECT_TRUE(Log().contains(QStringLiteral("Instalada(s) 1 atualização(ões) com sucesso!")));
    // After the run, the abort button turns into the close button.
    EXPECT_EQ(janela->findChild<QPushButton*>(QStringLiteral("ButtonAbortar"))->text(),
              QStringLiteral("&Fechar!"));
}

TEST_F(InstalacaoTest, AProgramInUseIsWaitedForWhenTheQuestionTimesOut) {
    // Only KTR is listed, so the busy process and the retry question concern this program alone.
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    CriaJanela(true);
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101));
    Linha(QStringLiteral("KTR"));
    // Busy from the moment its row is checked (the database's copy comes
    // before), started as the wizard starts programs, without our descriptors.
    QObject::connect(Lista(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int) {
        // The emUso check makes sure a single busy process is started however many times the row
        // is set to Verificando.
        if (item->text(4) == QLatin1String("Verificando") && !emUso) {
            // If the start fails, emUso stays empty and the ASSERT_TRUE below fails the test.
            if (auto processo = plataforma::Processo::Inicia(ktr, {"--ocupa", "2500"})) {
                emUso.emplace(std::move(*processo));
            }
        }
    });

    QString titulo, pergunta;
    // The handler takes the first modal, the retry question, without answering it, then arranges
    // the OK for the final information box.
    suporte::RespondeModal([&](QWidget* dialogo) {
        titulo = dialogo->windowTitle();
        pergunta = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
        // Nobody answers: the question presses Yes by itself after 5 s. The
        // final information is answered next.
        suporte::ClicaNoModal(QStringLiteral("OK"));
    });
    Instala();

    EXPECT_EQ(pergunta,
              QStringLiteral("Aviso: O arquivo executável ") + ktr +
                  QStringLiteral(" está em uso e não pode ser atualizado! Deseja tentar novamente?"));
    // The unanswered question counts as Yes, the retry finds the program free, and the row
    // completes.
    EXPECT_EQ(Status(0), QStringLiteral("Concluido"));
    EXPECT_EQ(LeArquivo(ktr), Programa(QStringLiteral("KTR"), 101));
    ASSERT_TRUE(emUso);
    // Waits for the busy process before the fixture is torn down.
    emUso->AguardaFim(std::nullopt);
}

// Failures that end the run: the error is shown, every listed system gets
// status 0, the end of the program is asked for, and the installed program
// is the previous one.
TEST_F(InstalacaoTest, AFileSizeLimitWhileReplacingLeavesTheOldProgramWhole) {
    // The test trips a file-size limit in the middle of the program's replacement and expects the
    // previous program to stay whole.
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    const QByteArray antigo = LeArquivo(ktr);
    CriaJanela(true);
    // The new program is padded by 4 MiB, larger than the 1 MiB limit set below, so writing it
    // cannot finish.
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101) + QByteArray(4 * 1024 * 1024, 'x'));
    Linha(QStringLiteral("KTR"));
    // The limit goes on only when the row reaches Instalando, so the copy of the database and the
    // extraction run without it.
    QObject::connect(Lista(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int) {
        if (item->text(4) == QLatin1String("Instalando")) {
            const struct rlimit limite = {1024 * 1024, RLIM_INFINITY};
            ::setrlimit(RLIMIT_FSIZE, &limite);
        }
    });
    // The limit goes as soon as the error shows: the status write that
    // follows must reach the database.
    QString erro;
    // The error box arrives while the limit is still set; the limit is lifted first so the writes
    // that follow can succeed.
    suporte::RespondeModal([&](QWidget* dialogo) {
        ::setrlimit(RLIMIT_FSIZE, &semLimite);
        erro = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });
    Instala();

    // The error names the installed program that could not be replaced.
    EXPECT_EQ(erro, QStringLiteral("Erro ao substituir o programa instalado: ") + ktr);
    EXPECT_EQ(LeArquivo(ktr), antigo);
    EXPECT_TRUE(janela->Cancelou());
    // The row keeps the status of the step that failed.
    EXPECT_EQ(Status(0), QStringLiteral("Instalando"));
    EXPECT_TRUE(Execucoes(QStringLiteral("KTR")).isEmpty());
    // No partial or temporary file remains beside the program, and there is no conversion log
    // because the program never ran.
    EXPECT_EQ(QDir(base + QStringLiteral("/KTR")).entryList(QDir::Hidden | QDir::Files),
              QStringList{"KTR.EXE"});
}

TEST_F(InstalacaoTest, AReportsArchiveThatFailsPutsThePreviousProgramBack) {
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    const QByteArray antigo = LeArquivo(ktr);
    CriaJanela(true);
    // A file named KTR.ZIP whose text is not an archive, handed to the package as its reports.
    suporte::GravaArquivo(novos + QStringLiteral("/KTR.ZIP"), "isto não é um arquivo compactado");
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101), {"--relatorios", novos + "/KTR.ZIP"});
    Linha(QStringLiteral("KTR"));
    QString titulo, erro;
    suporte::LeEClicaNoModal(QStringLiteral("OK"), titulo, erro);
    Instala();

    // The failure happens at the reports step, after the new program was put in place, and the old
    // program comes back.
    EXPECT_EQ(erro, QStringLiteral("Erro ao descompactar relatórios do sistema: ") + ktr);
    EXPECT_EQ(LeArquivo(ktr), antigo);
    EXPECT_EQ(Status(0), QStringLiteral("Relatórios"));
    EXPECT_TRUE(Execucoes(QStringLiteral("KTR")).isEmpty());
    // STATUS started at 0 here, so this only shows it was not raised to 1 as on success.
    EXPECT_EQ(StatusBanco(QStringLiteral("KTR")), 0);
}

TEST_F(InstalacaoTest, APackageWithoutZipdataIsNamed) {
    Instalado(QStringLiteral("KTR"), 100);
    CriaJanela(true);
    // The package is written directly instead of by Pacote: it is a PE image with an RCDATA
    // resource named "OUTRO" and no "ZIPDATA".
    plataforma::PeWriter sem;
    sem.AdicionaRcData(QStringLiteral("OUTRO"), "x");
    sem.Grava(janela->Execucao().PastaTemp + QStringLiteral("AT-KTR.EXE"));
    Linha(QStringLiteral("KTR"));
    // This failure escapes Instala as an EFormatoInvalido instead of showing a box; its message
    // must name the package path.
    try {
        Instala();
        ADD_FAILURE() << "no error";
    } catch (const EFormatoInvalido& erro) {
        EXPECT_TRUE(erro.Mensagem().contains(janela->Execucao().PastaTemp + QStringLiteral("AT-KTR.EXE")))
            << erro.Mensagem().toStdString();
    }
    // Even after the exception, the window no longer reports an installation in progress.
    EXPECT_FALSE(janela->Instalando());
    EXPECT_EQ(Status(0), QStringLiteral("Descompactando"));
}

// Stopped during the first row's extraction: that row's steps still run to
// its end, the rows after it are passed over and keep "Pendente", and the
// run says it was interrupted instead of claiming success.
struct ModoDeParar {
    // Name of the case, used by PrintTo and for the test name.
    const char* caso;
    QStringList mensagens; // answered with Yes
    // Called when the first row reaches Descompactando; it receives the list widget and the
    // Abortar button so each case can stop the run its own way.
    std::function<void(QWidget* Lista, QPushButton* Abortar)> para;
};

// gtest prints the parameter as its case name instead of its bytes.
void PrintTo(const ModoDeParar& Modo, std::ostream* Saida) {
    *Saida << Modo.caso;
}

// Runs the same stop scenario once for each ModoDeParar value.
class Parada : public InstalacaoTest, public testing::WithParamInterface<ModoDeParar> {};

TEST_P(Parada, FinishesThatRowOnlyAndSaysSo) {
    Instalado(QStringLiteral("KTR"), 100);
    const QString bq = Instalado(QStringLiteral("BQ"), 7);
    CriaJanela(true);
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101));
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8));
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));
    auto* abortar = janela->findChild<QPushButton*>(QStringLiteral("ButtonAbortar"));
    // The stop comes while the first row is being extracted, so the second row has not started
    // when it takes effect.
    QObject::connect(Lista(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int) {
        if (item->text(4) == QLatin1String("Descompactando")) {
            GetParam().para(Lista(), abortar);
        }
    });
    // One "Yes" per expected message: Escape expects none, and Abortar expects its confirmation
    // question.
    const auto vistas =
        suporte::RespondeMensagens(QStringList(GetParam().mensagens.size(), QStringLiteral("Yes")));
    Instala();

    QStringList mensagens;
    for (const suporte::MensagemVista& vista : *vistas) {
        mensagens << vista.Texto;
    }
    EXPECT_EQ(mensagens, GetParam().mensagens) << "no word of success either";
    EXPECT_TRUE(janela->Cancelou());
    // The interrupted row still runs to its end, including its conversion.
    EXPECT_EQ(Status(0), QStringLiteral("Concluido"));
    EXPECT_EQ(Execucoes(QStringLiteral("KTR")).size(), 1);
    EXPECT_EQ(Revisao(QStringLiteral("KTR")), 101);
    // The row after the stop is never started and keeps its original status.
    EXPECT_EQ(Status(1), QStringLiteral("Pendente"));
    EXPECT_EQ(LeArquivo(bq), Programa(QStringLiteral("BQ"), 7));
    EXPECT_EQ(Concluido(), QStringLiteral("Aviso: As instalações não foram concluídas."));
    EXPECT_TRUE(Log().contains(QStringLiteral("Aviso: As instalações não foram concluídas.")));
    EXPECT_TRUE(Log().filter(QStringLiteral("com sucesso!")).isEmpty()) << Log().join('\n').toStdString();
}

// Escape on the list stops without a question; the Abortar button asks for confirmation, which is
// answered Yes.
INSTANTIATE_TEST_SUITE_P(
    InstalacaoTest, Parada,
    testing::Values(
        ModoDeParar{
            "Escape", {}, [](QWidget* lista, QPushButton*) { QTest::keyClick(lista, Qt::Key_Escape); }},
        ModoDeParar{"Abortar",
                    {QStringLiteral("Aviso: As instalações não foram concluídas. Tem certeza que deseja "
                                    "abortar as instalações?")},
                    [](QWidget*, QPushButton* abortar) { abortar->click(); }}),
    [](const testing::TestParamInfo<ModoDeParar>& info) { return info.param.caso; });

// While the installed program converts the database the window paints but
// takes no input: Escape then does not end the run.
TEST_F(InstalacaoTest, TheWindowTakesNoInputWhileTheConversionRuns) {
    // Both systems are installed, so a stop accepted during KTR's conversion would leave BQ
    // unfinished.
    Instalado(QStringLiteral("KTR"), 100);
    Instalado(QStringLiteral("BQ"), 7);
    CriaJanela(true);
    // KTR's program is given extra Programa arguments; the test expects its run still going 500 ms
    // after Executando.
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101, 0, 1500));
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8));
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));
    QString statusNoMeio;
    QObject::connect(Lista(), &QTreeWidget::itemChanged, [&](QTreeWidgetItem* item, int) {
        // Only KTR's Executando status starts the timer.
        if (item->text(4) == QLatin1String("Executando") && item->text(6) == QLatin1String("KTR")) {
            // The single shot fires only if the event loop runs during the conversion; it records
            // the row's status and sends Escape to the list.
            QTimer::singleShot(500, [&] {
                // The event loop runs while the program converts.
                statusNoMeio = Status(0);
                QTest::keyClick(Lista(), Qt::Key_Escape);
            });
        }
    });
    // OK for the final information box at the end of the run.
    suporte::ClicaNoModal(QStringLiteral("OK"));
    Instala();

    EXPECT_EQ(statusNoMeio, QStringLiteral("Executando"));
    // The Escape was ignored: the run was not cancelled, and BQ still completed.
    EXPECT_FALSE(janela->Cancelou());
    EXPECT_EQ(Status(1), QStringLiteral("Concluido"));
}

// The installation's failure table, on the first of two rows: the row keeps
// the status of the step where it stopped, the log says why, and nothing
// else changed: the second row is untouched, the run ended with status 0
// for both systems (they start at 5). A program missing in automatic mode is
// no failure: it is installed without a question and the run goes on.
struct FalhaDaLinha {
    // Name of the case, used by PrintTo and for the test name.
    const char* caso;
    // Mode chosen in CriaJanela; only the in-use case runs in manual mode.
    bool automatico;
    // Answers to the modal boxes, in the order they appear.
    QStringList respostas;
    // Runs after both rows are listed and before Instala; it receives the fixture, the package
    // path PastaTemp + "AT-KTR.EXE", and the installed program's path.
    std::function<void(InstalacaoTest& Teste, const QString& Pacote, const QString& Exe)> prepara;
    // Status expected on the first row at the end, as UTF-8 text.
    const char* status;
    // The messages shown and the log line, from the package and the program.
    std::function<QStringList(const QString& Pacote, const QString& Exe)> mensagens;
    // A log line the run must contain, without its time.
    std::function<QString(const QString& Pacote, const QString& Exe)> linha;
    // The first system's program at the end (empty: gone with its folder).
    std::function<QByteArray()> programa;
};

// gtest prints the parameter as its case name.
void PrintTo(const FalhaDaLinha& Caso, std::ostream* Saida) {
    *Saida << Caso.caso;
}

// The using declarations make the protected emUso and Pacote public, so a prepara lambda that
// receives an InstalacaoTest& can reach them through static_cast<Falha&>; the cast holds because
// the running fixture is a Falha.
class Falha : public InstalacaoTest, public testing::WithParamInterface<FalhaDaLinha> {
public:
    using InstalacaoTest::emUso;
    using InstalacaoTest::Pacote;
};

TEST_P(Falha, KeepsTheStepAndChangesNothingElse) {
    const FalhaDaLinha& caso = GetParam();
    // Both systems start at STATUS 5, so a run that ends can be seen resetting both to 0.
    const QString ktr = Instalado(QStringLiteral("KTR"), 100, 5);
    const QString bq = Instalado(QStringLiteral("BQ"), 7, 5);
    CriaJanela(caso.automatico);
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101));
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8));
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));
    // The same name Pacote copied KTR's package to.
    const QString pacote = janela->Execucao().PastaTemp + QStringLiteral("AT-KTR.EXE");
    caso.prepara(*this, pacote, ktr);
    const auto vistas = suporte::RespondeMensagens(caso.respostas);
    Instala();
    // Only the in-use case leaves a busy process; it is ended before the checks.
    if (emUso) {
        emUso->Encerra();
    }

    QStringList mensagens;
    for (const suporte::MensagemVista& vista : *vistas) {
        mensagens << vista.Texto;
    }
    EXPECT_EQ(mensagens, caso.mensagens(pacote, ktr));
    EXPECT_EQ(Status(0), QString::fromUtf8(caso.status));
    EXPECT_TRUE(Log().contains(caso.linha(pacote, ktr))) << Log().join('\n').toStdString();
    EXPECT_TRUE(LeArquivo(ktr) == caso.programa());
    // Any final status other than Concluido means the first row stopped the whole run.
    const bool encerrada = Status(0) != QLatin1String("Concluido");
    EXPECT_EQ(janela->Cancelou(), encerrada);
    // Neither outcome removes a row from the list.
    EXPECT_EQ(Lista()->topLevelItemCount(), 2);
    // An ended run leaves the second row untouched, runs no program, resets both statuses to 0,
    // keeps revision 100 and hides the summary label.
    if (encerrada) {
        EXPECT_EQ(Status(1), QStringLiteral("Pendente"));
        EXPECT_EQ(LeArquivo(bq), Programa(QStringLiteral("BQ"), 7));
        EXPECT_EQ(Execucoes(QStringLiteral("KTR")), QStringList());
        EXPECT_EQ(Execucoes(QStringLiteral("BQ")), QStringList());
        EXPECT_EQ(StatusBanco(QStringLiteral("KTR")), 0);
        EXPECT_EQ(StatusBanco(QStringLiteral("BQ")), 0);
        EXPECT_EQ(Revisao(QStringLiteral("KTR")), 100);
        EXPECT_FALSE(janela->findChild<QLabel*>(QStringLiteral("LabelConcluido"))->isVisibleTo(janela.get()));
    } else {
        EXPECT_EQ(Status(1), QStringLiteral("Concluido"));
        EXPECT_EQ(Execucoes(QStringLiteral("KTR")).size(), 1);
        EXPECT_EQ(Concluido(), QStringLiteral("Instalada(s) 2 sistema(s) com sucesso!"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    InstalacaoTest, Falha,
    testing::Values(
        FalhaDaLinha{"PackageMissing",
                     true,
                     {"OK"},
                     [](InstalacaoTest&, const QString& pacote, const QString&) { QFile::remove(pacote); },
                     "Verificando",
                     [](const QString& pacote, const QString&) {
                         // PackageMissing: with the package removed, the row stops at Verificando,
                         // and the message names the package path.
                         return QStringList{QStringLiteral("Arquivo de instalação não encontrado: ") +
                                            pacote};
                     },
                     [](const QString& pacote, const QString&) {
                         return QStringLiteral("Arquivo de instalação não encontrado: ") + pacote;
                     },
                     [] { return Programa(QStringLiteral("KTR"), 100); }},
        FalhaDaLinha{"FolderMissing",
                     true,
                     {"OK"},
                     [](InstalacaoTest&, const QString&, const QString& exe) {
                         // FolderMissing: the program's whole folder is deleted, so the message
                         // names the folder, and the program at the end reads as empty.
                         QDir(QFileInfo(exe).path()).removeRecursively();
                     },
                     "Verificando",
                     [](const QString&, const QString& exe) {
                         return QStringList{QStringLiteral("Diretório de instalação não encontrado: ") +
                                            QFileInfo(exe).path()};
                     },
                     [](const QString&, const QString& exe) {
                         return QStringLiteral("Diretório de instalação não encontrado: ") +
                                QFileInfo(exe).path();
                     },
                     [] { return QByteArray(); }},
        FalhaDaLinha{"ProgramInUseAnsweredNo",
                     false,
                     {"No", "OK"},
                     [](InstalacaoTest& teste, const QString&, const QString& exe) {
                         // ProgramInUseAnsweredNo: the program is kept busy, the retry question
                         // gets "No", and the error box gets "OK".
                         std::optional<plataforma::Processo> processo =
                             plataforma::Processo::Inicia(exe, {"--ocupa", "30000"});
                         ASSERT_TRUE(processo);
                         // The process is stored in the fixture, whose test body ends it after
                         // Instala.
                         static_cast<Falha&>(teste).emUso.emplace(std::move(*processo));
                     },
                     "Verificando",
                     [](const QString&, const QString& exe) {
                         return QStringList{
                             QStringLiteral("Aviso: O arquivo executável ") + exe +
                                 QStringLiteral(
                                     " está em uso e não pode ser atualizado! Deseja tentar novamente?"),
                             QStringLiteral("Arquivo instalado (") + exe +
                                 QStringLiteral(") está em uso por outro processo ou usuário. Não é possível "
                                                "atualizar a versão!")};
                     },
                     [](const QString&, const QString& exe) {
                         // Log lines about one row carry its abbreviation in brackets.
                         return QStringLiteral("[KTR] Arquivo ") + exe +
                                QStringLiteral(" está em uso por outra pessoa ou processo!");
                     },
                     [] { return Programa(QStringLiteral("KTR"), 100); }},
        FalhaDaLinha{
            "ExtractionFails",
            true,
            {"OK"},
            [](InstalacaoTest&, const QString& pacote, const QString&) {
                // ExtractionFails: the package does have a ZIPDATA resource, but its content is
                // not an archive, so extraction fails instead of raising the format exception of
                // the package without ZIPDATA.
                plataforma::PeWriter danificado;
                danificado.AdicionaRcData(QStringLiteral("ZIPDATA"), "isto não é um arquivo compactado");
                danificado.Grava(pacote);
            },
            "Descompactando",
            [](const QString& pacote, const QString&) {
                return QStringList{QStringLiteral("Erro ao descompactar arquivo de instação: ") + pacote};
            },
            [](const QString& pacote, const QString&) {
                return QStringLiteral("Erro ao descompactar arquivo de instação: ") + pacote;
            },
            [] { return Programa(QStringLiteral("KTR"), 100); }},
        // The new program is in place, but it is no program: it cannot start.
        FalhaDaLinha{"ProgramCannotStart",
                     true,
                     {"OK"},
                     [](InstalacaoTest& teste, const QString&, const QString&) {
                         // ProgramCannotStart: calling Pacote again replaces KTR's package with
                         // one whose program is plain text; it is installed, so the file at the
                         // end holds that text, and the row fails at Executando.
                         static_cast<Falha&>(teste).Pacote(QStringLiteral("KTR"), "isto não é um programa\n");
                     },
                     "Executando",
                     [](const QString&, const QString& exe) {
                         return QStringList{QStringLiteral("Erro ao executar aplicativo instalado: ") + exe};
                     },
                     [](const QString&, const QString& exe) {
                         return QStringLiteral("Erro ao executar aplicativo instalado: ") + exe;
                     },
                     [] { return QByteArray("isto não é um programa\n"); }},
        // A report folder someone made a link is refused before the program is touched.
        FalhaDaLinha{
            "ReportsFolderIsALink",
            true,
            {"OK"},
            [](InstalacaoTest& teste, const QString&, const QString& exe) {
                // ReportsFolderIsALink: a real report source folder makes the package carry
                // reports.
                const QString relatorios = Sandbox::NovaPasta(QStringLiteral("rel"));
                suporte::GravaArquivo(relatorios + QStringLiteral("/vendas.rpt"), "vendas");
                static_cast<Falha&>(teste).Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101),
                                                  {QStringLiteral("--relatorios"), relatorios});
                // The installed system's "Relatórios" folder is made a symbolic link to another
                // folder, so the reports step refuses it while the program is still revision 100.
                ASSERT_TRUE(QFile::link(Sandbox::NovaPasta(QStringLiteral("fora")),
                                        QFileInfo(exe).path() + QStringLiteral("/Relatórios")));
            },
            "Relatórios",
            [](const QString&, const QString& exe) {
                return QStringList{QStringLiteral("Erro ao descompactar relatórios do sistema: ") + exe};
            },
            [](const QString&, const QString& exe) {
                // The %1 is the installed program's folder, so the log quotes the full path of the
                // linked folder.
                return QStringLiteral("[KTR] A pasta de relatórios \"%1/Relatórios\" é um link; nada é "
                                      "gravado através de um link.")
                    .arg(QFileInfo(exe).path());
            },
            [] { return Programa(QStringLiteral("KTR"), 100); }},
        // Killed, the program did not convert: the row fails naming it and the signal.
        FalhaDaLinha{"ProgramKilledBySignal",
                     true,
                     {"OK"},
                     [](InstalacaoTest& teste, const QString&, const QString&) {
                         // ProgramKilledBySignal: the new program ends by SIGKILL; it stays
                         // installed, but the row fails at Executando.
                         static_cast<Falha&>(teste).Pacote(QStringLiteral("KTR"),
                                                           Programa(QStringLiteral("KTR"), 101, -SIGKILL));
                     },
                     "Executando",
                     [](const QString&, const QString& exe) {
                         // The message gives the signal's name and number, followed by the
                         // program.
                         return QStringList{
                             QStringLiteral("Aplicativo instalado encerrado pelo sinal SIGKILL (9): ") + exe};
                     },
                     [](const QString&, const QString& exe) {
                         return QStringLiteral("Aplicativo instalado encerrado pelo sinal SIGKILL (9): ") +
                                exe;
                     },
                     [] { return Programa(QStringLiteral("KTR"), 101, -SIGKILL); }},
        // An exit code means nothing to the maker's programs: the run goes on, the log tells it.
        FalhaDaLinha{
            "NonZeroExitCodeIsOnlyLogged",
            true,
            {"OK"},
            [](InstalacaoTest& teste, const QString&, const QString&) {
                // NonZeroExitCodeIsOnlyLogged: exit code 3 only adds a log line; the run reaches
                // Concluido and the success message.
                static_cast<Falha&>(teste).Pacote(QStringLiteral("KTR"),
                                                  Programa(QStringLiteral("KTR"), 101, 3));
            },
            "Concluido",
            [](const QString&, const QString&) {
                return QStringList{QStringLiteral("Todas as atualizações foram instaladas com sucesso!")};
            },
            [](const QString&, const QString& exe) {
                return QStringLiteral("[KTR] Aplicativo instalado terminou com o código de saída 3: ") + exe;
            },
            [] { return Programa(QStringLiteral("KTR"), 101, 3); }},
        FalhaDaLinha{"AutomaticModeProgramMissing",
                     true,
                     {"OK"},
                     [](InstalacaoTest&, const QString&, const QString& exe) { QFile::remove(exe); },
                     "Concluido",
                     [](const QString&, const QString&) {
                         return QStringList{
                             QStringLiteral("Todas as atualizações foram instaladas com sucesso!")};
                     },
                     [](const QString&, const QString&) {
                         // AutomaticModeProgramMissing: with the program deleted, automatic mode
                         // installs revision 101 without asking and logs the success.
                         return QStringLiteral("[KTR] Atualização concluída com SUCESSO!");
                     },
                     [] { return Programa(QStringLiteral("KTR"), 101); }}),
    [](const testing::TestParamInfo<FalhaDaLinha>& info) { return info.param.caso; });

// ------------------------------------------------------------ undoing a run

// What a run must give back: every row of VERSOES and ACESSOS, as text.
QStringList LinhasDoBanco(const QString& Banco) {
    // Five strings: the VERSAO of systems 1, 2, 5 and 7, followed by the count of VERSOES rows.
    QStringList linhas;
    for (const int sistema : {1, 2, 5, 7}) {
        linhas << QString::number(suporte::ValorNoBanco(
            Banco, QStringLiteral("SELECT VERSAO AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(sistema)));
    }
    // The count catches rows added or removed beyond the four systems read one by one.
    linhas << QString::number(
        suporte::ValorNoBanco(Banco, QStringLiteral("SELECT COUNT(*) AS VALOR FROM VERSOES")));
    return linhas;
}

// A whole installation whose second conversion goes wrong halfway (it deletes
// other systems' rows, then fails), undone from the first page of a new
// window: programs byte for byte, reports and database rows as they were.
TEST_F(InstalacaoTest, AConversionThatDamagesTheDatabaseIsUndoneExactly) {
    // Two installed systems, an extra system 5 row, and a previous report file, all captured
    // before the run.
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    const QString bq = Instalado(QStringLiteral("BQ"), 7);
    // Gives the table a row belonging to no listed system, so a conversion that deletes other
    // systems' rows changes the snapshot.
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (5, 50, '5.0', 0)")});
    const QByteArray ktrAntes = LeArquivo(ktr), bqAntes = LeArquivo(bq);
    const QString relatorios = base + QStringLiteral("/KTR/Relatórios");
    suporte::GravaArquivo(relatorios + QStringLiteral("/vendas.rpt"), "vendas de antes");
    const QStringList bancoAntes = LinhasDoBanco(banco);

    // Manual mode: the run ends without asking the program to end.
    CriaJanela(false);
    // The new reports overwrite "vendas.rpt" and add "estoque.rpt"; the undo must restore the
    // first and remove the second.
    suporte::GravaArquivo(novos + QStringLiteral("/rel/vendas.rpt"), "vendas novas");
    suporte::GravaArquivo(novos + QStringLiteral("/rel/estoque.rpt"), "estoque");
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101), {"--relatorios", novos + "/rel"});
    // Both packages carry the same reports; BQ's program is the one that damages the database and
    // exits with code 3.
    Pacote(QStringLiteral("BQ"), Programa(QStringLiteral("BQ"), 8, 3, 0, true),
           {"--relatorios", novos + "/rel"});
    Linha(QStringLiteral("KTR"));
    Linha(QStringLiteral("BQ"));
    Instala();
    ASSERT_EQ(Status(1), QStringLiteral("Concluido")); // its exit code is not examined
    // The damage is visible before the undo, so the final equality shows that the undo restored
    // it.
    ASSERT_NE(LinhasDoBanco(banco), bancoAntes);
    ASSERT_NE(LeArquivo(ktr), ktrAntes);
    const QStringList log = Log();
    // The run logs that the copy of the database was checked, naming the file of the last kept
    // run.
    EXPECT_TRUE(log.contains(QStringLiteral("Cópia de segurança verificada: ") +
                             UltimaExecucaoGuardada(ConfiguracaoRenovex::PastaCopias())->ArquivoBanco()));
    // Closing the window ends the first run before a new window opens on the first page.
    janela.reset();

    CriaJanela(false);
    auto* desfazer = janela->findChild<QPushButton*>(QStringLiteral("ButtonDesfazer"));
    // A kept run makes the undo button visible on the new window.
    ASSERT_TRUE(desfazer->isVisible());
    // Somebody logged in: refused before anything is touched.
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO ACESSOS VALUES ('ana', 'caixa', 1, 'Matriz', "
                                                   "'2024-03-05 14:07:09')")});
    // A logged-in user produces a single refusal box.
    auto recusa = suporte::RespondeMensagens({QStringLiteral("OK")});
    desfazer->click();
    ASSERT_EQ(recusa->size(), 1);
    EXPECT_EQ(recusa->at(0).Texto,
              QStringLiteral("Há usuários conectados ao banco de dados. A atualização só pode "
                             "ser desfeita depois que todos saírem do sistema."));
    // The refusal changed nothing: the program is still revision 101.
    EXPECT_EQ(LeArquivo(ktr), Programa(QStringLiteral("KTR"), 101));
    janela->findChild<QTimer*>(QStringLiteral("Timer"))->stop();
    // With no one logged in, the next undo can proceed.
    suporte::ExecutaNoBanco(banco, {QStringLiteral("DELETE FROM ACESSOS")});

    // The kept run's date, formatted as the undo messages show it.
    const QString data =
        UltimaExecucaoGuardada(ConfiguracaoRenovex::PastaCopias())->Data.toString("dd/MM/yyyy HH:mm:ss");
    // "Yes" confirms the undo, and "OK" closes its closing message.
    auto vistas = suporte::RespondeMensagens({QStringLiteral("Yes"), QStringLiteral("OK")});
    desfazer->click();
    ASSERT_EQ(vistas->size(), 2);
    EXPECT_EQ(vistas->at(0).Texto, QStringLiteral("Deseja desfazer a atualização de ") + data +
                                       QStringLiteral("? Os programas, os relatórios e o banco de dados "
                                                      "voltarão a ser os de antes dela."));
    // The confirmation starts with focus on "No", so a stray Enter does not undo.
    EXPECT_EQ(vistas->at(0).Foco, QStringLiteral("No"));
    EXPECT_EQ(vistas->at(1).Texto,
              QStringLiteral("A atualização de ") + data + QStringLiteral(" foi desfeita."));

    EXPECT_TRUE(LeArquivo(ktr) == ktrAntes);
    EXPECT_TRUE(LeArquivo(bq) == bqAntes);
    EXPECT_EQ(QFile::permissions(ktr), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    // The report added by the run is gone, and the previous one is back with its old text.
    EXPECT_EQ(QDir(relatorios).entryList(QDir::Files), QStringList{QStringLiteral("vendas.rpt")});
    EXPECT_EQ(LeArquivo(relatorios + QStringLiteral("/vendas.rpt")), QByteArray("vendas de antes"));
    // BQ had no report folder before the run, so the undo removes the one the run created.
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/BQ/Relatórios")));
    janela.reset(); // the database is read by the test's own connection
    EXPECT_EQ(LinhasDoBanco(banco), bancoAntes);
    // Undone once: nothing is kept any more.
    EXPECT_FALSE(UltimaExecucaoGuardada(ConfiguracaoRenovex::PastaCopias()));
}

// With no kept run, the button is hidden; clicking it, as "--desfazer" does, only shows a notice.
TEST_F(InstalacaoTest, UndoWithNothingKeptSaysSoAndChangesNothing) {
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    CriaJanela(false);
    auto* desfazer = janela->findChild<QPushButton*>(QStringLiteral("ButtonDesfazer"));
    EXPECT_FALSE(desfazer->isVisible());
    // As "renovex --desfazer" presses it.
    auto vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    desfazer->click();
    ASSERT_EQ(vistas->size(), 1);
    EXPECT_EQ(vistas->at(0).Texto, QStringLiteral("Não há atualização guardada para desfazer."));
    EXPECT_TRUE(LeArquivo(ktr) == Programa(QStringLiteral("KTR"), 100));
    // Only the "--desfazer" argument asks for the undo; "/DEBUG" does not.
    EXPECT_TRUE(DesfazerPedido({QStringLiteral("renovex"), QStringLiteral("--desfazer")}));
    EXPECT_FALSE(DesfazerPedido({QStringLiteral("renovex"), QStringLiteral("/DEBUG")}));
}

// Without a verified copy no conversion runs unless the person says so.
struct SemCopia {
    // Name of the case, used for the test name.
    const char* caso;
    // Automatic mode shows only the error; manual mode asks whether to go on.
    bool automatico;
    // Makes the copy impossible: the copies folder full, or the copy damaged
    // between the copy and its check.
    bool semEspaco;
    QStringList respostas; // "OK" for the error box, "No"/"Yes" for the question
    // Whether KTR is expected to be installed at the end.
    bool instalado;
};

// Runs the copy-refusal scenario once per SemCopia value.
class CopiaRecusada : public InstalacaoTest, public testing::WithParamInterface<SemCopia> {};

TEST_P(CopiaRecusada, NoConversionRunsWithoutAVerifiedCopyUnlessChosen) {
    const SemCopia& caso = GetParam();
    const QString ktr = Instalado(QStringLiteral("KTR"), 100);
    // The copies folder goes into the registry value PastaCopias, so every copy of this test lands
    // in the sandbox.
    const QString copias = Sandbox::NovaPasta(QStringLiteral("copias"));
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("PastaCopias"),
                    plataforma::ValorRegistro::Texto(copias));
    // unshare gives this thread its own mount namespace, the recursive private remount of "/"
    // keeps the next mount from spreading outside it, and a 1 MiB tmpfs then covers the copies
    // folder; without permission the case is skipped.
    if (caso.semEspaco) {
        // A real full disk: a file system of 1 MiB of this thread's own.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(copias).constData(), "tmpfs", 0, "size=1m") != 0) {
            GTEST_SKIP() << "mounts are not allowed here";
        }
    }
    CriaJanela(caso.automatico);
    Pacote(QStringLiteral("KTR"), Programa(QStringLiteral("KTR"), 101));
    Linha(QStringLiteral("KTR"));
    auto* etapa = janela->findChild<QLabel*>(QStringLiteral("LabelConcluido"));
    // Runs on every pass of the event loop; in the damaged cases, once the label shows the copy
    // check and a run is kept, it overwrites a quarter of the copy starting at its middle with
    // 0x55 bytes and stops. A 400-byte copy, for example, gets 100 bytes written from offset 200.
    QTimer estraga;
    QObject::connect(&estraga, &QTimer::timeout, [&] {
        const auto execucao = UltimaExecucaoGuardada(copias);
        if (!caso.semEspaco && execucao &&
            etapa->text() == QStringLiteral("Verificando cópia de segurança do banco de dados...")) {
            QFile copia(execucao->ArquivoBanco());
            ASSERT_TRUE(copia.open(QIODevice::ReadWrite));
            copia.seek(copia.size() / 2);
            copia.write(QByteArray(copia.size() / 4, '\x55'));
            estraga.stop();
        }
    });
    estraga.start(0);
    auto vistas = suporte::RespondeMensagens(caso.respostas);
    Instala();

    // The first box is either the error (automatic) or the question (manual).
    ASSERT_GE(vistas->size(), 1);
    const QString falha = QStringLiteral("Não foi possível fazer a cópia de segurança do banco de dados: ");
    // Manual mode prefixes "Aviso: " because it turns the failure into a question.
    EXPECT_TRUE(
        vistas->at(0).Texto.startsWith((caso.automatico ? QString() : QStringLiteral("Aviso: ")) + falha))
        << vistas->at(0).Texto.toStdString();
    if (caso.semEspaco) {
        // The full-disk case names the copies folder as having too little space.
        EXPECT_TRUE(vistas->at(0).Texto.contains(QStringLiteral("espaço insuficiente em ") + copias));
    }
    if (!caso.automatico) {
        // The question starts with focus on "No", so going on without a copy takes a deliberate
        // choice.
        EXPECT_EQ(vistas->at(0).Foco, QStringLiteral("No"));
    }
    // Only the manual "Yes" goes on; every other case leaves the row Pendente and the program at
    // revision 100.
    EXPECT_EQ(Status(0), caso.instalado ? QStringLiteral("Concluido") : QStringLiteral("Pendente"));
    EXPECT_TRUE(LeArquivo(ktr) == Programa(QStringLiteral("KTR"), caso.instalado ? 101 : 100));
    EXPECT_EQ(Execucoes(QStringLiteral("KTR")).size(), caso.instalado ? 1 : 0);
    const auto guardada = UltimaExecucaoGuardada(copias);
    // A run that went on keeps its programs, without a copy of the database.
    EXPECT_EQ(guardada.has_value(), caso.instalado);
    if (guardada) {
        EXPECT_FALSE(guardada->BancoCopiado);
        EXPECT_FALSE(QFileInfo::exists(guardada->ArquivoBanco()));
        EXPECT_EQ(guardada->Programas.size(), 1u);
    }
}

// The full-disk case runs only in automatic mode; the damaged copy is tried in automatic mode and
// with both manual answers.
INSTANTIATE_TEST_SUITE_P(InstalacaoTest, CopiaRecusada,
                         testing::Values(SemCopia{"FullDiskAutomatic", true, true, {"OK"}, false},
                                         SemCopia{"DamagedCopyAutomatic", true, false, {"OK"}, false},
                                         SemCopia{"DamagedCopyManualNo", false, false, {"No"}, false},
                                         SemCopia{"DamagedCopyManualYes", false, false, {"Yes"}, true}),
                         [](const testing::TestParamInfo<SemCopia>& info) { return info.param.caso; });

} // namespace
