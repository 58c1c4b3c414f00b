/*
 * Tests for the utility functions: finding command-line options, scaling byte counts to units,
 * trimming text, system folders, reading file versions, temporary names, deleting folder trees,
 * waiting while events run, running a program and waiting for it, telling whether a file is in
 * use, resolving identifier strings to accounts, granting access, system error texts and the
 * day-count date format. Every file the tests write lives under the sandbox given by
 * suporte::Sandbox, through NaSandbox or NovaPasta. Parameterised suites hold their cases in small
 * structs. Each struct has its own PrintTo so that a failure shows the case in readable form.
 */
#include "util/OrvUtils.h"

#include "platform/LocaleBr.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "platform/Processo.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Only builds the path under the sandbox root; it creates nothing, so callers write or link the
// file themselves.
QString NaSandbox(const QString& nome) {
    return suporte::Sandbox::Raiz() + QLatin1Char('/') + nome;
}

// Being a fatal assertion inside a void helper, a failed open returns from this helper only; the
// calling test keeps running and fails later on the missing content.
void Grava(const QString& arquivo, const QByteArray& conteudo = "dados") {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << arquivo.toStdString();
    f.write(conteudo);
}

// Sets the exact mode bits through chmod, and fails the test if the call does not return 0.
void DefineModo(const QString& caminho, mode_t modo) {
    ASSERT_EQ(::chmod(QFile::encodeName(caminho), modo), 0);
}

// Waits (up to ten seconds) for a helper program to signal it is ready.
bool AguardaArquivo(const QString& arquivo) {
    // Polls every 10 ms, 1000 times. Espera keeps events running between polls. The check after
    // the loop also catches a file that appeared during the last wait.
    for (int i = 0; i < 1000 && !QFileInfo::exists(arquivo); ++i)
        Espera(10);
    return QFileInfo::exists(arquivo);
}

// Whether some process runs with exactly this argument vector.
bool ExisteProcessoCom(const QStringList& argumentos) {
    // /proc/<pid>/cmdline ends each argument with a NUL byte, so the arguments are joined with NUL
    // and one more NUL is appended. For example, {"/bin/sleep","3600.42"} becomes "/bin/sleep\0" +
    // "3600.42\0".
    const QByteArray procurado = argumentos.join(QChar(0)).toLocal8Bit() + '\0';
    // The listing also holds entries that are not processes. Those have no cmdline file, or one
    // that does not match, so they simply fail the comparison.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile linha(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // A process that exits between the listing and the open fails to open and is skipped.
        if (linha.open(QIODevice::ReadOnly) && linha.readAll() == procurado)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- ParametroLinha

struct CasoParametro {
    // The arguments searched, in order.
    QStringList argumentos;
    // The option name sought, without prefix or value.
    const char* opcao;
    // Characters accepted as the option prefix, such as "/" or "-".
    const char* caracteres;
    // Characters that may separate the name from a value.
    const char* separadores;
    // Whether the argument must carry one of the prefix characters; the bare "DEBUG" case matches
    // only when this is false.
    bool obrigatorio;
    // Expected 1-based index of the matching argument, or -1 when none matches.
    int posicao;
};

void PrintTo(const CasoParametro& caso, std::ostream* saida) {
    *saida << '[' << caso.argumentos.join(QLatin1Char(' ')).toStdString() << "] " << caso.opcao << ' '
           << (caso.obrigatorio ? "obrigatorio" : "opcional");
}

class ParametroLinhaCasos : public testing::TestWithParam<CasoParametro> {};

TEST_P(ParametroLinhaCasos, PosicaoDoArgumento) {
    const CasoParametro& caso = GetParam();
    EXPECT_EQ(ParametroLinha(caso.argumentos, QString::fromUtf8(caso.opcao),
                             Conjunto(QString::fromUtf8(caso.caracteres)),
                             Conjunto(QString::fromUtf8(caso.separadores)), caso.obrigatorio),
              caso.posicao);
}

// These cases pin down the rules. Positions are 1-based, and matching ignores case, also beyond
// ASCII ("/ação" matches "AÇÃO"). The first match wins ("/x", "/debug", "/DEBUG" gives 2). The
// name ends at the last separator, so "/DEBUG=1=2" matches "DEBUG=1" but not "DEBUG". An empty
// option matches an empty argument. With no prefix characters nothing is stripped, so "/DEBUG"
// does not equal "DEBUG".
INSTANTIATE_TEST_SUITE_P(Debug, ParametroLinhaCasos,
                         testing::Values(CasoParametro{{"/debug"}, "DEBUG", "/", "=", true, 1},
                                         CasoParametro{{"/DEBUG=1"}, "DEBUG", "/", "=", true, 1},
                                         CasoParametro{{"DEBUG"}, "DEBUG", "/", "=", true, -1},
                                         CasoParametro{{"-DEBUG"}, "DEBUG", "/", "=", true, -1},
                                         CasoParametro{{"/DEBUGX"}, "DEBUG", "/", "=", true, -1},
                                         CasoParametro{{"/DEBUG=1=2"}, "DEBUG", "/", "=", true, -1},
                                         CasoParametro{{"/DEBUG=1=2"}, "DEBUG=1", "/", "=", true, 1},
                                         CasoParametro{{"x", "/DEBUG"}, "DEBUG", "/", "=", true, 2},
                                         CasoParametro{{"", "/DEBUG"}, "DEBUG", "/", "=", true, 2},
                                         CasoParametro{
                                             {"/x", "/debug", "/DEBUG"}, "DEBUG", "/", "=", true, 2},
                                         CasoParametro{{}, "DEBUG", "/", "=", true, -1},
                                         CasoParametro{{"DEBUG"}, "DEBUG", "/", "=", false, 1},
                                         CasoParametro{{"", "x"}, "", "/", "=", false, 1},
                                         CasoParametro{{"", "/"}, "", "/", "=", true, 2},
                                         CasoParametro{{"-debug:on"}, "DEBUG", "/-", ":=", true, 1},
                                         CasoParametro{{"/DEBUG"}, "DEBUG", "", "=", true, -1},
                                         CasoParametro{{"/DEBUG=1"}, "/DEBUG=1", "", "", true, 1},
                                         CasoParametro{{"/ação"}, "AÇÃO", "/", "=", true, 1}));

// ---------------------------------------------------------------- UnidadeTamanho

struct CasoTamanho {
    // Input handed to UnidadeTamanho, which rescales it in place.
    double valor;
    // The value expected in the variable after the call.
    double escalado;
    // The unit text expected as the result.
    const char* unidade;
};

void PrintTo(const CasoTamanho& caso, std::ostream* saida) {
    *saida << std::fixed << caso.valor;
}

class UnidadeTamanhoCasos : public testing::TestWithParam<CasoTamanho> {};

TEST_P(UnidadeTamanhoCasos, EscalaEUnidade) {
    // A local copy is passed, because the function changes its argument; the second check reads
    // that change back.
    double valor = GetParam().valor;
    EXPECT_EQ(UnidadeTamanho(valor), QString::fromLatin1(GetParam().unidade));
    EXPECT_DOUBLE_EQ(valor, GetParam().escalado);
}

// 2^40 bytes, used to show that scaling stops at "gb".
constexpr double Tera = 1024.0 * 1024 * 1024 * 1024;

// A unit step happens only above 1024, not at it. So 1024 stays "b", while 1025 becomes 1025/1024
// = 1.0009765625 "kb". Likewise 1048576 stays 1024 "kb". 5 × 2^40 ends as 5120 "gb", since no
// larger unit exists.
INSTANTIATE_TEST_SUITE_P(Casos, UnidadeTamanhoCasos,
                         testing::Values(CasoTamanho{0, 0, "b"}, CasoTamanho{1024, 1024, "b"},
                                         CasoTamanho{1025, 1.0009765625, "kb"},
                                         CasoTamanho{1048576, 1024, "kb"},
                                         CasoTamanho{1048577, 1048577.0 / 1048576, "mb"},
                                         CasoTamanho{5 * Tera, 5120, "gb"}));

// ---------------------------------------------------------------- text helpers

TEST(Textos, UltimaPosicao) {
    // The result is 1-based: the last '/' in "a/b/c" sits at index 3 counting from zero, so 4 is
    // expected. An absent character and an empty text both give -1.
    EXPECT_EQ(UltimaPosicao(QStringLiteral("a/b/c"), QLatin1Char('/')), 4);
    EXPECT_EQ(UltimaPosicao(QStringLiteral("/abc"), QLatin1Char('/')), 1);
    EXPECT_EQ(UltimaPosicao(QStringLiteral("abc"), QLatin1Char('/')), -1);
    EXPECT_EQ(UltimaPosicao(QString(), QLatin1Char('/')), -1);
}

TEST(Textos, RemoveCaracteresSoAteOCodigo255) {
    // The set holds tab, '0', 'ó' and '€'. The result keeps '€' but drops the other three: members
    // of the set above code 255 are ignored, as the test name says.
    const TConjuntoCaracteres conjunto = Conjunto(QStringLiteral("\t0ó€"));
    EXPECT_EQ(RemoveCaracteres(QStringLiteral("Relatório\t01 €"), conjunto), QStringLiteral("Relatrio1 €"));
    // The byte overload treats each byte as a code up to 255, so byte 0xF3 counts as 'ó' and is
    // removed along with CR and LF.
    EXPECT_EQ(RemoveCaracteres(QByteArray("a\r\nb\xf3", 5), Conjunto(QStringLiteral("\r\nó"))),
              QByteArray("ab"));
}

// ---------------------------------------------------------------- folders, versions

TEST(GetPastaSistema, TemporariaEAPastaPrivadaTerminadaEmBarra) {
    // Folder 2 is TMPDIR with a slash added. Masking with 0x7777 keeps the owner, user, group and
    // other flags of QFile. Only the owner and user bits may remain, so group and others have no
    // access.
    const QString pasta = GetPastaSistema(2);
    EXPECT_EQ(pasta, QString::fromLocal8Bit(qgetenv("TMPDIR")) + QLatin1Char('/'));
    EXPECT_EQ(QFileInfo(pasta).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadUser |
                                                           QFile::WriteUser | QFile::ExeUser);
}

TEST(GetPastaSistema, TodasTerminamEmBarra) {
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    const QString dados = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    // Each folder number must end in a slash, and 8 must equal 3. The loop also covers -1 and the
    // numbers not checked one by one.
    EXPECT_EQ(GetPastaSistema(0), QStringLiteral("/usr/lib/"));
    EXPECT_EQ(GetPastaSistema(4), QStringLiteral("/opt/"));
    EXPECT_EQ(GetPastaSistema(5), dados + QStringLiteral("/fonts/"));
    EXPECT_EQ(GetPastaSistema(6), dados + QStringLiteral("/applications/"));
    EXPECT_EQ(GetPastaSistema(8), GetPastaSistema(3));
    EXPECT_EQ(GetPastaSistema(9), config + QStringLiteral("/orvanta/"));
    EXPECT_EQ(GetPastaSistema(13), QStringLiteral("/"));
    for (int numero = -1; numero <= 13; ++numero)
        EXPECT_TRUE(GetPastaSistema(numero).endsWith(QLatin1Char('/'))) << numero;
}

TEST(VersaoArquivo, ExecutavelElfComNotaDePacote) {
    // The test executable itself is expected to report 1.0.0.0.
    EXPECT_EQ(VersaoArquivo(QCoreApplication::applicationFilePath()), QStringLiteral("1.0.0.0"));
}

TEST(VersaoArquivo, ModuloPeComRecursoDeVersao) {
    // PeWriter builds a module carrying a version resource. VersaoArquivo is expected to return
    // its four numbers in dotted form.
    plataforma::PeWriter modulo;
    modulo.DefineVersao({{2, 3, 40, 5001}});
    const QString arquivo = NaSandbox(QStringLiteral("AT-KTR.EXE"));
    modulo.Grava(arquivo);
    EXPECT_EQ(VersaoArquivo(arquivo), QStringLiteral("2.3.40.5001"));
}

// Three kinds of file give the same error: a module with no version resource, a plain text file
// and a missing file. The message carries the name passed to arg(), not the full path.
TEST(VersaoArquivo, ArquivoSemVersaoDaMensagemComONome) {
    plataforma::PeWriter semVersao;
    semVersao.AdicionaRcData(QStringLiteral("ZIPDATA"), "zip");
    semVersao.Grava(NaSandbox(QStringLiteral("SEMVERSAO.EXE")));
    Grava(NaSandbox(QStringLiteral("texto.txt")));
    for (const char* nome : {"SEMVERSAO.EXE", "texto.txt", "inexistente.exe"}) {
        try {
            VersaoArquivo(NaSandbox(QString::fromLatin1(nome)));
            // ADD_FAILURE does not stop the test, so the loop still checks the remaining names.
            ADD_FAILURE() << nome << " gave a version";
        } catch (const EOrvErro& erro) {
            EXPECT_EQ(erro.Mensagem(), QStringLiteral("Erro ao buscar informações de versão do arquivo %1!")
                                           .arg(QLatin1String(nome)));
        }
    }
}

// The prefix is cut to three characters ("libxml" gives "lib"), then four uppercase hex digits
// follow, then the extension exactly as given. "txt" without a dot is therefore appended directly,
// as in "url1A2Btxt". Each name must not exist as a file.
TEST(GetTempFile, ExtensaoNoLugarDoTmpSemDeixarArquivos) {
    const struct {
        const char* prefixo;
        const char* extensao;
        const char* forma;
    } casos[] = {{"url", "txt", "^url[0-9A-F]{4}txt$"},
                 {"libxml", ".zip", "^lib[0-9A-F]{4}\\.zip$"},
                 {"", ".ini", "^[0-9A-F]{4}\\.ini$"}};
    const QDir pasta(GetPastaSistema(2));
    for (const auto& caso : casos) {
        const QString nome =
            GetTempFile(QString::fromLatin1(caso.prefixo), QString::fromLatin1(caso.extensao));
        EXPECT_EQ(QFileInfo(nome).absolutePath(), pasta.absolutePath());
        EXPECT_TRUE(
            QRegularExpression(QString::fromLatin1(caso.forma)).match(QFileInfo(nome).fileName()).hasMatch())
            << nome.toStdString();
        EXPECT_FALSE(QFileInfo::exists(nome));
    }
    // After all three calls the temporary folder must hold no entry, hidden ones included.
    EXPECT_TRUE(
        pasta.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

// ---------------------------------------------------------------- ApagaPasta

TEST(ApagaPasta, ApagaArvoreComSomenteLeituraSemSeguirLinks) {
    // The tree mixes read-only files, a folder set to 0555, another set to 0500 so no entry can be
    // unlinked from it as it stands, and links pointing outside. The target behind the links must
    // survive the delete.
    const QString externa = suporte::Sandbox::NovaPasta(QStringLiteral("externa"));
    Grava(externa + QStringLiteral("/alvo.txt"));
    const QString raiz = suporte::Sandbox::NovaPasta(QStringLiteral("raiz"));
    QDir().mkpath(raiz + QStringLiteral("/sub/fundo"));
    Grava(raiz + QStringLiteral("/leitura.txt"));
    Grava(raiz + QStringLiteral("/.oculto"));
    Grava(raiz + QStringLiteral("/sub/fundo/c.txt"));
    Grava(raiz + QStringLiteral("/sub/b.txt"));
    ASSERT_TRUE(QFile::link(externa, raiz + QStringLiteral("/sub/link-pasta")));
    ASSERT_TRUE(QFile::link(externa + QStringLiteral("/alvo.txt"), raiz + QStringLiteral("/link-arquivo")));
    DefineModo(raiz + QStringLiteral("/leitura.txt"), 0444);
    DefineModo(raiz + QStringLiteral("/sub/b.txt"), 0444);
    DefineModo(raiz + QStringLiteral("/sub/fundo"), 0555);
    DefineModo(raiz + QStringLiteral("/sub"), 0500);

    ApagaPasta(raiz);

    EXPECT_FALSE(QFileInfo::exists(raiz));
    EXPECT_TRUE(QFileInfo::exists(externa + QStringLiteral("/alvo.txt")));
}

// Given a link to a folder, only the link goes away; the folder it points to and its file remain.
TEST(ApagaPasta, LinkParaPastaERemovidoSemTocarNoAlvo) {
    const QString externa = suporte::Sandbox::NovaPasta(QStringLiteral("externa"));
    Grava(externa + QStringLiteral("/alvo.txt"));
    const QString link = NaSandbox(QStringLiteral("atalho"));
    ASSERT_TRUE(QFile::link(externa, link));

    ApagaPasta(link);

    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(externa + QStringLiteral("/alvo.txt")));
}

// Each failure must raise EInOutError. Its code must be the errno value, and its message must
// contain the system text and the path in double quotes. A regular file gives ENOTDIR and must not
// be deleted.
TEST(ApagaPasta, FalhasLevantamOErroDoSistemaComOCaminho) {
    Grava(NaSandbox(QStringLiteral("arquivo.txt")));
    const struct {
        const char* nome;
        int codigo;
    } casos[] = {{"nao-existe", ENOENT}, {"nao-existe/sub", ENOENT}, {"arquivo.txt", ENOTDIR}};
    for (const auto& caso : casos) {
        const QString caminho = NaSandbox(QString::fromLatin1(caso.nome));
        try {
            ApagaPasta(caminho);
            ADD_FAILURE() << caso.nome << " did not raise";
        } catch (const EInOutError& erro) {
            EXPECT_EQ(erro.Codigo(), caso.codigo) << caso.nome;
            EXPECT_TRUE(erro.Mensagem().contains(plataforma::MensagemDoErro(caso.codigo))) << erro.what();
            EXPECT_TRUE(erro.Mensagem().contains(QLatin1Char('"') + caminho + QLatin1Char('"')))
                << erro.what();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(NaSandbox(QStringLiteral("arquivo.txt"))));
}

// ---------------------------------------------------------------- Espera, ExecutaEspera

TEST(Espera, DormeEnquantoEsperaEProcessaEventos) {
    bool disparou = false;
    // This fires 50 ms into the 300 ms wait, so it can only run if Espera processes events while
    // it waits.
    QTimer::singleShot(50, [&] { disparou = true; });
    QElapsedTimer relogio;
    relogio.start();
    // std::clock counts processor time of this process, not wall time.
    const std::clock_t cpuAntes = std::clock();
    Espera(300);
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuAntes) / CLOCKS_PER_SEC;
    EXPECT_GE(relogio.elapsed(), 300);
    EXPECT_TRUE(disparou);
    // A loop that spins would burn about as much processor time as it waits.
    EXPECT_LT(cpuMs, 100.0);
}

struct CasoExecuta {
    // Program to run; padding spaces and a bare name are accepted.
    const char* programa;
    // A single string that ExecutaEspera splits into arguments by its quoting rules.
    const char* parametros;
    // How long to wait; INFINITE waits for the end and 0 does not wait.
    quint32 milissegundos;
    // Expected return value of ExecutaEspera.
    bool resultado;
    // Expected exit code.
    quint32 codigo;
    // Expected signal number; 0 when the program exits on its own.
    int sinal = 0;
};

void PrintTo(const CasoExecuta& caso, std::ostream* saida) {
    *saida << caso.programa << ' ' << caso.parametros << " / " << caso.milissegundos;
}

class ExecutaEsperaCasos : public testing::TestWithParam<CasoExecuta> {};

TEST_P(ExecutaEsperaCasos, ResultadoECodigoDeSaida) {
    // Both outputs start at 99, so the checks show that the function writes them on every path,
    // even for a missing program.
    quint32 codigo = 99;
    int sinal = 99;
    EXPECT_EQ(ExecutaEspera(QString::fromUtf8(GetParam().programa), QString::fromUtf8(GetParam().parametros),
                            1, GetParam().milissegundos, codigo, sinal),
              GetParam().resultado);
    EXPECT_EQ(codigo, GetParam().codigo);
    EXPECT_EQ(sinal, GetParam().sinal);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ExecutaEsperaCasos,
    testing::Values(CasoExecuta{"/bin/sh", "-c \"exit 3\"", INFINITE, true, 3},
                    CasoExecuta{"/bin/sh", "-c \"exit 3\"", 60000, true, 3},
                    CasoExecuta{"/bin/sh", "-c \"exit 3\"", 0, true, 0},
                    CasoExecuta{"  sh ", "  -c \"exit 4\"  ", INFINITE, true, 4},
                    // $0 is x; the quoted part is one argument: two arguments in all.
                    CasoExecuta{"/bin/sh", "-c \"exit $#\" x \"um dois\" tres", INFINITE, true, 2},
                    CasoExecuta{"/bin/sh", "-c \"test \\\"$0\\\" = 'C:\\dir\\' && exit 7\" \"C:\\dir\\\\\"",
                                INFINITE, true, 7},
                    // The same code, once chosen by the program and once left by a kill.
                    CasoExecuta{"/bin/sh", "-c \"exit 137\"", INFINITE, true, 137, 0},
                    CasoExecuta{"/bin/sh", "-c \"kill -KILL $$\"", INFINITE, true, 137, 9},
                    CasoExecuta{"/nao/existe/programa", "", INFINITE, false, 0},
                    CasoExecuta{"/nao/existe/programa", "", 0, false, 0}));

TEST(ExecutaEspera, ProgramaQuePassaDoTempoEEncerrado) {
    // The process id makes the argument unique to this run, so the later /proc scan cannot match
    // another sleep.
    const QString segundos = QStringLiteral("3600.%1").arg(::getpid());
    quint32 codigo = 0;
    // After 200 ms the function gives up and returns false with code 1. The scan afterwards
    // expects the child to have been ended, not left running.
    EXPECT_FALSE(ExecutaEspera(QStringLiteral("/bin/sleep"), segundos, 1, 200, codigo));
    EXPECT_EQ(codigo, 1u);
    EXPECT_FALSE(ExisteProcessoCom({QStringLiteral("/bin/sleep"), segundos}));
}

TEST(ExecutaEspera, InterfaceContinuaViva) {
    bool disparou = false;
    // A zero-delay timer runs only if the event loop turns while the 0.3 s sleep is waited on.
    QTimer::singleShot(0, [&] { disparou = true; });
    quint32 codigo = 0;
    EXPECT_TRUE(ExecutaEspera(QStringLiteral("/bin/sleep"), QStringLiteral("0.3"), 1, INFINITE, codigo));
    EXPECT_TRUE(disparou);
}

TEST(ExecutaEspera, PastaAtualEAMesma) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("atual"));
    // This changes the working folder of the whole test process, and the child is expected to
    // inherit it.
    ASSERT_TRUE(QDir::setCurrent(pasta));
    quint32 codigo = 0;
    EXPECT_TRUE(ExecutaEspera(QStringLiteral("/bin/sh"), QStringLiteral("-c \"pwd > saida.txt\""), 1,
                              INFINITE, codigo));
    QFile saida(pasta + QStringLiteral("/saida.txt"));
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLocal8Bit(saida.readAll()).trimmed(), pasta);
}

// ---------------------------------------------------------------- ArquivoEmUso

TEST(ArquivoEmUso, ArquivoLivreEArquivoInexistente) {
    const QString livre = NaSandbox(QStringLiteral("livre.txt"));
    Grava(livre);
    // A free file is not in use, while a missing one counts as in use.
    EXPECT_FALSE(ArquivoEmUso(livre));
    EXPECT_TRUE(ArquivoEmUso(NaSandbox(QStringLiteral("inexistente.txt"))));
}

// Another process holds the file ($0) and then signals it is ready ($1).
struct CasoOutroProcesso {
    // Suite name suffix produced by the name generator below.
    const char* nome;
    // Shell script that is given the file as $0 and the ready marker as $1.
    const char* script;
};

void PrintTo(const CasoOutroProcesso& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class ArquivoDeOutroProcesso : public testing::TestWithParam<CasoOutroProcesso> {};

TEST_P(ArquivoDeOutroProcesso, EmUsoAteOProcessoAcabar) {
    const QString arquivo = NaSandbox(QStringLiteral("dados.txt"));
    const QString pronto = NaSandbox(QStringLiteral("pronto"));
    Grava(arquivo);
    // With sh -c the words after the script become $0 and $1. exec 3< keeps the file open on
    // descriptor 3 through the final exec of sleep.
    auto outro = plataforma::Processo::Inicia(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QString::fromLatin1(GetParam().script), arquivo, pronto});
    ASSERT_TRUE(outro);
    // Checking before the marker exists could run before the file is opened.
    ASSERT_TRUE(AguardaArquivo(pronto));
    EXPECT_TRUE(ArquivoEmUso(arquivo));
    outro->Encerra();
    // Once the holder is ended, the file must be free again.
    EXPECT_FALSE(ArquivoEmUso(arquivo));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArquivoDeOutroProcesso,
    testing::Values(CasoOutroProcesso{"Aberto", "exec 3<\"$0\"; : > \"$1\"; exec sleep 60"},
                    CasoOutroProcesso{"Travado", "exec 3<\"$0\"; flock -s 3; : > \"$1\"; exec sleep 60"}),
    [](const testing::TestParamInfo<CasoOutroProcesso>& info) { return info.param.nome; });

TEST(ArquivoEmUso, ExecutavelRodando) {
    // A copy of sleep under another name, so that the running program is a file the test owns.
    const QString programa = NaSandbox(QStringLiteral("KTR"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), programa));
    auto sistema = plataforma::Processo::Inicia(programa, {QStringLiteral("60")});
    ASSERT_TRUE(sistema);
    EXPECT_TRUE(ArquivoEmUso(programa));
    sistema->Encerra();
    EXPECT_FALSE(ArquivoEmUso(programa));
}

// Locks taken through another open file of this same process: the scan of
// the processes leaves ours out, so only the lock tells.
TEST(ArquivoEmUso, TravaDeOutraAberturaDoArquivo) {
    const QString arquivo = NaSandbox(QStringLiteral("trava.txt"));
    Grava(arquivo);
    const QByteArray nome = QFile::encodeName(arquivo);
    {
        // O_CLOEXEC keeps this descriptor out of any child process, so only this process holds the
        // lock.
        const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX), 0);
        EXPECT_TRUE(ArquivoEmUso(arquivo));
        ::close(fd);
    }
    {
        const int fd = ::open(nome.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        // Value-initialised, so l_start and l_len are 0, which locks the whole file.
        struct flock trava {};
        trava.l_type = F_RDLCK;
        trava.l_whence = SEEK_SET;
        // An OFD lock belongs to this open file description. F_OFD_SETLK fails at once instead of
        // waiting.
        ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &trava), 0);
        EXPECT_TRUE(ArquivoEmUso(arquivo));
        ::close(fd);
    }
    // Closing each descriptor released its lock, so the file reads as free.
    EXPECT_FALSE(ArquivoEmUso(arquivo));
}

// ---------------------------------------------------------------- accounts

TEST(NomeDaConta, IdentificadoresConhecidos) {
    // A lowercase "s" is accepted, and so is the authority written as 0x with twelve hex digits.
    EXPECT_EQ(NomeDaConta(QStringLiteral("S-1-5-32-545")), QStringLiteral("users"));
    EXPECT_EQ(NomeDaConta(QStringLiteral("S-1-0x000000000005-32-545")), QStringLiteral("users"));
    EXPECT_EQ(NomeDaConta(QStringLiteral("s-1-5-18")), QStringLiteral("root"));
}

TEST(NomeDaConta, IdentificadorInvalidoOuSemContaLevantaErro) {
    // Refused forms include: too few parts, another revision or letter, a non-numeric part, a
    // trailing or empty part, a sign, hex shorter than twelve digits, an authority of 2^48, a part
    // of 2^32 and sixteen parts after the authority. The last one is well formed but has no
    // account.
    const char* const invalidos[] = {"",
                                     "S-1",
                                     "S-1-5",
                                     "S-2-5-32-545",
                                     "X-1-5-32-545",
                                     "S-1-5-x",
                                     "S-1-5-32-545-",
                                     "S-1-5--545",
                                     "S-1-5-+32",
                                     "S-1-0x5-32-545",
                                     "S-1-281474976710656-1",
                                     "S-1-5-4294967296",
                                     "S-1-5-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15-16",
                                     "S-1-5-21-1-2-3-1001"};
    for (const char* sid : invalidos) {
        try {
            NomeDaConta(QString::fromLatin1(sid));
            ADD_FAILURE() << sid << " gave an account";
        } catch (const EOrvErro& erro) {
            // The error must quote the offending identifier.
            EXPECT_TRUE(erro.Mensagem().contains(QString::fromLatin1(sid))) << erro.what();
        }
    }
}

TEST(ConcedeAcessoTotal, GrupoUsersRecebeAcessoAPasta) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("compartilhada"));
    // A true result is expected for an existing folder, false for a missing one, and an exception
    // for a malformed identifier.
    EXPECT_TRUE(ConcedeAcessoTotal(pasta, QStringLiteral("S-1-5-32-545")));
    Grava(pasta + QStringLiteral("/novo.txt"));
    // The mask of the inherited list opens the group class of the new file.
    EXPECT_TRUE(QFileInfo(pasta + QStringLiteral("/novo.txt")).permissions() & QFile::WriteGroup);
    EXPECT_FALSE(ConcedeAcessoTotal(NaSandbox(QStringLiteral("nada")), QStringLiteral("S-1-5-32-545")));
    EXPECT_THROW(ConcedeAcessoTotal(pasta, QStringLiteral("S-1-5-x")), EOrvErro);
}

// ---------------------------------------------------------------- system errors

TEST(ErroSistema, MensagemECodigo) {
    // Code 5 prints as the system text followed by "$" and eight uppercase hex digits.
    EXPECT_EQ(ErroSistemaCodigo(5), QStringLiteral("Erro de entrada/saída ($00000005)"));
    EXPECT_TRUE(ErroSistemaCodigo(0xDEADBEEF).endsWith(QStringLiteral(" ($DEADBEEF)")));
    errno = EACCES;
    EXPECT_EQ(ErroSistema(), QStringLiteral("Permissão negada"));
    // errno is set again because the previous call may have changed it. The no-argument forms read
    // errno when they are called.
    errno = EACCES;
    EXPECT_EQ(ErroSistemaCodigo(), QStringLiteral("Permissão negada ($0000000D)"));
}

// ---------------------------------------------------------------- date-time values

TEST(TDateTime, DaysFromTheEndOf1899WithTheTimeAsFraction) {
    // Zero is midnight of 1899-12-30. Noon on 1900-01-01 is two days and half a day, 2.5. 18:00 is
    // 0.75 of a day.
    const std::pair<QDateTime, TDateTime> casos[] = {
        {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
        {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
        {QDateTime(QDate(2024, 5, 7), QTime(18, 0)), 45419.75},
    };
    for (const auto& [momento, valor] : casos) {
        EXPECT_DOUBLE_EQ(ParaTDateTime(momento), valor) << momento.toString().toStdString();
        // Each value must also convert back to the same local moment.
        EXPECT_EQ(DeTDateTime(valor), momento) << valor;
    }
    // A moment given in UTC counts in local time.
    const QDateTime utc(QDate(2024, 5, 7), QTime(18, 0), Qt::UTC);
    EXPECT_EQ(DeTDateTime(ParaTDateTime(utc)), utc.toLocalTime());
}

} // namespace
