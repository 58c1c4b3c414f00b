/*
 * Exercises Descompacta on archives built by test helpers: which options it honours (password,
 * sub-folder creation, the caller's bar, label and item list), which failure reason and text it
 * returns, how a caller's cancel or the worker's own window ends the run by raising EOrvErro, and
 * that GarantePacote7z succeeds. Each test gets fresh source and destination folders from the
 * fixture, so files extracted by one test are never seen by another. Dialogs that Descompacta
 * opens are answered by helpers that must be armed before the call, since the dialog blocks.
 */
#include "archive/OrvZip.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/Sandbox.h"
#include "support/ZipTeste.h"
#include "ui/UnitFormMessageProgress.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using suporte::EntradaTeste;
using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

// Password used both to build the encrypted archives and to extract them; cases that pass another
// password rely on it to be rejected.
const QString Senha = QStringLiteral("lakrun");

// Returns the first visible TFormMessageProgress among the top-level widgets, or nullptr when none
// shows, which is how the cancel test proves the window left with the worker.
TFormMessageProgress* JanelaPropria() {
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        if (auto* progresso = qobject_cast<TFormMessageProgress*>(janela);
            progresso && progresso->isVisible()) {
            return progresso;
        }
    }
    return nullptr;
}

// The label and bar are handed to Descompacta as StatusLabel and ProgressBar so the worker reports
// into them; tests that leave both out get the worker's own window instead.
class DescompactaTest : public testing::Test {
protected:
    QString pasta = Sandbox::NovaPasta(QStringLiteral("origem"));
    QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
    QString arquivo = pasta + QStringLiteral("/KTR-DADOS.ZIP");
    QLabel rotulo;
    QProgressBar barra;
};

TEST_F(DescompactaTest, ThePasswordDecidesOnBarAndLabel) {
    // The archive also holds an inner file named KTR.ZIP, so the item list and extraction are
    // checked for an entry that is itself an archive name.
    const QByteArray programa = suporte::ConteudoDePrograma(2 * 1024 * 1024, 1);
    suporte::GravaArquivo(pasta + QStringLiteral("/KTR.EXE"), programa);
    suporte::GravaArquivo(pasta + QStringLiteral("/KTR.ZIP"), "relatorios");
    ASSERT_TRUE(suporte::ZipDoUtilitario(arquivo, pasta,
                                         {QStringLiteral("KTR.EXE"), QStringLiteral("KTR.ZIP")}, Senha));

    struct Caso {
        QString senha;
        bool esperado;
    };
    // The wrong password runs first, while the destination is still empty; run the other way
    // round, the check that KTR.EXE was not written would see the file from the good run.
    for (const Caso& caso : {Caso{QStringLiteral("errada"), false}, Caso{Senha, true}}) {
        SCOPED_TRACE(caso.senha.toStdString());
        // Starts with an item so the check shows entry names are appended to the caller's list,
        // not written over it.
        QStringList itens{QStringLiteral("anterior")};
        // Starts below any percentage, so a first report of 0 still passes the non-decreasing
        // check.
        int ultimoPercentual = -1;
        int chamadasInicio = 0;
        const TResultadoDescompacta resultado =
            Descompacta({.Arquivo = arquivo,
                         .Diretorio = destino,
                         .Senha = caso.senha,
                         .OnStart = [&](TCompressProgress&) { ++chamadasInicio; },
                         .OnProgress =
                             [&](const compactacao::ArquivoZip&, int percentual) {
                                 EXPECT_GE(percentual, ultimoPercentual);
                                 ultimoPercentual = percentual;
                             },
                         .StatusLabel = &rotulo,
                         .ProgressBar = &barra,
                         .Itens = &itens});
        EXPECT_EQ(bool(resultado), caso.esperado);
        // OnStart is called exactly once per run, the failing one included.
        EXPECT_EQ(chamadasInicio, 1);
        // Both entry names are listed even when the password is wrong.
        EXPECT_EQ(itens, (QStringList{QStringLiteral("anterior"), QStringLiteral("KTR.EXE"),
                                      QStringLiteral("KTR.ZIP")}));
        EXPECT_EQ(rotulo.text(), QStringLiteral("Descompactando..."));
        EXPECT_EQ(barra.maximum(), 100);
        if (caso.esperado) {
            EXPECT_EQ(barra.value(), 100);
            EXPECT_EQ(ultimoPercentual, 100);
            EXPECT_EQ(LeArquivo(destino + QStringLiteral("/KTR.EXE")), programa);
            EXPECT_EQ(LeArquivo(destino + QStringLiteral("/KTR.ZIP")), QByteArray("relatorios"));
        } else {
            EXPECT_EQ(resultado.Motivo, compactacao::MotivoFalha::SenhaIncorreta);
            // Matches the prefix shared by both entries, so the text may name either one.
            EXPECT_TRUE(resultado.Erro.contains(QStringLiteral("KTR."))) << resultado.Erro.toStdString();
            EXPECT_FALSE(QFile::exists(destino + QStringLiteral("/KTR.EXE")));
        }
    }
}

// Without CriaDirs an entry inside a folder fails with Gravacao; the same options with CriaDirs
// set extract it, the non-ASCII folder name intact.
TEST_F(DescompactaTest, SubFoldersNeedCriaDirs) {
    suporte::CriaZip(arquivo, {{QStringLiteral("Relatórios/vendas.rpt"), "v"}});
    TOpcoesDescompacta opcoes{
        .Arquivo = arquivo, .Diretorio = destino, .StatusLabel = &rotulo, .ProgressBar = &barra};
    EXPECT_EQ(Descompacta(opcoes).Motivo, compactacao::MotivoFalha::Gravacao);
    opcoes.CriaDirs = true;
    EXPECT_TRUE(Descompacta(opcoes));
    EXPECT_EQ(LeArquivo(destino + QStringLiteral("/Relatórios/vendas.rpt")), QByteArray("v"));
}

// With no entries the run still succeeds, but the bar stays at 0 rather than reaching 100 and the
// item list gets nothing.
TEST_F(DescompactaTest, AnEmptyArchiveSucceedsWithTheBarAtZero) {
    suporte::GravaArquivo(arquivo, suporte::ZipVazio());
    QStringList itens;
    EXPECT_TRUE(Descompacta({.Arquivo = arquivo,
                             .Diretorio = destino,
                             .Senha = Senha,
                             .StatusLabel = &rotulo,
                             .ProgressBar = &barra,
                             .Itens = &itens}));
    EXPECT_EQ(barra.value(), 0);
    EXPECT_TRUE(itens.isEmpty());
}

// The worker's reason reaches the caller, with a text that names the entry.
TEST_F(DescompactaTest, AFailureSaysWhy) {
    using compactacao::MotivoFalha;
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        MotivoFalha motivo;
        QString texto;
    };
    // Every case rewrites the same archive path in prepara just before its call, so no case
    // depends on an earlier one.
    const Caso casos[] = {
        {"not an archive",
         [&] { suporte::GravaArquivo(arquivo, QByteArray("PK\x03\x04 isto nao e um zip", 24)); },
         MotivoFalha::ArquivoDanificado, arquivo},
        {"a name outside the folder",
         [&] {
             // An entry name climbing out of the destination is refused as NomeInseguro, the name
             // quoted in the text.
             suporte::CriaZip(arquivo, {{QStringLiteral("../KTR.EXE"), "mal"}});
         },
         MotivoFalha::NomeInseguro, QStringLiteral("Nome inseguro no arquivo compactado: \"../KTR.EXE\"")},
        {"wrong password",
         [&] {
             // The entry is encrypted with the PKWARE cipher under another password, while the
             // extraction passes Senha.
             suporte::CriaZip(arquivo, {{QStringLiteral("KTR.EXE"), "x", EntradaTeste::Cifra::Pkware}},
                              "outra");
         },
         MotivoFalha::SenhaIncorreta, QStringLiteral("Senha incorreta para a entrada: \"KTR.EXE\"")},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        caso.prepara();
        const TResultadoDescompacta resultado =
            Descompacta({.Arquivo = arquivo, .Diretorio = destino, .Senha = Senha, .ProgressBar = &barra});
        EXPECT_FALSE(resultado);
        EXPECT_EQ(resultado.Motivo, caso.motivo);
        EXPECT_TRUE(resultado.Erro.contains(caso.texto)) << resultado.Erro.toStdString();
    }
}

// The archive is never created here, so Descompacta finds it missing, shows an error dialog and
// returns ArquivoInexistente instead of raising.
TEST_F(DescompactaTest, AVanishedArchiveIsToldAndAnswersFalse) {
    QString titulo;
    QString mensagem;
    suporte::LeEClicaNoModal(QStringLiteral("OK"), titulo, mensagem);
    const TResultadoDescompacta resultado = Descompacta({.Arquivo = arquivo,
                                                         .Diretorio = destino,
                                                         .Senha = Senha,
                                                         .StatusLabel = &rotulo,
                                                         .ProgressBar = &barra});
    EXPECT_EQ(resultado.Motivo, compactacao::MotivoFalha::ArquivoInexistente);
    EXPECT_EQ(titulo, QStringLiteral("Erro"));
    EXPECT_TRUE(mensagem.contains(QStringLiteral("O arquivo ") + arquivo + QStringLiteral(" já não existe.")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("Operação cancelada!")));
}

TEST_F(DescompactaTest, TheCallersCancelRaisesAfterTheWorkerEnded) {
    suporte::CriaZip(arquivo, {{QStringLiteral("a.bin"), suporte::ConteudoDePrograma(4 * 1024 * 1024, 2)}});
    // Set by OnStart; CancelStatus dereferences it, so the check also proves OnStart runs before
    // the first cancel query.
    TCompressProgress* worker = nullptr;
    try {
        // CancelStatus answers true at once, yet Descompacta raises instead of returning; reaching
        // ADD_FAILURE means nothing was raised.
        Descompacta({.Arquivo = arquivo,
                     .Diretorio = destino,
                     .OnStart = [&](TCompressProgress& w) { worker = &w; },
                     .CancelStatus =
                         [&] {
                             EXPECT_TRUE(worker->isRunning() || worker->isFinished());
                             return true;
                         },
                     .StatusLabel = &rotulo,
                     .ProgressBar = &barra});
        ADD_FAILURE() << "no cancel";
    } catch (const EOrvErro& erro) {
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Operação cancelada pelo usuário"));
    }
}

// Without bar and label the worker shows its own window; a person presses
// its "Cancelar" as soon as it shows.
TEST_F(DescompactaTest, TheOwnWindowShowsTheProgressAndItsCancelWorks) {
    suporte::CriaZip(arquivo, {{QStringLiteral("a.bin"), suporte::ConteudoDePrograma(4 * 1024 * 1024, 2)}});
    QString titulo;
    QString mensagem;
    const auto aoProgredir = [&](const compactacao::ArquivoZip&, int) {
        // The ASSERT inside the lambda only leaves the lambda, so a missing window shows as a
        // failure while the run goes on.
        TFormMessageProgress* janela = JanelaPropria();
        ASSERT_NE(janela, nullptr);
        // Only the first progress call reads the window and presses Cancelar; later calls find the
        // title set and do nothing.
        if (titulo.isEmpty()) {
            titulo = janela->windowTitle();
            mensagem = janela->Message()->text();
            suporte::Clica(janela, QStringLiteral("Cancelar"));
            // The message turns to "Cancelando..." as soon as the button is pressed, before the
            // worker stops.
            EXPECT_EQ(janela->Message()->text(), QStringLiteral("Cancelando..."));
        }
    };
    bool cancelou = false;
    try {
        // Neither StatusLabel nor ProgressBar is passed, so the worker opens its own window.
        Descompacta({.Arquivo = arquivo, .Diretorio = destino, .Senha = Senha, .OnProgress = aoProgredir});
    } catch (const EOrvErro& erro) {
        cancelou = true;
        EXPECT_EQ(erro.Mensagem(), QStringLiteral("Operação cancelada pelo usuário"));
    }
    EXPECT_TRUE(cancelou);
    EXPECT_EQ(titulo, QStringLiteral("Compactação"));
    EXPECT_EQ(mensagem, QStringLiteral("Descompactando..."));
    EXPECT_EQ(JanelaPropria(), nullptr) << "the window goes with the worker";
}

// The screen of the own window while the bar moves.
TEST_F(DescompactaTest, ScreenOfTheOwnWindow) {
    std::vector<EntradaTeste> entradas;
    // Sixteen encrypted entries of 3 MiB each, 48 MiB in all.
    for (int i = 0; i < 16; ++i) {
        entradas.push_back({QStringLiteral("parte%1.bin").arg(i),
                            suporte::ConteudoDePrograma(3 * 1024 * 1024, quint32(i)),
                            EntradaTeste::Cifra::Pkware});
    }
    suporte::CriaZip(arquivo, entradas, Senha.toUtf8());
    const QString tela = Sandbox::PastaTelas() + QStringLiteral("/TFormMessageProgress-Compactacao.png");
    bool noMeio = false;
    const auto aoProgredir = [&](const compactacao::ArquivoZip&, int percentual) {
        // Kept mid-way when the loop wakes then, else at the last look.
        if (!noMeio && percentual > 0) {
            EXPECT_TRUE(JanelaPropria()->grab().save(tela));
            noMeio = percentual < 100;
        }
    };
    EXPECT_TRUE(
        Descompacta({.Arquivo = arquivo, .Diretorio = destino, .Senha = Senha, .OnProgress = aoProgredir}));
    EXPECT_TRUE(QFile::exists(tela));
}

// GarantePacote7z must not throw when the 7z engine is linked in.
TEST(GarantePacote7z, TheLinkedEngineWorks) {
    EXPECT_NO_THROW(GarantePacote7z());
}

} // namespace
