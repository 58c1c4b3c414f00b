/*
 * Exercises the platform process layer with gtest. A table of command lines checks how
 * DivideLinhaDeComando splits text into arguments under Windows quoting rules. Runs of /bin/sh
 * check that the exit code and signal Processo reports match how the child ended. Other tests
 * start real programs to check PATH lookup, that a descriptor opened without close-on-exec does
 * not reach the child, that a timed wait leaves a slow program running, that Encerra ends with
 * SIGKILL a program ignoring SIGTERM, and that a dropped Processo leaves no zombie, with /proc
 * telling whether a pid still exists.
 */
#include "platform/Processo.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>

using plataforma::DivideLinhaDeComando;
using plataforma::Processo;

namespace {

// One row of the splitting table: the raw command line and the arguments it must give.
struct CasoLinha {
    const char* linha;
    QStringList argumentos;
};

// Found by argument-dependent lookup. It lets gtest name a failing case by its raw line in
// brackets, so leading or trailing blanks stay visible.
void PrintTo(const CasoLinha& caso, std::ostream* saida) {
    *saida << '[' << caso.linha << ']';
}

class DivisaoDaLinha : public testing::TestWithParam<CasoLinha> {};

TEST_P(DivisaoDaLinha, SegueAsRegrasDoWindows) {
    EXPECT_EQ(DivideLinhaDeComando(QString::fromUtf8(GetParam().linha)), GetParam().argumentos)
        << GetParam().linha;
}

// Backslashes are literal unless a quote follows. Before a quote they halve: `a\\"b c"` gives `a\b
// c` and opens a quoted part, while `a\\\"b` gives `a\"b`. Inside a quoted part, `""` gives one
// literal quote and ends that part, so `"a""b" c` keeps its space and yields `a"b c`. An unclosed
// quoted part runs to the end of the line, as in the `C:\Program Files\"` case.
INSTANTIATE_TEST_SUITE_P(
    Casos, DivisaoDaLinha,
    testing::Values(CasoLinha{"", {}}, CasoLinha{"   \t ", {}}, CasoLinha{"a b\tc", {"a", "b", "c"}},
                    CasoLinha{"  a   b  ", {"a", "b"}}, CasoLinha{R"("a b" c)", {"a b", "c"}},
                    CasoLinha{R"(/ATAUTO="Matriz Filial" /ATCONFIRMA)",
                              {"/ATAUTO=Matriz Filial", "/ATCONFIRMA"}},
                    CasoLinha{R"(a\\b c\)", {R"(a\\b)", R"(c\)"}}, CasoLinha{R"(a\"b)", {R"(a"b)"}},
                    CasoLinha{R"(a\\"b c")", {R"(a\b c)"}}, CasoLinha{R"(a\\\"b)", {R"(a\"b)"}},
                    CasoLinha{R"("C:\Program Files\" x)", {R"(C:\Program Files" x)"}},
                    CasoLinha{R"("" x)", {"", "x"}}, CasoLinha{R"("a""b" c)", {R"(a"b c)"}},
                    CasoLinha{R"(a"""b)", {R"(a"b)"}}, CasoLinha{R"("""" x)", {R"(" x)"}},
                    CasoLinha{"\"Relatórios de 2024\"", {"Relatórios de 2024"}}));

// Command for `sh -c`, with the expected exit code and the expected signal, 0 when none ended it.
struct CasoSaida {
    const char* comando;
    int codigo;
    int sinal;
};

void PrintTo(const CasoSaida& caso, std::ostream* saida) {
    *saida << caso.comando;
}

class CodigoDeSaida : public testing::TestWithParam<CasoSaida> {};

TEST_P(CodigoDeSaida, VemDoFimDoPrograma) {
    auto processo = Processo::Inicia(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), GetParam().comando});
    ASSERT_TRUE(processo);
    // std::nullopt waits with no time limit.
    ASSERT_TRUE(processo->AguardaFim(std::nullopt));
    EXPECT_TRUE(processo->Terminou());
    // A killed child reads as 128 plus the signal number, so `kill -KILL $$`, where the shell
    // kills itself, expects 137.
    EXPECT_EQ(processo->CodigoSaida(), GetParam().codigo);
    EXPECT_EQ(processo->Sinal(), GetParam().sinal);
}

// An exit status of 137 and a kill by signal 9 read the same as a code; only
// the signal tells a program that failed from one that was killed.
INSTANTIATE_TEST_SUITE_P(Casos, CodigoDeSaida,
                         testing::Values(CasoSaida{"exit 0", 0, 0}, CasoSaida{"exit 3", 3, 0},
                                         CasoSaida{"exit 137", 128 + 9, 0},
                                         CasoSaida{"kill -KILL $$", 128 + 9, 9},
                                         CasoSaida{"kill -TERM $$", 128 + 15, 15}));

// A number with no known name falls back to "sinal" followed by the number.
TEST(Processo, NomeDoSinal) {
    EXPECT_EQ(plataforma::NomeDoSinal(SIGKILL), QStringLiteral("SIGKILL"));
    EXPECT_EQ(plataforma::NomeDoSinal(SIGSEGV), QStringLiteral("SIGSEGV"));
    EXPECT_EQ(plataforma::NomeDoSinal(1000), QStringLiteral("sinal 1000"));
}

// A zombie keeps its /proc entry, so this stays true until the child is reaped.
bool ProcessoExiste(int pid) {
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Gives the system up to ten seconds to collect a process; a zombie never goes.
bool SomeDentroDeDezSegundos(int pid) {
    // 1000 polls of 10 ms make the ten seconds.
    for (int i = 0; i < 1000 && ProcessoExiste(pid); ++i)
        QThread::msleep(10);
    return !ProcessoExiste(pid);
}

// Both a missing path and a bare name absent from the PATH make Inicia return an empty result, not
// a process that fails later.
TEST(Processo, ProgramaInexistenteNaoInicia) {
    EXPECT_FALSE(Processo::Inicia(QStringLiteral("/nao/existe/programa"), {}));
    EXPECT_FALSE(Processo::Inicia(QStringLiteral("programa-que-nao-existe-no-path"), {}));
}

TEST(Processo, ProcuraNoPathQuandoONomeNaoTemPasta) {
    auto processo = Processo::Inicia(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 5")});
    ASSERT_TRUE(processo);
    ASSERT_TRUE(processo->AguardaFim(std::nullopt));
    EXPECT_EQ(processo->CodigoSaida(), 5);
}

TEST(Processo, NaoHerdaDescritoresAbertos) {
    const int fd = ::open("/dev/null", O_RDONLY); // deliberately without O_CLOEXEC
    ASSERT_GE(fd, 0);
    // The shell tests whether the same descriptor number is open inside itself; `test -e` exits
    // nonzero when it is not.
    auto processo =
        Processo::Inicia(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"), QStringLiteral("test -e /proc/self/fd/%1").arg(fd)});
    ::close(fd);
    ASSERT_TRUE(processo);
    ASSERT_TRUE(processo->AguardaFim(std::nullopt));
    EXPECT_NE(processo->CodigoSaida(), 0);
}

TEST(Processo, EsperaComPrazoEncerraOProgramaQueDemora) {
    auto processo = Processo::Inicia(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(processo);
    // 50 ms is far short of the 60 s sleep, so the wait times out and reports false.
    EXPECT_FALSE(processo->AguardaFim(std::chrono::milliseconds(50)));
    EXPECT_FALSE(processo->Terminou());
    processo->Encerra();
    EXPECT_TRUE(processo->Terminou());
    // Once Encerra returns, the pid is gone from /proc, so Encerra has also reaped the child.
    EXPECT_FALSE(ProcessoExiste(processo->Pid()));
}

TEST(Processo, EncerraMataQuemIgnoraOPedido) {
    // The marker path reaches the shell as $0. The shell creates the file only after setting the
    // trap, so once it exists, SIGTERM is sure to be ignored.
    const QString pronto = QDir::tempPath() + QStringLiteral("/pronto");
    auto processo =
        Processo::Inicia(QStringLiteral("/bin/sh"),
                         {QStringLiteral("-c"),
                          QStringLiteral("trap '' TERM; : > \"$0\"; while :; do sleep 1; done"), pronto});
    ASSERT_TRUE(processo);
    for (int i = 0; i < 1000 && !QFileInfo::exists(pronto); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(pronto));
    processo->Encerra();
    // Only SIGKILL could have ended a shell that ignores SIGTERM.
    EXPECT_EQ(processo->CodigoSaida(), 128 + 9);
    EXPECT_EQ(processo->Sinal(), SIGKILL);
    EXPECT_FALSE(ProcessoExiste(processo->Pid()));
}

// A 0.3 s sleep outlives the scope below, so the Processo is destroyed while its child still runs.
TEST(Processo, ProgramaDeixadoRodandoNaoViraZumbi) {
    int pid = 0;
    {
        // Still running when its owner goes away.
        auto processo = Processo::Inicia(QStringLiteral("/bin/sleep"), {QStringLiteral("0.3")});
        ASSERT_TRUE(processo);
        pid = processo->Pid();
    }
    // The child is still there right after the owner goes, so the destructor did not kill it at
    // once.
    EXPECT_TRUE(ProcessoExiste(pid));
    EXPECT_TRUE(SomeDentroDeDezSegundos(pid));
}

} // namespace
