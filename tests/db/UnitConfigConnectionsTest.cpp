// The connection manager over the real definition file and embedded company
// databases, driven by keys and clicks.
#include "db/UnitConfigConnections.h"

#include "db/CodigoServico.h"
#include "db/DefinicoesConexao.h"
#include "db/UnitConfigConnectionsAlterar.h"
#include "db/UnitConfigConnectionsIncluir.h"
#include "db/UnitEditorParametros.h"
#include "platform/ArquivoIni.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/JanelasConexao.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using suporte::MensagemVista;
using suporte::Sandbox;

namespace {

// Status-bar text shown when a command needs a selected connection. Delete shows it with a
// trailing period.
const QString SemSelecao = QStringLiteral("Não há nenhuma conexão selecionada no momento");

// Each test writes its own definitions, then calls Abre. The window is owned here and destroyed at
// teardown.
class Gerenciador : public testing::Test {
protected:
    // The manager loads the file before the window is built, because the window's CarregaConexoes
    // lists what the manager holds. The test waits until the window is shown and active so key
    // clicks reach the list.
    void Abre() {
        FDManager().SetArquivoConexoes(ArquivoConexoes());
        FDManager().CarregaConexoes();
        RestauraSenhas();
        janela = std::make_unique<TFormConfigConnections>();
        janela->CarregaConexoes();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        janela->ListConexoes->setFocus();
    }

    // A key of the window's menu: the window is brought to the front first,
    // as a person does after a dialog over it has closed.
    void Tecla(Qt::Key tecla, Qt::KeyboardModifiers modificadores = Qt::NoModifier) const {
        janela->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(janela.get()));
        // Keys go to the connection list, where the window's shortcuts pick them up.
        QTest::keyClick(janela->ListConexoes, tecla, modificadores);
    }

    // A missing button fails the test and still returns null, which Clica would then click.
    QToolButton* Ferramenta(const QString& nome) const {
        auto* botao = janela->findChild<QToolButton*>(nome);
        EXPECT_NE(botao, nullptr) << nome.toStdString();
        return botao;
    }

    void Clica(const QString& ferramenta, Qt::KeyboardModifiers modificadores = Qt::NoModifier) const {
        QTest::mouseClick(Ferramenta(ferramenta), Qt::LeftButton, modificadores);
    }

    // The top-level nodes in display order, each a three-digit number, a dot and the name, such as
    // "007. Matriz".
    QStringList Nos() const {
        QStringList nos;
        for (int i = 0; i < janela->ListConexoes->topLevelItemCount(); ++i) {
            nos << janela->ListConexoes->topLevelItem(i)->text(0);
        }
        return nos;
    }

    // Empty when the list has no current item.
    QString Selecionado() const {
        const QTreeWidgetItem* no = janela->ListConexoes->currentItem();
        return no ? no->text(0) : QString();
    }

    // The parameters of the selected connection as name=value, in displayed order.
    QStringList Parametros() const {
        QStringList linhas;
        for (int i = 0; i < janela->ParamList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* linha = janela->ParamList->topLevelItem(i);
            linhas << linha->text(0) + u'=' + linha->text(1);
        }
        return linhas;
    }

    QString Mensagem() const { return janela->StatusBar->currentMessage(); }

    // Rereads the file from disk, so it shows what the window wrote.
    static QStringList SecoesDoArquivo() { return plataforma::ArquivoIni::Le(ArquivoConexoes()).Secoes(); }

    std::unique_ptr<TFormConfigConnections> janela;
};

TEST_F(Gerenciador, ListaEmpresasEParametrosSemSenhasNemNumero) {
    // Matriz gets number 7, Filial 12, and Modelo none. Filial's keys come in odd case to show
    // that the hidden keys are matched without regard to case.
    const QString banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    suporte::DefineConexao(QStringLiteral("Filial"),
                           {{QStringLiteral("DriverID"), QStringLiteral("FB")},
                            {QStringLiteral("Database"), QStringLiteral("/d/F.FDB")},
                            {QStringLiteral("PASSWORD"), QStringLiteral("segredo")},
                            {QStringLiteral("eMPRESA"), QStringLiteral("12")},
                            {QStringLiteral("Pooled"), QStringLiteral("False")},
                            {QStringLiteral("lc_ctype"), QStringLiteral("WIN1252")},
                            {QStringLiteral("CharacterSet"), QStringLiteral("WIN1252")}});
    suporte::DefineConexao(QStringLiteral("Modelo"), {{QStringLiteral("DriverID"), QStringLiteral("FB")}});
    Abre();

    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Configuração do banco de dados"));
    // Sorted by number, so 007 comes before 012. Modelo has no Empresa and is not listed.
    EXPECT_EQ(Nos(), QStringList({QStringLiteral("007. Matriz"), QStringLiteral("012. Filial")}));
    EXPECT_EQ(Selecionado(), QStringLiteral("007. Matriz"));
    // Neither the company number nor any password appears among the parameters.
    EXPECT_EQ(Parametros(), QStringList({QStringLiteral("Database=") + banco, QStringLiteral("DriverID=FB"),
                                         QStringLiteral("User_Name=SYSDBA")}));
    QTest::keyClick(janela->ListConexoes, Qt::Key_Down);
    EXPECT_EQ(Selecionado(), QStringLiteral("012. Filial"));
    // The file keeps the password encoded, memory plain: neither is shown.
    // The names sort without regard to case.
    EXPECT_EQ(Parametros(),
              QStringList({QStringLiteral("CharacterSet=WIN1252"), QStringLiteral("Database=/d/F.FDB"),
                           QStringLiteral("DriverID=FB"), QStringLiteral("lc_ctype=WIN1252"),
                           QStringLiteral("Pooled=False")}));
    // Captions in toolbar order, including the spaces around Conectar.
    const QStringList ferramentas = {QStringLiteral("Novo..."),        QStringLiteral("Editar"),
                                     QStringLiteral("Excluir"),        QStringLiteral("Renomear"),
                                     QStringLiteral("   Conectar   "), QStringLiteral("Configuração")};
    QStringList legendas;
    for (QAction* acao : janela->ToolBar->actions()) {
        if (!acao->isSeparator()) {
            legendas << acao->text();
            EXPECT_FALSE(acao->icon().isNull()) << acao->text().toStdString();
        }
    }
    EXPECT_EQ(legendas, ferramentas);
    EXPECT_EQ(Ferramenta(QStringLiteral("ToolConectar"))->toolTip(), QStringLiteral("Testar\nConexão"));
    // The screenshot is taken with the first connection selected again.
    QTest::keyClick(janela->ListConexoes, Qt::Key_Up);
    janela->grab().save(Sandbox::PastaTelas() + QStringLiteral("/TFormConfigConnections.png"));
}

// With only a section that has no number, the list is empty. Every key and tool then only shows
// the status message, and the file keeps its single section.
TEST_F(Gerenciador, SemEmpresasOsComandosSoAvisam) {
    suporte::DefineConexao(QStringLiteral("Modelo"), {{QStringLiteral("DriverID"), QStringLiteral("FB")}});
    Abre();
    EXPECT_TRUE(Nos().isEmpty());
    EXPECT_TRUE(Parametros().isEmpty());
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QString mensagem;
    };
    const Caso casos[] = {
        {Qt::Key_Return, Qt::NoModifier, SemSelecao},
        {Qt::Key_Delete, Qt::NoModifier, SemSelecao + u'.'},
        {Qt::Key_F2, Qt::NoModifier, SemSelecao},
        {Qt::Key_Return, Qt::ControlModifier, SemSelecao},
    };
    for (const Caso& caso : casos) {
        janela->StatusBar->clearMessage();
        Tecla(caso.tecla, caso.modificadores);
        EXPECT_EQ(Mensagem(), caso.mensagem) << caso.tecla;
    }
    for (const QString& ferramenta :
         {QStringLiteral("ToolEditar"), QStringLiteral("ToolRenomear"), QStringLiteral("ToolConectar")}) {
        janela->StatusBar->clearMessage();
        Clica(ferramenta);
        EXPECT_EQ(Mensagem(), SemSelecao) << ferramenta.toStdString();
    }
    EXPECT_EQ(SecoesDoArquivo(), QStringList({QStringLiteral("Modelo")}));
}

TEST_F(Gerenciador, SegundaMensagemFicaTresSegundosDesdeASuaVinda) {
    Abre();
    janela->Status(QStringLiteral("primeira"));
    QTest::qWait(1500);
    janela->Status(QStringLiteral("segunda"));
    // Status restarts the three-second timer. The second message, at 1.5 s, gets a full 3 s, so
    // more than 2000 ms remain.
    EXPECT_GT(janela->TimerStatus->remainingTime(), 2000);
    // Past the end of the first message's 3 seconds: the second is still there.
    QTest::qWait(2000);
    // At about 3.5 s from the first message, past its 3 s, the second is still shown. It expires
    // near 4.5 s.
    EXPECT_EQ(Mensagem(), QStringLiteral("segunda"));
    EXPECT_TRUE(QTest::qWaitFor([this] { return Mensagem().isEmpty(); }, 10000));
    EXPECT_FALSE(janela->TimerStatus->isActive());
}

TEST_F(Gerenciador, ExcluiASelecionadaECancelarNaoMudaNada) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    suporte::CriaConexaoEmpresa(QStringLiteral("Filial"), 2);
    Abre();
    // Sorted by number, Filial (2) comes first and starts selected, so Down selects Matriz (7).
    QTest::keyClick(janela->ListConexoes, Qt::Key_Down);
    ASSERT_EQ(Selecionado(), QStringLiteral("007. Matriz"));

    // Cancel to the confirmation removes nothing. The question names the connection and its
    // three-digit number, with OK as the default button.
    auto vistas = suporte::RespondeMensagens({QStringLiteral("Cancel")});
    Tecla(Qt::Key_Delete);
    ASSERT_EQ(vistas->size(), 1);
    EXPECT_EQ(vistas->at(0).Texto,
              QStringLiteral("Deseja realmente apagar a configuração da conexão Matriz, empresa 007?"));
    EXPECT_EQ(vistas->at(0).Foco, QStringLiteral("OK"));
    EXPECT_EQ(Nos().size(), 2);
    EXPECT_TRUE(SecoesDoArquivo().contains(QStringLiteral("Matriz")));

    // OK removes both the node and the section, and the remaining node is selected.
    vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    Clica(QStringLiteral("ToolExcluir"));
    EXPECT_EQ(vistas->size(), 1);
    EXPECT_EQ(Nos(), QStringList({QStringLiteral("002. Filial")}));
    EXPECT_EQ(Selecionado(), QStringLiteral("002. Filial"));
    EXPECT_FALSE(SecoesDoArquivo().contains(QStringLiteral("Matriz")));
}

// Answers the rename box with Texto (or cancels it when Texto is null).
void RespondeRenomear(const QString& Texto, QString* Titulo = nullptr) {
    // Title, label and prefilled text are joined with "|", so one comparison checks all three.
    suporte::RespondeModal([Texto, Titulo](QWidget* janela) {
        auto* caixa = qobject_cast<QInputDialog*>(janela);
        ASSERT_NE(caixa, nullptr);
        if (Titulo) {
            *Titulo = caixa->windowTitle() + u'|' + caixa->labelText() + u'|' + caixa->textValue();
        }
        if (Texto.isNull()) {
            caixa->reject();
            return;
        }
        auto* edit = caixa->findChild<QLineEdit*>();
        // selectAll makes the typed text replace the current name rather than add to it.
        edit->selectAll();
        QTest::keyClicks(edit, Texto);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

TEST_F(Gerenciador, RenomeiaRecusandoNomeExistente) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    suporte::CriaConexaoEmpresa(QStringLiteral("Filial"), 2);
    Abre();
    QTest::keyClick(janela->ListConexoes, Qt::Key_Down);
    const QByteArray antes = suporte::LeArquivo(ArquivoConexoes());

    QString caixa;
    // A cancelled box only records its contents.
    RespondeRenomear(QString(), &caixa);
    Tecla(Qt::Key_F2);
    EXPECT_EQ(caixa, QStringLiteral("Renomear|Digite o novo nome da conexão:|Matriz"));
    // Answering with the same name writes nothing and shows no message, since no answers are
    // queued.
    RespondeRenomear(QStringLiteral("Matriz"));
    Tecla(Qt::Key_F2);
    EXPECT_EQ(suporte::LeArquivo(ArquivoConexoes()), antes);

    auto vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    // "filial" clashes with Filial, so names are compared without regard to case, and the refusal
    // leaves the file and the selection unchanged.
    RespondeRenomear(QStringLiteral("filial"));
    Tecla(Qt::Key_F2);
    ASSERT_EQ(vistas->size(), 1);
    EXPECT_EQ(vistas->at(0).Texto,
              QStringLiteral("Não foi possível renomear esta conexão, pois já existe uma "
                             "conexão com este nome!"));
    EXPECT_EQ(suporte::LeArquivo(ArquivoConexoes()), antes);
    EXPECT_EQ(Selecionado(), QStringLiteral("007. Matriz"));

    RespondeRenomear(QStringLiteral("Central"));
    Clica(QStringLiteral("ToolRenomear"));
    EXPECT_EQ(Nos(), QStringList({QStringLiteral("002. Filial"), QStringLiteral("007. Central")}));
    // The old text is gone: the first node is selected.
    EXPECT_EQ(Selecionado(), QStringLiteral("002. Filial"));
    // The renamed section moves to the end of the file: it was Matriz, Filial before, and is
    // Filial, Central after.
    EXPECT_EQ(SecoesDoArquivo(), QStringList({QStringLiteral("Filial"), QStringLiteral("Central")}));
}

TEST_F(Gerenciador, ConectarAbreOBancoDaDefinicao) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    suporte::DefineConexao(QStringLiteral("Quebrada"),
                           {{QStringLiteral("DriverID"), QStringLiteral("FB")},
                            {QStringLiteral("Database"), QStringLiteral("/nada/X.FDB")},
                            {QStringLiteral("Empresa"), QStringLiteral("8")}});
    Abre();
    auto vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    // Ctrl+Return tests the selected Matriz, the first node by number (7 before 8), and succeeds.
    Tecla(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(vistas->size(), 1);
    EXPECT_EQ(vistas->at(0).Texto,
              QStringLiteral("Conexão com o banco de dados Matriz efetuada com sucesso!"));

    QTest::keyClick(janela->ListConexoes, Qt::Key_Down);
    vistas = suporte::RespondeMensagens({QStringLiteral("OK")});
    Clica(QStringLiteral("ToolConectar"));
    ASSERT_EQ(vistas->size(), 1);
    // The failure message for Quebrada names its database path in parentheses, followed by a blank
    // line.
    EXPECT_TRUE(vistas->at(0).Texto.contains(QStringLiteral("(/nada/X.FDB).\n\n")))
        << vistas->at(0).Texto.toStdString();
}

// Answers the password prompt with Codigo and notes that it came.
void RespondeSenha(const QString& Codigo, int* Pedidos, std::function<void(QWidget*)> Depois) {
    // If the first modal window is not FormSenha, no prompt came and Depois handles it directly.
    // Otherwise the prompt is counted, and Depois is registered for the next modal window before
    // OK is clicked, because that click is what opens it.
    suporte::RespondeModal([=](QWidget* janela) {
        if (janela->objectName() != QStringLiteral("FormSenha")) {
            Depois(janela);
            return;
        }
        ++*Pedidos;
        suporte::RespondeModal(Depois);
        auto* edit = janela->findChild<QLineEdit*>(QStringLiteral("EditSenha"));
        QTest::keyClicks(edit, Codigo);
        suporte::Clica(janela, QStringLiteral("ButtonOk"));
    });
}

// With this value stored, Shift with Editar asks for a service code; without it,
// SemChaveDeServicoShiftEditaDireto shows the edit opening directly.
void GravaChaveServico() {
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Config"), QStringLiteral("ChaveServico"),
                    plataforma::ValorRegistro::Texto(QStringLiteral("chave-suporte")));
}

TEST_F(Gerenciador, ShiftComCodigoErradoDepoisEdicaoDireta) {
    GravaChaveServico();
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    Abre();
    // The code depends on today's date and the stored key. The wrong code is picked to differ from
    // it: if the right one were "000000", "111111" is used instead.
    const QString certo = CodigoServico(QDate::currentDate(), "chave-suporte");
    const QString errado =
        certo == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    QStringList abertas;
    const auto anota = [&abertas](QWidget* janela) {
        abertas << janela->metaObject()->className();
        janela->close();
    };
    int pedidos = 0;
    RespondeSenha(errado, &pedidos, anota);
    // A wrong code still opens the ordinary edit dialog after exactly one prompt.
    Clica(QStringLiteral("ToolEditar"), Qt::ShiftModifier);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(abertas, QStringList({QStringLiteral("TFormConfigConnectionsAlterar")}));

    // Locked for the window's life: the right code is not even asked for.
    RespondeSenha(certo, &pedidos, anota);
    QWidget* area = janela->ListConexoes->viewport();
    const QPoint no = janela->ListConexoes->visualItemRect(janela->ListConexoes->topLevelItem(0)).center();
    // A Shift click selects the first node and a Shift double-click edits it. No prompt comes this
    // time, although the right code was ready.
    QTest::mouseClick(area, Qt::LeftButton, Qt::ShiftModifier, no);
    QTest::mouseDClick(area, Qt::LeftButton, Qt::ShiftModifier, no);
    EXPECT_EQ(pedidos, 1);
    EXPECT_EQ(abertas.size(), 2);
    EXPECT_EQ(abertas.last(), QStringLiteral("TFormConfigConnectionsAlterar"));
}

TEST_F(Gerenciador, ShiftComCodigoCertoAbreOEditorGeral) {
    GravaChaveServico();
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    // Password is set in memory and applied, so the file holds its encoded form. The editor shows
    // only that encoded form.
    FDManager()
        .Procura(QStringLiteral("Matriz"))
        ->DefineParametro(QStringLiteral("Password"), QStringLiteral("abc"));
    FDManager().Aplica(*FDManager().Procura(QStringLiteral("Matriz")));
    Abre();
    int pedidos = 0;
    QStringList vistos;
    RespondeSenha(CodigoServico(QDate::currentDate(), "chave-suporte"), &pedidos, [&vistos](QWidget* janela) {
        auto* editor = qobject_cast<TFormEditorParametros*>(janela);
        ASSERT_NE(editor, nullptr);
        const TParametrosConexao mostrados = editor->Parametros();
        for (const auto& [nome, valor] : mostrados.Itens()) {
            vistos << nome + u'=' + valor;
        }
        // Support adds a parameter and changes the company number, which the
        // manager puts back.
        QTest::mouseClick(editor->ButtonIncluir, Qt::LeftButton);
        // The row added by ButtonIncluir is the last one.
        const int linha = editor->Grade->rowCount() - 1;
        editor->Grade->item(linha, 0)->setText(QStringLiteral("PageSize"));
        editor->Grade->item(linha, 1)->setText(QStringLiteral("16384"));
        for (int i = 0; i < editor->Grade->rowCount(); ++i) {
            if (editor->Grade->item(i, 0)->text() == QStringLiteral("Empresa")) {
                editor->Grade->item(i, 1)->setText(QStringLiteral("99"));
            }
        }
        QTest::mouseClick(editor->ButtonOk, Qt::LeftButton);
    });
    Clica(QStringLiteral("ToolEditar"), Qt::ShiftModifier);
    EXPECT_EQ(pedidos, 1);
    EXPECT_TRUE(vistos.contains(QStringLiteral("xPassword=NjE2MjYz"))) << vistos.join(u'|').toStdString();
    EXPECT_FALSE(vistos.join(u'|').contains(QStringLiteral("Password=abc")));
    const plataforma::ArquivoIni ini = plataforma::ArquivoIni::Le(ArquivoConexoes());
    EXPECT_EQ(ini.LeTexto(QStringLiteral("Matriz"), QStringLiteral("PageSize")), QStringLiteral("16384"));
    // The Empresa value changed in the editor to 99 is put back to 7, while PageSize is kept.
    EXPECT_EQ(ini.LeTexto(QStringLiteral("Matriz"), QStringLiteral("Empresa")), QStringLiteral("7"));
    EXPECT_EQ(ini.LeTexto(QStringLiteral("Matriz"), QStringLiteral("Password")), QString());
    EXPECT_EQ(ini.LeTexto(QStringLiteral("Matriz"), QStringLiteral("xPassword")), QStringLiteral("NjE2MjYz"));
    EXPECT_TRUE(Parametros().contains(QStringLiteral("PageSize=16384")));
}

TEST_F(Gerenciador, SemChaveDeServicoShiftEditaDireto) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 7);
    Abre();
    QString aberta;
    suporte::RespondeModal([&aberta](QWidget* janela) {
        aberta = janela->metaObject()->className();
        janela->close();
    });
    Clica(QStringLiteral("ToolEditar"), Qt::ShiftModifier);
    EXPECT_EQ(aberta, QStringLiteral("TFormConfigConnectionsAlterar"));
}

TEST_F(Gerenciador, PrimeiraConfiguracaoAbreONovoSobreAJanela) {
    FDManager().SetArquivoConexoes(ArquivoConexoes());
    bool novoSobreOGerenciador = false;
    bool primeira = false;
    // For any window that is not the new-connection dialog, the handler re-registers itself to
    // wait for the next modal window. The manager, shown first, is passed over this way.
    std::function<void(QWidget*)> responde = [&](QWidget* janela) {
        if (!qobject_cast<TFormConfigConnectionsIncluir*>(janela)) {
            suporte::RespondeModal(responde); // the manager itself, shown first
            return;
        }
        TFormConfigConnections* gerenciador = suporte::GerenciadorAberto();
        novoSobreOGerenciador = gerenciador != nullptr;
        // Escape cancels the new-connection dialog while the manager is already open under it.
        suporte::Tecla(janela, Qt::Key_Escape);
        // Runs from the event loop after the Escape is handled. It reads FirstConfig, triggers the
        // menu bar's second action, and closes the manager with Escape so ConfiguraConexoes can
        // return.
        QTimer::singleShot(50, [&primeira] {
            TFormConfigConnections* aberto = suporte::GerenciadorAberto();
            ASSERT_NE(aberto, nullptr);
            primeira = aberto->FirstConfig;
            aberto->findChild<QMenuBar*>()->actions().at(1)->trigger();
            QTest::keyClick(aberto->ListConexoes, Qt::Key_Escape);
        });
    };
    suporte::RespondeModal(responde);
    bool proxy = false;
    ConfiguraConexoes(true, [&proxy] { proxy = true; });
    EXPECT_TRUE(novoSobreOGerenciador);
    // Cancelled: still the first configuration.
    EXPECT_TRUE(primeira);
    // The callback passed to ConfiguraConexoes ran.
    EXPECT_TRUE(proxy);
}

TEST_F(Gerenciador, NovoPelaTeclaInsertListaANova) {
    const QString banco = Sandbox::NovaPasta(QStringLiteral("nova")) + QStringLiteral("/NOVA.FDB");
    suporte::CriaBancoEmpresa(banco);
    Abre();
    // In a normal opening, the menu bar's second action starts disabled.
    EXPECT_FALSE(janela->findChild<QMenuBar*>()->actions().at(1)->isEnabled());
    std::shared_ptr<QList<MensagemVista>> vistas;
    suporte::RespondeModal([&](QWidget* janela) {
        auto* novo = qobject_cast<TFormConfigConnectionsIncluir*>(janela);
        ASSERT_NE(novo, nullptr);
        novo->EditNumero->setFocus();
        QTest::keyClick(novo->EditNumero, Qt::Key_End);
        // End and then "3" after the default 0 give "03", listed as 003.
        QTest::keyClicks(novo->EditNumero, QStringLiteral("3"));
        QTest::keyClicks(novo->EditNome, QStringLiteral("Nova"));
        QTest::keyClicks(novo->EditArquivo, banco);
        QTest::keyClicks(novo->EditUser, QStringLiteral("SYSDBA"));
        // User is filled and password left empty. The two answers go to the password question and
        // the success message of the connection test.
        vistas = suporte::RespondeMensagens({QStringLiteral("OK"), QStringLiteral("OK")});
        QTest::mouseClick(novo->ButtonOk, Qt::LeftButton);
    });
    Tecla(Qt::Key_Insert);
    ASSERT_TRUE(vistas);
    EXPECT_EQ(vistas->size(), 2);
    EXPECT_EQ(Nos(), QStringList({QStringLiteral("003. Nova")}));
    EXPECT_EQ(Selecionado(), QStringLiteral("003. Nova"));
    // Escape on the list closes the manager window.
    Tecla(Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible());
}

} // namespace
