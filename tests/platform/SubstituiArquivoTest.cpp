#include "platform/SubstituiArquivo.h"

#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"
#include "platform/Processo.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>

using plataforma::SubstituicaoArquivo;
using suporte::LeArquivo;

namespace {

unsigned Modo(const QString& arquivo) {
    struct stat estado {};
    EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &estado), 0);
    return estado.st_mode & 07777;
}

class SubstituicaoTest : public testing::Test {
protected:
    QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("sistema"));
    QString novo = suporte::Sandbox::NovaPasta(QStringLiteral("trabalho")) + QStringLiteral("/KTR.EXE");
    QString destino = pasta + QStringLiteral("/KTR.EXE");

    void SetUp() override { suporte::GravaArquivo(novo, "programa novo"); }
    QStringList Arquivos() const { return QDir(pasta).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(SubstituicaoTest, KeepsTheModeAndDropsThePreviousOnceKept) {
    suporte::GravaArquivo(destino, "programa antigo");
    ::chmod(QFile::encodeName(destino).constData(), 0750);
    { const auto substituicao = SubstituicaoArquivo::Substitui(novo, destino); }
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa novo"));
    EXPECT_EQ(Modo(destino), 0750u);
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

TEST_F(SubstituicaoTest, UndoPutsThePreviousBackOrRemovesANewInstallation) {
    {
        auto substituicao = SubstituicaoArquivo::Substitui(novo, destino);
        EXPECT_EQ(
            Modo(destino), 0755u & ~[] {
                const mode_t mascara = ::umask(0);
                ::umask(mascara);
                return unsigned(mascara);
            }());
        substituicao.Desfaz();
    }
    EXPECT_EQ(Arquivos(), QStringList());

    suporte::GravaArquivo(destino, "programa antigo");
    {
        auto substituicao = SubstituicaoArquivo::Substitui(novo, destino);
        substituicao.Desfaz();
    }
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa antigo"));
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

TEST_F(SubstituicaoTest, AFailureLeavesTheInstalledFileAsItWas) {
    suporte::GravaArquivo(destino, "programa antigo");
    EXPECT_THROW(SubstituicaoArquivo::Substitui(novo + QStringLiteral(".falta"), destino), EInOutError);
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa antigo"));
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

// A program that someone made a link to another file: replacing it would
// send the new program's mode and owner questions to that file. It is
// refused, naming it, and nothing is written anywhere.
TEST_F(SubstituicaoTest, AProgramThatIsALinkIsRefusedAndNothingIsWritten) {
    const QString alvo = suporte::Sandbox::NovaPasta(QStringLiteral("outro")) + QStringLiteral("/passwd");
    suporte::GravaArquivo(alvo, "arquivo de outro");
    ::chmod(QFile::encodeName(alvo).constData(), 04755);
    ASSERT_TRUE(QFile::link(alvo, destino));
    try {
        SubstituicaoArquivo::Substitui(novo, destino);
        ADD_FAILURE() << "a link was replaced";
    } catch (const EInOutError& erro) {
        EXPECT_TRUE(erro.Mensagem().contains(destino)) << erro.Mensagem().toStdString();
        EXPECT_TRUE(erro.Mensagem().contains(QStringLiteral("link"))) << erro.Mensagem().toStdString();
    }
    EXPECT_EQ(QFileInfo(destino).symLinkTarget(), alvo);
    EXPECT_EQ(LeArquivo(alvo), QByteArray("arquivo de outro"));
    EXPECT_EQ(Modo(alvo), 04755u);
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

TEST_F(SubstituicaoTest, SetuidAndSetgidAreNeverCarriedOver) {
    suporte::GravaArquivo(destino, "programa antigo");
    ASSERT_EQ(::chmod(QFile::encodeName(destino).constData(), 06751), 0);
    ASSERT_EQ(Modo(destino), 06751u);
    { const auto substituicao = SubstituicaoArquivo::Substitui(novo, destino); }
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa novo"));
    EXPECT_EQ(Modo(destino), 0751u);
}

// Copies beside the program that killed runs left: the next replacement of
// that program removes those whose writer is gone, old unlocked ones
// included, and keeps one that a live process is still writing, as well as
// the copies of other programs.
TEST_F(SubstituicaoTest, StaleCopiesOfDeadRunsGoWhenTheProgramIsNextReplaced) {
    suporte::GravaArquivo(destino, "programa antigo");
    suporte::GravaArquivo(pasta + QStringLiteral("/.KTR.EXE.novo.4242"), "cópia de um processo morto");
    suporte::GravaArquivo(pasta + QStringLiteral("/.KTR.EXE.anterior"), "anterior de uma execução morta");
    suporte::GravaArquivo(pasta + QStringLiteral("/.BQ.EXE.novo.4242"), "cópia de outro programa");
    const QString viva = pasta + QStringLiteral("/.KTR.EXE.novo.4343");
    suporte::GravaArquivo(viva, "cópia sendo gravada");
    const plataforma::Descritor escritor(::open(QFile::encodeName(viva).constData(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(escritor);
    ASSERT_EQ(::flock(escritor.Fd(), LOCK_EX), 0);

    { const auto substituicao = SubstituicaoArquivo::Substitui(novo, destino); }

    EXPECT_EQ(LeArquivo(destino), QByteArray("programa novo"));
    EXPECT_EQ(Arquivos(), (QStringList{".BQ.EXE.novo.4242", ".KTR.EXE.novo.4343", "KTR.EXE"}));
}

// The installation killed at random moments (fixed seed, a bounded number of
// times), as an end of session or an impatient person would kill it: every
// program is whole after each kill, the old one or the new, and the next run
// that is let finish puts every new program in place and leaves nothing
// beside them, whatever the killed runs left.
TEST(SubstituicaoInterrompida, EveryProgramWholeAfterAKillAndTheNextRunFinishes) {
    // Kills that must land while the replacement runs; a kill that comes after
    // its end proves nothing, so the moments follow the speed the runs show
    // (a loaded machine makes them slower or faster from one run to the next).
    constexpr int Interrupcoes = 30;
    constexpr int MaximoTentativas = 150;
    // Large enough that many kills land while a copy is being written.
    constexpr qsizetype Tamanho = 4 << 20;
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("sistemas"));
    const QString trabalho = suporte::Sandbox::NovaPasta(QStringLiteral("trabalho"));
    const QStringList nomes{QStringLiteral("BQ.EXE"), QStringLiteral("KTR.EXE"), QStringLiteral("ZMTQ.EXE")};
    QStringList argumentos;
    std::vector<QByteArray> antigos;
    std::vector<QByteArray> novos;
    for (const QString& nome : nomes) {
        antigos.emplace_back(Tamanho, char('a' + antigos.size()));
        novos.emplace_back(Tamanho, char('A' + novos.size()));
        suporte::GravaArquivo(trabalho + QLatin1Char('/') + nome, novos.back());
        argumentos << trabalho + QLatin1Char('/') + nome << pasta + QLatin1Char('/') + nome;
    }
    const auto instalaAntigos = [&] {
        for (qsizetype i = 0; i < nomes.size(); ++i) {
            plataforma::GravaArquivoAtomico(pasta + QLatin1Char('/') + nomes[i], antigos[i], 0755);
        }
    };
    const QString programa = suporte::Sandbox::PastaBinarios() + QStringLiteral("/renovex-substitui-teste");
    // Runs the replacement, killed after `morte` when one is given; answers
    // the signal that ended it (0 when it finished).
    const auto executa = [&](std::optional<std::chrono::microseconds> morte) {
        auto processo = plataforma::Processo::Inicia(programa, argumentos);
        EXPECT_TRUE(processo);
        if (!processo) {
            return -1;
        }
        if (morte) {
            std::this_thread::sleep_for(*morte);
            ::kill(processo->Pid(), SIGKILL);
        }
        EXPECT_TRUE(processo->AguardaFim(std::nullopt));
        if (!morte) {
            EXPECT_EQ(processo->CodigoSaida(), 0);
        }
        return processo->Sinal();
    };

    instalaAntigos();
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_EQ(executa(std::nullopt), 0);

    std::mt19937 gerador(20240517);
    auto duracao = std::chrono::microseconds(relogio.nsecsElapsed() / 1000);
    int interrompidas = 0;
    for (int tentativa = 0; tentativa < MaximoTentativas && interrompidas < Interrupcoes; ++tentativa) {
        instalaAntigos();
        const std::chrono::microseconds morte(
            std::uniform_int_distribution<std::int64_t>(0, duracao.count() * 6 / 5)(gerador));
        const bool interrompida = executa(morte) == SIGKILL;
        interrompidas += interrompida;
        for (qsizetype i = 0; i < nomes.size(); ++i) {
            const QByteArray conteudo = suporte::LeArquivo(pasta + QLatin1Char('/') + nomes[i]);
            EXPECT_TRUE(conteudo == antigos[i] || conteudo == novos[i])
                << nomes[i].toStdString() << " killed after " << morte.count() << " µs: " << conteudo.size()
                << " bytes, neither the old program nor the new";
        }
        if (!interrompida) {
            // Too late: time a whole run again at the machine's present speed.
            relogio.restart();
            ASSERT_EQ(executa(std::nullopt), 0);
            duracao = std::chrono::microseconds(relogio.nsecsElapsed() / 1000);
        }
    }
    EXPECT_EQ(interrompidas, Interrupcoes) << "the last run that finished took " << duracao.count() << " µs";

    ASSERT_EQ(executa(std::nullopt), 0);
    for (qsizetype i = 0; i < nomes.size(); ++i) {
        EXPECT_TRUE(suporte::LeArquivo(pasta + QLatin1Char('/') + nomes[i]) == novos[i])
            << nomes[i].toStdString();
    }
    EXPECT_EQ(QDir(pasta)
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(QLatin1Char(' '))
                  .toStdString(),
              nomes.join(QLatin1Char(' ')).toStdString());
}

} // namespace
