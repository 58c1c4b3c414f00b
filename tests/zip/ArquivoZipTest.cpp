/*
 * Tests for ArquivoZip: opening archives within the bounds of LimitesExtracao, listing names and
 * the total size, and extracting everything with a password, a folder option, a progress callback
 * and a stop flag. Archives are built by the support helpers CriaZip or ZipDoUtilitario. Many are
 * then patched byte by byte to become damaged, oversized or misleading. Most tests check two
 * things: a bad archive yields an error or EFalhaExtracao with a reason, and the destination is
 * left holding no file at all. Each test gets fresh "zip" and "destino" folders from its fixture.
 */
#include "zip/ArquivoZip.h"

#include "platform/Descritor.h"
#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ZipTeste.h"
#include "zip/FalhaExtracao.h"
#include "zip/NomeEntrada.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <tuple>
#include <unistd.h>

using compactacao::ArquivoZip;
using suporte::EntradaTeste;
using suporte::LeArquivo;
using suporte::Sandbox;
using Cifra = suporte::EntradaTeste::Cifra;

namespace {

// Used both to encrypt the test archives and to extract them.
const QByteArray Senha = "lakrun";

// Every file below a folder, by relative path.
QStringList ArquivosAbaixo(const QString& pasta) {
    // Only files are listed, so empty folders do not count. The list is sorted so that comparisons
    // do not depend on directory order.
    QStringList arquivos;
    QDirIterator it(pasta, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        arquivos.append(QDir(pasta).relativeFilePath(it.next()));
    }
    arquivos.sort();
    return arquivos;
}

// Extracts and answers the error text, empty on success.
QString Extrai(const QString& arquivo, const QString& destino, const QByteArray& senha,
               bool criaPastas = true) {
    // Never set, so the extraction runs to the end unless it fails.
    const std::atomic<bool> parar{false};
    try {
        ArquivoZip zip = ArquivoZip::Abre(arquivo);
        zip.DefineSenha(QString::fromUtf8(senha));
        // {} passes no progress callback.
        zip.ExtraiTudo(destino, criaPastas, {}, parar);
        return {};
    } catch (const EOrvErro& erro) {
        // Only EOrvErro becomes text; any other exception escapes and fails the test.
        return erro.Mensagem();
    }
}

class ArquivoZipTest : public testing::Test {
protected:
    // Each test gets a new folder that holds the archive.
    QString pasta = Sandbox::NovaPasta(QStringLiteral("zip"));
    QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
    // Only a path; the archive is written by each test.
    QString arquivo = pasta + QStringLiteral("/teste.zip");
};

TEST_F(ArquivoZipTest, EveryKindOfEntryArrivesWhole) {
    // The fast path (PKWARE or none, stored or deflated) and libzip's (AES).
    const QByteArray grande = suporte::ConteudoDePrograma(3 * 1024 * 1024 + 5, 1);
    // guardado.bin passes false as its fourth field: the stored case named in the comment above.
    // The empty and accented names are covered too.
    const std::vector<EntradaTeste> entradas = {
        {QStringLiteral("PROG.EXE"), grande, Cifra::Pkware},
        {QStringLiteral("guardado.bin"), grande.left(700000), Cifra::Pkware, false},
        {QStringLiteral("sub/dir/aes.txt"), QByteArray(100000, 'a'), Cifra::Aes256},
        {QStringLiteral("aberto.txt"), QByteArray("sem senha"), Cifra::Nenhuma},
        {QStringLiteral("vazio.txt"), QByteArray(), Cifra::Pkware},
        {QStringLiteral("acentuação/relatório.rpt"), QByteArray("r"), Cifra::Pkware},
    };
    suporte::CriaZip(arquivo, entradas, Senha);
    ASSERT_EQ(Extrai(arquivo, destino, Senha), QString());
    for (const EntradaTeste& entrada : entradas) {
        EXPECT_EQ(LeArquivo(destino + QLatin1Char('/') + entrada.nome), entrada.conteudo)
            << entrada.nome.toStdString();
    }
    // No files appear beyond the entries themselves.
    EXPECT_EQ(ArquivosAbaixo(destino).size(), qsizetype(entradas.size()));
}

TEST_F(ArquivoZipTest, ListsTheStoredNamesInArchiveOrder) {
    suporte::CriaZip(
        arquivo,
        {{QStringLiteral("b.txt"), "1"}, {QStringLiteral("a/"), {}}, {QStringLiteral("a/c.txt"), "22"}});
    const ArquivoZip zip = ArquivoZip::Abre(arquivo);
    // The folder entry keeps its trailing slash. The order is the order in the archive, not
    // alphabetical.
    EXPECT_EQ(zip.Nomes(),
              (QStringList{QStringLiteral("b.txt"), QStringLiteral("a/"), QStringLiteral("a/c.txt")}));
    // The total is the sum of uncompressed sizes: 1 + 0 + 2 = 3.
    EXPECT_EQ(zip.TamanhoTotal(), 3u);
}

// The second round passes -fz to the zip tool, which forces the Zip64 form named in the test.
TEST_F(ArquivoZipTest, ArchivesOfTheZipToolWithAndWithoutZip64) {
    const QByteArray programa = suporte::ConteudoDePrograma(1024 * 1024, 2);
    suporte::GravaArquivo(pasta + QStringLiteral("/KTR.EXE"), programa);
    suporte::GravaArquivo(pasta + QStringLiteral("/rel/a.rpt"), "relatorio");
    for (const QStringList& opcoes : {QStringList{}, QStringList{QStringLiteral("-fz")}}) {
        SCOPED_TRACE(opcoes.join(' ').toStdString());
        // The zip tool adds to an existing archive, so the previous round's file is removed first.
        QFile::remove(arquivo);
        ASSERT_TRUE(suporte::ZipDoUtilitario(arquivo, pasta,
                                             {QStringLiteral("KTR.EXE"), QStringLiteral("rel/a.rpt")},
                                             QString::fromUtf8(Senha), opcoes));
        const QString saida = Sandbox::NovaPasta(QStringLiteral("saida"));
        ASSERT_EQ(Extrai(arquivo, saida, Senha), QString());
        EXPECT_EQ(LeArquivo(saida + QStringLiteral("/KTR.EXE")), programa);
        EXPECT_EQ(LeArquivo(saida + QStringLiteral("/rel/a.rpt")), QByteArray("relatorio"));
    }
}

// Both ciphers, given either a different password or none, must report "Senha incorreta" and leave
// nothing written.
TEST_F(ArquivoZipTest, AWrongPasswordFailsAndLeavesNoFile) {
    for (const Cifra cifra : {Cifra::Pkware, Cifra::Aes256}) {
        suporte::CriaZip(arquivo, {{QStringLiteral("PROG.EXE"), QByteArray(50000, 'x'), cifra}}, Senha);
        for (const QByteArray& errada : {QByteArray("outra"), QByteArray()}) {
            const QString erro = Extrai(arquivo, destino, errada);
            EXPECT_TRUE(erro.contains(QStringLiteral("Senha incorreta"))) << erro.toStdString();
            EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
        }
    }
}

TEST_F(ArquivoZipTest, FoldersAreCreatedOnlyWhenAsked) {
    suporte::CriaZip(arquivo, {{QStringLiteral("raiz.txt"), "r"}, {QStringLiteral("sub/item.txt"), "s"}});
    // With folder creation off, a missing "sub" fails the extraction and is not created.
    EXPECT_NE(Extrai(arquivo, destino, {}, false), QString());
    EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/sub")));

    QDir(destino).mkdir(QStringLiteral("sub"));
    EXPECT_EQ(Extrai(arquivo, destino, {}, false), QString()) << "the folder exists now";
    EXPECT_EQ(LeArquivo(destino + QStringLiteral("/sub/item.txt")), QByteArray("s"));
}

// Each archive puts the harmless "antes.txt" first. Since it never appears either, names are
// checked before any entry is written.
TEST_F(ArquivoZipTest, UnsafeNamesAndLinksAreRefusedBeforeAnythingIsWritten) {
    const QString fora = Sandbox::NovaPasta(QStringLiteral("fora"));
    const QString absoluto = fora + QStringLiteral("/absoluto.txt");
    const QString nomes[] = {QStringLiteral("../fora/escapou.txt"),
                             QStringLiteral("a/../../fora/escapou.txt"), absoluto,
                             QStringLiteral("..\\fora\\escapou.txt"), QStringLiteral("C:/escapou.txt")};
    for (const QString& nome : nomes) {
        SCOPED_TRACE(nome.toStdString());
        suporte::CriaZip(arquivo, {{QStringLiteral("antes.txt"), "a"}, {nome, "mal"}});
        EXPECT_TRUE(Extrai(arquivo, destino, {}).contains(QStringLiteral("Nome inseguro")));
        EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
        EXPECT_EQ(ArquivosAbaixo(fora), QStringList());
    }
    // The fifth field marks the entry as a link whose target is the outside folder.
    suporte::CriaZip(arquivo, {{QStringLiteral("antes.txt"), "a"},
                               {QStringLiteral("link"), fora.toUtf8(), Cifra::Nenhuma, true, true}});
    EXPECT_TRUE(Extrai(arquivo, destino, {}).contains(QStringLiteral("Link simbólico")));
    EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
}

TEST_F(ArquivoZipTest, TwoEntriesOfOneNameAreRefused) {
    suporte::CriaZip(arquivo, {{QStringLiteral("a.txt"), "primeiro"}, {QStringLiteral("b.txt"), "b"}});
    // libzip refuses to write a second entry of a name: rename it in the bytes.
    QByteArray bytes = LeArquivo(arquivo);
    bytes.replace("b.txt", "a.txt");
    suporte::GravaArquivo(arquivo, bytes);
    EXPECT_TRUE(Extrai(arquivo, destino, {}).contains(QStringLiteral("Entrada repetida")));
    EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
}

TEST_F(ArquivoZipTest, NothingIsWrittenThroughALinkInTheDestination) {
    const QString fora = Sandbox::NovaPasta(QStringLiteral("fora"));
    // One link points to a folder outside and one to a file that does not exist; neither may be
    // written through.
    ASSERT_TRUE(QFile::link(fora, destino + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(fora + QStringLiteral("/alvo.txt"), destino + QStringLiteral("/arquivo.txt")));
    for (const QString& nome : {QStringLiteral("sub/escapou.txt"), QStringLiteral("arquivo.txt")}) {
        SCOPED_TRACE(nome.toStdString());
        suporte::CriaZip(arquivo, {{nome, "mal"}});
        EXPECT_NE(Extrai(arquivo, destino, {}), QString());
        EXPECT_EQ(ArquivosAbaixo(fora), QStringList());
    }
}

// A destination that is itself a link (a report folder someone pointed
// elsewhere): refused, naming it, and nothing lands where it points.
TEST_F(ArquivoZipTest, ADestinationThatIsALinkIsRefusedNamingIt) {
    const QString fora = Sandbox::NovaPasta(QStringLiteral("fora"));
    const QString link = destino + QStringLiteral("/Relatórios");
    ASSERT_TRUE(QFile::link(fora, link));
    suporte::CriaZip(arquivo, {{QStringLiteral("KTR.rpt"), "relatório"}});
    const QString erro = Extrai(arquivo, link, {});
    EXPECT_TRUE(erro.contains(link) && erro.contains(QStringLiteral("link"))) << erro.toStdString();
    EXPECT_EQ(ArquivosAbaixo(fora), QStringList());
}

// Rewrites the declared uncompressed size of the only entry in both headers.
void DeclaraTamanho(QByteArray& zip, quint32 tamanho) {
    // With a single entry there is one central header. The local header is taken to start at byte
    // 0.
    const qsizetype central = zip.lastIndexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(central, 0);
    // Size fields: byte 22 of the local header and byte 24 of the central header hold the
    // uncompressed size.
    qToLittleEndian(tamanho, zip.data() + 22);
    qToLittleEndian(tamanho, zip.data() + central + 24);
}

TEST_F(ArquivoZipTest, AnEntryThatInflatesPastItsDeclaredSizeIsStopped) {
    // 64 MiB of zeros deflate to a few kilobytes; the headers claim 1000 bytes.
    for (const Cifra cifra : {Cifra::Nenhuma, Cifra::Pkware}) {
        suporte::CriaZip(arquivo, {{QStringLiteral("bomba.bin"), QByteArray(64 * 1024 * 1024, '\0'), cifra}},
                         Senha);
        QByteArray bytes = LeArquivo(arquivo);
        DeclaraTamanho(bytes, 1000);
        suporte::GravaArquivo(arquivo, bytes);
        const QString erro = Extrai(arquivo, destino, Senha);
        EXPECT_TRUE(erro.contains(QStringLiteral("tamanho declarado"))) << erro.toStdString();
        // The partial output of the stopped entry must not remain.
        EXPECT_FALSE(QFileInfo::exists(destino + QStringLiteral("/bomba.bin")));
    }
}

TEST_F(ArquivoZipTest, DamagedArchivesFailWithoutACrash) {
    const QByteArray conteudo = suporte::ConteudoDePrograma(400000, 3);
    suporte::CriaZip(arquivo, {{QStringLiteral("PROG.EXE"), conteudo, Cifra::Pkware}}, Senha);
    const QByteArray bom = LeArquivo(arquivo);
    struct Caso {
        const char* nome;
        QByteArray bytes;
    };
    QByteArray dadosTrocados = bom;
    // Flips 100 bytes starting at byte 1000, inside the entry's data.
    for (int i = 1000; i < 1100; ++i) {
        dadosTrocados[i] = char(dadosTrocados[i] ^ 0x5A);
    }
    // Data flipped inside an entry, a truncated archive, bytes that are not an archive at all, and
    // an empty file.
    const Caso casos[] = {{"data altered", dadosTrocados},
                          {"cut short", bom.left(bom.size() / 2)},
                          {"not an archive", QByteArray(5000, 'z')},
                          {"empty file", QByteArray()}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        suporte::GravaArquivo(arquivo, caso.bytes);
        EXPECT_NE(Extrai(arquivo, destino, Senha), QString());
        EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
    }
}

TEST_F(ArquivoZipTest, AStopRequestEndsTheExtraction) {
    suporte::CriaZip(arquivo, {{QStringLiteral("a.bin"), suporte::ConteudoDePrograma(2 * 1024 * 1024, 4)},
                               {QStringLiteral("b.bin"), suporte::ConteudoDePrograma(2 * 1024 * 1024, 5)}});
    // Already set, so the extraction must stop as soon as it checks the flag.
    const std::atomic<bool> parar{true};
    const ArquivoZip zip = ArquivoZip::Abre(arquivo);
    EXPECT_THROW(zip.ExtraiTudo(destino, true, {}, parar), compactacao::EOperacaoInterrompida);
    EXPECT_EQ(ArquivosAbaixo(destino), QStringList()) << "an entry stopped half-way is removed";
}

TEST_F(ArquivoZipTest, ProgressCountsEveryByteOnce) {
    std::vector<EntradaTeste> entradas;
    for (int i = 0; i < 40; ++i) {
        entradas.push_back({QStringLiteral("rel%1.rpt").arg(i),
                            suporte::ConteudoDePrograma(20000 + i, quint32(i)), Cifra::Pkware});
    }
    suporte::CriaZip(arquivo, entradas, Senha);
    ArquivoZip zip = ArquivoZip::Abre(arquivo);
    zip.DefineSenha(QString::fromUtf8(Senha));
    std::atomic<quint64> ultimo{0};
    const std::atomic<bool> parar{false};
    zip.ExtraiTudo(
        destino, false,
        [&](quint64 feito, quint64 total) {
            EXPECT_EQ(total, zip.TamanhoTotal());
            quint64 anterior = ultimo.load();
            // Keeps the largest value seen with an atomic maximum, so the final check holds
            // whatever order the calls arrive in.
            while (feito > anterior && !ultimo.compare_exchange_weak(anterior, feito)) {
            }
        },
        parar);
    // The last count must reach the total, and every callback must report that same total.
    EXPECT_EQ(ultimo.load(), zip.TamanhoTotal());
    EXPECT_EQ(ArquivosAbaixo(destino).size(), 40);
}

TEST(ComponentesSeguros, SplitsAndRefuses) {
    struct Caso {
        QString nome;
        std::optional<QStringList> esperado;
    };
    // Both slash kinds split, and "." and empty parts vanish. A part that only contains ".." is
    // kept. A ".." part, a leading separator and a drive prefix like "c:" give no result.
    const Caso casos[] = {
        {QStringLiteral("a/b/c.txt"), QStringList{"a", "b", "c.txt"}},
        {QStringLiteral("a\\b.txt"), QStringList{"a", "b.txt"}},
        {QStringLiteral("./a//b/"), QStringList{"a", "b"}},
        {QStringLiteral("..a/b..c"), QStringList{"..a", "b..c"}},
        {QStringLiteral("../a"), std::nullopt},
        {QStringLiteral("a/.."), std::nullopt},
        {QStringLiteral("/etc/passwd"), std::nullopt},
        {QStringLiteral("\\a"), std::nullopt},
        {QStringLiteral("c:a.txt"), std::nullopt},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(compactacao::ComponentesSeguros(caso.nome), caso.esperado) << caso.nome.toStdString();
    }
}

} // namespace

namespace {

// Opens with the bounds given and answers the failure, nothing on success.
std::optional<compactacao::EFalhaExtracao> FalhaAoAbrir(const QString& arquivo,
                                                        const compactacao::LimitesExtracao& limites = {}) {
    try {
        ArquivoZip::Abre(arquivo, limites);
        return std::nullopt;
    } catch (const compactacao::EFalhaExtracao& erro) {
        // The caught exception is returned by copy; any other exception type escapes.
        return erro;
    }
}

// Archives whose layout lies are refused when opened, before anything is
// written: entries whose bytes overlap (a few kilobytes read as gigabytes),
// and a local header that names another file than the directory.
TEST_F(ArquivoZipTest, ALyingLayoutIsRefusedWhenOpened) {
    suporte::CriaZip(arquivo, {{QStringLiteral("a.txt"), "primeiro", Cifra::Nenhuma, false},
                               {QStringLiteral("b.txt"), "segundo", Cifra::Nenhuma, false}});
    const QByteArray bom = LeArquivo(arquivo);
    // The search starts at 1 to skip a.txt's local header at 0 and find b.txt's.
    const qsizetype localB = bom.indexOf(QByteArray("PK\x03\x04", 4), 1);
    const qsizetype centralA = bom.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GT(localB, 0);
    ASSERT_GT(centralA, localB);

    QByteArray sobrepostas = bom;
    // a.txt claims its data run on over b.txt.
    const quint32 longo = quint32(localB + 10);
    for (const qsizetype campo : {qsizetype(18), qsizetype(22), centralA + 20, centralA + 24}) {
        qToLittleEndian(longo, sobrepostas.data() + campo);
    }
    QByteArray outroNome = bom;
    // The fixed part of a local header is 30 bytes, so this is the first letter of the name.
    outroNome[localB + 30] = 'x'; // the local header of b.txt says x.txt

    for (const auto& [nome, bytes, texto] :
         {std::tuple{"overlapping entries", sobrepostas, QStringLiteral("sobrepostas")},
          std::tuple{"another local name", outroNome, QStringLiteral("nome local difere")}}) {
        SCOPED_TRACE(nome);
        suporte::GravaArquivo(arquivo, bytes);
        const auto falha = FalhaAoAbrir(arquivo);
        ASSERT_TRUE(falha.has_value());
        EXPECT_EQ(falha->Motivo(), compactacao::MotivoFalha::ArquivoDanificado);
        EXPECT_TRUE(falha->Mensagem().contains(texto)) << falha->Mensagem().toStdString();
    }
}

// The total is 4 MiB + 2 bytes, so a 4 MiB total bound refuses it.
TEST_F(ArquivoZipTest, TheBoundsOfEntriesSizeAndRatio) {
    // 4 MiB of zeros deflate to 4 KiB: a ratio near a thousand.
    suporte::CriaZip(arquivo, {{QStringLiteral("a.txt"), "a"},
                               {QStringLiteral("b.txt"), "b"},
                               {QStringLiteral("zeros.bin"), QByteArray(4 * 1024 * 1024, '\0')}});
    using Limites = compactacao::LimitesExtracao;
    struct Caso {
        const char* nome;
        Limites limites;
        bool recusa;
    };
    const Caso casos[] = {
        {"the defaults", Limites{}, false},
        {"three entries at most", Limites{.entradas = 3}, false},
        {"two entries at most", Limites{.entradas = 2}, true},
        {"4 MiB at most", Limites{.tamanhoTotal = 4 * 1024 * 1024}, true},
        {"a ratio of 100", Limites{.razao = 100, .tamanhoSemRazao = 1024 * 1024}, true},
        {"a ratio of 100 below its floor", Limites{.razao = 100, .tamanhoSemRazao = 8 * 1024 * 1024}, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto falha = FalhaAoAbrir(arquivo, caso.limites);
        EXPECT_EQ(falha.has_value(), caso.recusa);
        if (falha) {
            EXPECT_EQ(falha->Motivo(), compactacao::MotivoFalha::LimiteExcedido);
        }
    }
}

TEST_F(ArquivoZipTest, NothingIsWrittenWithoutRoomForEverything) {
    // Entries that declare about 4 GiB each, as many as the destination's
    // free space cannot hold.
    struct statvfs sistema {};
    ASSERT_EQ(::statvfs(QFile::encodeName(destino).constData(), &sistema), 0);
    // Free space available to this user, in bytes.
    const quint64 livre = quint64(sistema.f_bavail) * sistema.f_frsize;
    constexpr quint32 Declarado = 0xFFFFFFF0u;
    std::vector<EntradaTeste> entradas;
    // This makes livre / Declarado + 2 entries, so their declared sizes always exceed the free
    // space. With 10 GiB free, for example, 10 GiB / 0xFFFFFFF0 gives 2, so 4 entries declare
    // almost 16 GiB.
    for (quint64 i = 0; i <= livre / Declarado + 1; ++i) {
        entradas.push_back({QStringLiteral("e%1.bin").arg(i), "1", Cifra::Nenhuma, false});
    }
    suporte::CriaZip(arquivo, entradas);
    QByteArray bytes = LeArquivo(arquivo);
    for (const QByteArray& assinatura : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        // Byte 2 of the signature tells a local header (3) from a central one (1); the
        // uncompressed size sits at 22 or at 24.
        const qsizetype campo = assinatura[2] == 3 ? 22 : 24;
        for (qsizetype pos = bytes.indexOf(assinatura); pos >= 0; pos = bytes.indexOf(assinatura, pos + 4)) {
            qToLittleEndian(Declarado, bytes.data() + pos + campo);
        }
    }
    suporte::GravaArquivo(arquivo, bytes);
    const std::atomic<bool> parar{false};
    const ArquivoZip zip = ArquivoZip::Abre(
        arquivo, {.tamanhoTotal = ~quint64(0), .razao = ~quint64(0) / 2, .tamanhoSemRazao = 0});
    try {
        zip.ExtraiTudo(destino, true, {}, parar);
        ADD_FAILURE() << "extracted";
    } catch (const compactacao::EFalhaExtracao& erro) {
        EXPECT_EQ(erro.Motivo(), compactacao::MotivoFalha::SemEspaco) << erro.Mensagem().toStdString();
    }
    // The check for room must come before the first entry is written.
    EXPECT_EQ(ArquivosAbaixo(destino), QStringList());
}

// What already stands at an entry's name is replaced, never opened: a FIFO
// would block the worker (here one with a reader would swallow the data), a
// hard link would carry the data to the other name.
TEST_F(ArquivoZipTest, AnExistingFileAtAnEntrysNameIsReplacedNotOpened) {
    const QString fora = Sandbox::NovaPasta(QStringLiteral("fora"));
    suporte::GravaArquivo(fora + QStringLiteral("/original.txt"), "original");
    // A hard link makes ligado.txt share its data with the file outside.
    ASSERT_EQ(::link(QFile::encodeName(fora + QStringLiteral("/original.txt")).constData(),
                     QFile::encodeName(destino + QStringLiteral("/ligado.txt")).constData()),
              0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(destino + QStringLiteral("/fila.txt")).constData(), 0644), 0);
    // The non-blocking reader keeps the FIFO open, so a writer would not block and its data would
    // reach this reader.
    const plataforma::Descritor leitor(
        ::open(QFile::encodeName(destino + QStringLiteral("/fila.txt")).constData(), O_RDONLY | O_NONBLOCK));
    ASSERT_TRUE(leitor);
    suporte::CriaZip(arquivo, {{QStringLiteral("ligado.txt"), "novo"}, {QStringLiteral("fila.txt"), "novo"}});
    ASSERT_EQ(Extrai(arquivo, destino, {}), QString());
    for (const QString& nome : {QStringLiteral("ligado.txt"), QStringLiteral("fila.txt")}) {
        EXPECT_TRUE(QFileInfo(destino + QLatin1Char('/') + nome).isFile());
        EXPECT_EQ(LeArquivo(destino + QLatin1Char('/') + nome), QByteArray("novo"));
    }
    EXPECT_EQ(LeArquivo(fora + QStringLiteral("/original.txt")), QByteArray("original"));
    char lido = 0;
    // With no writer, a read returns 0 or fails with EAGAIN; either way the replaced FIFO received
    // nothing.
    EXPECT_LE(::read(leitor.Fd(), &lido, 1), 0) << "nothing went into the FIFO";
}

} // namespace
