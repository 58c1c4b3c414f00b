// Archives written at test time by the tools a maker may pack with (7-Zip,
// Info-ZIP, Python's zipfile), in every mode they offer, each extracted and
// compared with what was packed.
#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ZipTeste.h"
#include "zip/ArquivoZip.h"
#include "zip/FalhaExtracao.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

using compactacao::ArquivoZip;
using compactacao::MotivoFalha;
using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

// The password of every encrypted mode and the default of Extrai, so archives and extraction
// always agree.
const QString Senha = QStringLiteral("lakrun");

// What every archive packs: random and text data, an empty file, an empty
// folder, accented names, a file a few blocks long.
const QStringList Topo = {QStringLiteral("programa.exe"), QStringLiteral("aleatorio.bin"),
                          QStringLiteral("texto"),        QStringLiteral("vazio.txt"),
                          QStringLiteral("pasta vazia"),  QStringLiteral("acentuação")};

// Built once per suite; the names it creates match Topo, which every writer is given as its list
// of inputs.
QString CriaFontes() {
    const QString fontes = Sandbox::NovaPasta(QStringLiteral("fontes"));
    QByteArray aleatorio(700001, Qt::Uninitialized);
    // fillRange sets aleatorio.size() / 4 words of 32 bits, 175000 of them for 700001 bytes.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(aleatorio.data()), aleatorio.size() / 4);
    QByteArray texto;
    // Lines end in CRLF and repeat a pattern, so this file compresses well where aleatorio does
    // not; the loop stops at the first size of 300000 bytes or more.
    for (int i = 0; texto.size() < 300000; ++i) {
        texto += "Linha " + QByteArray::number(i) + " do relatório de vendas, Orvanta\r\n";
    }
    suporte::GravaArquivo(fontes + QStringLiteral("/programa.exe"),
                          suporte::ConteudoDePrograma(3 * 1024 * 1024 + 7, 1));
    suporte::GravaArquivo(fontes + QStringLiteral("/aleatorio.bin"), aleatorio);
    suporte::GravaArquivo(fontes + QStringLiteral("/texto/relatório.txt"), texto);
    suporte::GravaArquivo(fontes + QStringLiteral("/vazio.txt"), QByteArray());
    suporte::GravaArquivo(fontes + QStringLiteral("/acentuação/ção.rpt"), "ç");
    // The one folder with no file in it: it reaches the destination only if the archive records a
    // folder entry and the engine creates it.
    QDir(fontes).mkpath(QStringLiteral("pasta vazia"));
    return fontes;
}

// Every file and folder below a folder, by relative path (folders end in "/").
QStringList Conteudo(const QString& pasta) {
    QStringList itens;
    // Hidden is included so that a stray hidden file in the destination also makes the lists
    // differ.
    QDirIterator it(pasta, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString caminho = it.next();
        // The trailing "/" keeps a folder apart from a file of the same name; sorting makes the
        // list independent of iteration order.
        itens.append(QDir(pasta).relativeFilePath(caminho) +
                     (it.fileInfo().isDir() ? QStringLiteral("/") : QString()));
    }
    itens.sort();
    return itens;
}

void ComparaPastas(const QString& esperada, const QString& obtida) {
    const QStringList itens = Conteudo(esperada);
    // An ASSERT here leaves only this helper; the byte comparisons below run only when both trees
    // list the same items.
    ASSERT_EQ(Conteudo(obtida), itens);
    for (const QString& item : itens) {
        if (!item.endsWith(QLatin1Char('/'))) {
            EXPECT_TRUE(LeArquivo(esperada + QLatin1Char('/') + item) ==
                        LeArquivo(obtida + QLatin1Char('/') + item))
                << item.toStdString();
        }
    }
}

// Runs a writer in the sources' folder; with `saida` its standard output is the archive.
void Executa(const QString& pasta, const QString& programa, const QStringList& argumentos,
             const QString& saida = {}) {
    QProcess processo;
    processo.setWorkingDirectory(pasta);
    if (!saida.isEmpty()) {
        // Used by the streamed mode, where zip writes the archive to its standard output.
        processo.setStandardOutputFile(saida);
    }
    processo.start(programa, argumentos);
    // ASSERT failures return only from Executa; callers check HasFatalFailure before going on.
    ASSERT_TRUE(processo.waitForFinished(60000)) << programa.toStdString();
    ASSERT_EQ(processo.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(processo.exitCode(), 0)
        << programa.toStdString() << ": " << processo.readAllStandardError().toStdString();
}

// Arguments are the archive, the zipfile compression method as a number, then the top-level names;
// each name is written, then every folder and file below it, folders first and each group sorted,
// so empty folders get their own entries.
const char* const ScriptPython = R"(
import os, sys, zipfile
arquivo, metodo = sys.argv[1], int(sys.argv[2])
with zipfile.ZipFile(arquivo, 'w', metodo) as z:
    for nome in sys.argv[3:]:
        z.write(nome)
        for raiz, pastas, arquivos in os.walk(nome):
            for item in sorted(pastas) + sorted(arquivos):
                z.write(os.path.join(raiz, item))
)";

struct Modo {
    const char* nome;
    enum { SeteZip, InfoZip, InfoZipFluxo, Python } escritor;
    QStringList opcoes;
    bool senha = false;
};

// The password goes on the command line only in the tests' own sandbox.
QStringList Argumentos(const Modo& modo, const QString& arquivo) {
    // Each writer gets its own argument layout: 7z "a -tzip -bd -y [-p password] options archive
    // names", zip "-q -r [-P password] options archive-or-dash names", python3 "-c script archive
    // method names".
    switch (modo.escritor) {
    case Modo::SeteZip:
        return QStringList{QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
                           QStringLiteral("-y")} +
               (modo.senha ? QStringList{QStringLiteral("-p") + Senha} : QStringList{}) + modo.opcoes +
               QStringList{arquivo} + Topo;
    case Modo::InfoZip:
    case Modo::InfoZipFluxo:
        return QStringList{QStringLiteral("-q"), QStringLiteral("-r")} +
               (modo.senha ? QStringList{QStringLiteral("-P"), Senha} : QStringList{}) + modo.opcoes +
               QStringList{modo.escritor == Modo::InfoZip ? arquivo : QStringLiteral("-")} + Topo;
    case Modo::Python:
        return QStringList{QStringLiteral("-c"), QString::fromUtf8(ScriptPython), arquivo} + modo.opcoes +
               Topo;
    }
    return {};
}

// Names resolved through the PATH of the machine running the tests.
QString Programa(const Modo& modo) {
    return modo.escritor == Modo::SeteZip  ? QStringLiteral("7z")
           : modo.escritor == Modo::Python ? QStringLiteral("python3")
                                           : QStringLiteral("zip");
}

// Extracts with the package password; the error text, empty on success.
QString Extrai(const QString& arquivo, const QString& destino, const QString& senha = Senha) {
    // Never set, so extraction runs to its end or to its first error.
    const std::atomic<bool> parar{false};
    try {
        ArquivoZip zip = ArquivoZip::Abre(arquivo);
        zip.DefineSenha(senha);
        zip.ExtraiTudo(destino, true, {}, parar);
        return {};
    } catch (const EOrvErro& erro) {
        return erro.Mensagem();
    }
}

class EscritoresZipTest : public testing::Test {
protected:
    // The sources are created once for the whole suite and kept behind a pointer, freed in
    // TearDownTestSuite; pasta is a new sandbox folder for each test.
    static void SetUpTestSuite() { fontes = new QString(CriaFontes()); }
    static void TearDownTestSuite() { delete fontes; }
    static QString* fontes;
    QString pasta = Sandbox::NovaPasta(QStringLiteral("arquivos"));
};
QString* EscritoresZipTest::fontes = nullptr;

TEST_F(EscritoresZipTest, EveryModeOfEveryWriterExtractsIdentical) {
    const Modo modos[] = {
        {"7-Zip deflate", Modo::SeteZip, {QStringLiteral("-mm=Deflate")}},
        {"7-Zip stored", Modo::SeteZip, {QStringLiteral("-mx0")}},
        {"7-Zip bzip2", Modo::SeteZip, {QStringLiteral("-mm=BZip2")}},
        {"7-Zip LZMA", Modo::SeteZip, {QStringLiteral("-mm=LZMA")}},
        {"7-Zip Deflate64", Modo::SeteZip, {QStringLiteral("-mm=Deflate64"), QStringLiteral("-mx9")}},
        {"7-Zip ZipCrypto", Modo::SeteZip, {QStringLiteral("-mem=ZipCrypto")}, true},
        {"7-Zip ZipCrypto bzip2",
         Modo::SeteZip,
         {QStringLiteral("-mem=ZipCrypto"), QStringLiteral("-mm=BZip2")},
         true},
        {"7-Zip AES-128 stored",
         Modo::SeteZip,
         {QStringLiteral("-mem=AES128"), QStringLiteral("-mx0")},
         true},
        {"7-Zip AES-128 deflate", Modo::SeteZip, {QStringLiteral("-mem=AES128")}, true},
        {"7-Zip AES-192 deflate", Modo::SeteZip, {QStringLiteral("-mem=AES192")}, true},
        {"7-Zip AES-256 stored",
         Modo::SeteZip,
         {QStringLiteral("-mem=AES256"), QStringLiteral("-mx0")},
         true},
        {"7-Zip AES-256 deflate", Modo::SeteZip, {QStringLiteral("-mem=AES256")}, true},
        {"7-Zip AES-256 LZMA",
         Modo::SeteZip,
         {QStringLiteral("-mem=AES256"), QStringLiteral("-mm=LZMA")},
         true},
        {"7-Zip AES-256 Deflate64",
         Modo::SeteZip,
         {QStringLiteral("-mem=AES256"), QStringLiteral("-mm=Deflate64")},
         true},
        {"7-Zip AES-256 bzip2",
         Modo::SeteZip,
         {QStringLiteral("-mem=AES256"), QStringLiteral("-mm=BZip2")},
         true},
        {"Info-ZIP ZipCrypto -9", Modo::InfoZip, {QStringLiteral("-9")}, true},
        {"Info-ZIP stored", Modo::InfoZip, {QStringLiteral("-0")}},
        {"Info-ZIP bzip2", Modo::InfoZip, {QStringLiteral("-Z"), QStringLiteral("bzip2")}},
        {"Info-ZIP streamed, data descriptors", Modo::InfoZipFluxo, {}, true},
        {"Python stored", Modo::Python, {QStringLiteral("0")}},
        {"Python deflated", Modo::Python, {QStringLiteral("8")}},
        {"Python bzip2", Modo::Python, {QStringLiteral("12")}},
        {"Python LZMA", Modo::Python, {QStringLiteral("14")}},
    };
    for (const Modo& modo : modos) {
        SCOPED_TRACE(modo.nome);
        // The archive name is the mode name with spaces turned into underscores, e.g.
        // "7-Zip_AES-256_LZMA.zip".
        const QString arquivo =
            pasta + QLatin1Char('/') + QString::fromUtf8(modo.nome).replace(' ', '_') + ".zip";
        Executa(*fontes, Programa(modo), Argumentos(modo, arquivo),
                modo.escritor == Modo::InfoZipFluxo ? arquivo : QString());
        // A writer that failed leaves no archive to extract, so the test stops rather than going
        // on to the next mode.
        if (HasFatalFailure()) {
            return;
        }
        // A fresh destination per mode, so files from an earlier mode cannot make ComparaPastas
        // pass.
        const QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
        ASSERT_EQ(Extrai(arquivo, destino), QString());
        ComparaPastas(*fontes, destino);
    }
}

// Python's zipfile turns to ZIP64 past 65,535 entries.
TEST_F(EscritoresZipTest, SeventyThousandEntriesOfPython) {
    const QString arquivo = pasta + QStringLiteral("/muitas.zip");
    // 70000 entries are spread over folders d0 to d69, a thousand each, named by their zero-padded
    // number and holding it in decimal.
    Executa(pasta, QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\n"
                            "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                            "    for i in range(70000):\n"
                            "        z.writestr('d%d/%05d.txt' % (i // 1000, i), str(i))\n"),
             arquivo});
    ASSERT_FALSE(HasFatalFailure());
    const QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
    ASSERT_EQ(Extrai(arquivo, destino), QString());
    qsizetype arquivos = 0;
    for (int pasta = 0; pasta < 70; ++pasta) {
        arquivos += QDir(destino + QStringLiteral("/d%1").arg(pasta)).entryList(QDir::Files).size();
    }
    EXPECT_EQ(arquivos, 70000);
    // Samples every 997th entry: i = 1994 reads d1/01994.txt and expects "1994".
    for (int i = 0; i < 70000; i += 997) {
        EXPECT_EQ(
            LeArquivo(destino + QStringLiteral("/d%1/%2.txt").arg(i / 1000).arg(i, 5, 10, QLatin1Char('0'))),
            QByteArray::number(i));
    }
}

// The one entry of a 7-Zip AES-256 archive of a file of the sources (the
// program file unless asked otherwise), deflated unless asked otherwise
// ("-mx0": stored).
QByteArray ArquivoAes(const QString& fontes, const QString& pasta,
                      const QString& nivel = QStringLiteral("-mx5"),
                      const QString& entrada = QStringLiteral("programa.exe")) {
    // arg(nivel, entrada) fills %1 and %2, e.g. "aes-mx5-programa.exe.zip", so each level and
    // entry gets its own archive.
    const QString arquivo = pasta + QStringLiteral("/aes%1-%2.zip").arg(nivel, entrada);
    Executa(fontes, QStringLiteral("7z"),
            {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-bd"),
             QStringLiteral("-p") + Senha, QStringLiteral("-mem=AES256"), nivel, arquivo, entrada});
    return LeArquivo(arquivo);
}

TEST_F(EscritoresZipTest, AWrongPasswordOrAChangedByteInAnAesEntryFails) {
    const QByteArray deflado = ArquivoAes(*fontes, pasta);
    // Stored, a changed byte passes decryption and reaches the file: only
    // the authentication code, checked on a thread of its own, stops it.
    const QByteArray guardado = ArquivoAes(*fontes, pasta, QStringLiteral("-mx0"));
    // A small entry is read, authenticated and decrypted on the extraction
    // thread itself, a large one on a thread of its own: both are checked.
    const QByteArray pequeno =
        ArquivoAes(*fontes, pasta, QStringLiteral("-mx0"), QStringLiteral("aleatorio.bin"));
    ASSERT_FALSE(HasFatalFailure());
    // The archive holds one entry, so the last central directory header starts right after that
    // entry's data and authentication code.
    const qsizetype central = deflado.lastIndexOf(QByteArray("PK\x01\x02", 4));
    // More than 1000 bytes before it, so central - 3 falls inside the entry's trailing
    // authentication code and not in its header.
    ASSERT_GT(central, 1000);
    struct Caso {
        const char* nome;
        // A reference to one of the archives above, which outlive the loop.
        const QByteArray& bom;
        qsizetype posicao; // byte flipped, -1 for none
        QString senha;
        MotivoFalha motivo;
        QString entrada = QStringLiteral("programa.exe");
    };
    const Caso casos[] = {
        {"wrong password", deflado, -1, QStringLiteral("lakruN"), MotivoFalha::SenhaIncorreta},
        {"no password", deflado, -1, QString(), MotivoFalha::SenhaIncorreta},
        {"a byte of the data", deflado, deflado.size() / 2, Senha, MotivoFalha::ArquivoDanificado},
        {"a byte of the authentication code", deflado, central - 3, Senha, MotivoFalha::ArquivoDanificado},
        {"a byte of stored data", guardado, guardado.size() / 2, Senha, MotivoFalha::ArquivoDanificado},
        {"the last byte of stored data", guardado, guardado.lastIndexOf(QByteArray("PK\x01\x02", 4)) - 11,
         Senha, MotivoFalha::ArquivoDanificado},
        {"a byte of a small entry", pequeno, pequeno.size() / 2, Senha, MotivoFalha::ArquivoDanificado,
         QStringLiteral("aleatorio.bin")},
        {"a byte of a small entry's authentication code", pequeno,
         pequeno.lastIndexOf(QByteArray("PK\x01\x02", 4)) - 1, Senha, MotivoFalha::ArquivoDanificado,
         QStringLiteral("aleatorio.bin")},
        {"a wrong password on a small entry", pequeno, -1, QStringLiteral("lakruN"),
         MotivoFalha::SenhaIncorreta, QStringLiteral("aleatorio.bin")},
    };
    const QString arquivo = pasta + QStringLiteral("/alterado.zip");
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QByteArray bytes = caso.bom;
        if (caso.posicao >= 0) {
            bytes[caso.posicao] = char(bytes[caso.posicao] ^ 0x01);
        }
        suporte::GravaArquivo(arquivo, bytes);
        const QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
        const std::atomic<bool> parar{false};
        // Opening is outside the try: every change lies past the headers, so only extraction may
        // detect it, and a throw here would fail the test.
        ArquivoZip zip = ArquivoZip::Abre(arquivo);
        zip.DefineSenha(caso.senha);
        try {
            zip.ExtraiTudo(destino, true, {}, parar);
            ADD_FAILURE() << "extracted";
        } catch (const compactacao::EFalhaExtracao& erro) {
            // A wrong password passes the two-byte check once in 65,536
            // tries; the authentication code then stops it.
            EXPECT_TRUE(erro.Motivo() == caso.motivo || caso.motivo == MotivoFalha::SenhaIncorreta)
                << erro.Mensagem().toStdString();
            // The message must name the entry it failed on.
            EXPECT_TRUE(erro.Mensagem().contains(caso.entrada)) << erro.Mensagem().toStdString();
        }
        // Checked whether or not extraction threw, so a partial file left by a late failure is
        // caught too.
        EXPECT_EQ(Conteudo(destino), QStringList()) << "no file is left behind";
    }
}

// 7-Zip writes AE-2 (no CRC). AE-1 carries the CRC, which is checked too:
// the same archive relabelled, with the right CRC and with a wrong one.
TEST_F(EscritoresZipTest, AnAe1EntryChecksItsCrc) {
    QByteArray bytes = ArquivoAes(*fontes, pasta);
    ASSERT_FALSE(HasFatalFailure());
    const QByteArray programa = LeArquivo(*fontes + QStringLiteral("/programa.exe"));
    const auto crc =
        quint32(crc32_z(0, reinterpret_cast<const Bytef*>(programa.constData()), size_t(programa.size())));
    // The two byte strings differ only in the version field, 2 against 1, so replacing one with
    // the other relabels the entry without moving any byte.
    const QByteArray ae2("\x01\x99\x07\x00\x02\x00"
                         "AE",
                         8);
    const QByteArray ae1("\x01\x99\x07\x00\x01\x00"
                         "AE",
                         8);
    // Twice: once in the local header and once in the central header of the single entry.
    ASSERT_EQ(bytes.count(ae2), 2);
    bytes.replace(ae2, ae1);
    const qsizetype central = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    for (const quint32 valor : {crc, crc ^ 1u}) {
        SCOPED_TRACE(valor == crc ? "right CRC" : "wrong CRC");
        // The single local header starts at offset 0, its CRC at offset 14; the central header's
        // CRC is at offset 16 from its start.
        qToLittleEndian(valor, bytes.data() + 14);
        qToLittleEndian(valor, bytes.data() + central + 16);
        const QString arquivo = pasta + QStringLiteral("/ae1.zip");
        suporte::GravaArquivo(arquivo, bytes);
        const QString destino = Sandbox::NovaPasta(QStringLiteral("destino"));
        // The same file path is rewritten on each pass; only the destination is new.
        const QString erro = Extrai(arquivo, destino);
        if (valor == crc) {
            EXPECT_EQ(erro, QString());
            EXPECT_TRUE(LeArquivo(destino + QStringLiteral("/programa.exe")) == programa);
        } else {
            // A wrong CRC must fail as damaged data and leave the destination empty, though AES
            // authentication alone would pass.
            EXPECT_TRUE(erro.contains(QStringLiteral("Dados danificados"))) << erro.toStdString();
            EXPECT_EQ(Conteudo(destino), QStringList());
        }
    }
}

} // namespace
