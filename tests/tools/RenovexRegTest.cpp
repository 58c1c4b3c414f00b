/*
 * Tests the renovex-reg command-line tool by running it as a child process against the sandbox's
 * current-user registry store and checking its exit code, standard output and error text. Executa
 * starts the program with optional standard input and an optional ORVANTA_REGISTRY_DIR override.
 * RegistryStore and TOrvRegistry read or write the same store directly, so tests can check results
 * without going through the tool. BytesDaStore returns the store file's raw bytes, which lets a
 * test prove that a refused command left the file byte-for-byte unchanged. Each test first creates
 * the keys it checks through the tool itself.
 */
#include "platform/RegistryStore.h"
#include "support/Aberturas.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "tools/ExecutaFerramenta.h"
#include "util/OrvRegistry.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using plataforma::ArvoreRegistro;
using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

namespace {

// Written with the short HKCU root; the tool's query output prints the long HKEY_CURRENT_USER form
// instead.
const QString kChave = QStringLiteral("HKCU\\Software\\Orvanta\\Renovex");

QString Programa() {
    return suporte::Sandbox::PastaBinarios() + QStringLiteral("/renovex-reg");
}

// Runs renovex-reg; pastaRegistro moves the store elsewhere than the sandbox's.
Resultado Executa(const QStringList& argumentos, const QByteArray& entrada = {},
                  const QString& pastaRegistro = {}) {
    // The environment is only replaced when a folder is given; otherwise the child inherits the
    // test's own environment and so uses the sandbox store.
    QProcess processo;
    if (!pastaRegistro.isEmpty()) {
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("ORVANTA_REGISTRY_DIR", pastaRegistro);
        processo.setProcessEnvironment(ambiente);
    }
    return ExecutaFerramenta(processo, Programa(), argumentos, entrada);
}

// Empty when the file cannot be opened, so two reads of a missing store compare equal.
QByteArray BytesDaStore() {
    QFile arquivo(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser));
    return arquivo.open(QIODevice::ReadOnly) ? arquivo.readAll() : QByteArray();
}

} // namespace

// Each case adds one value and then queries it alone. The expected line is four spaces, the name,
// four spaces, the type, four spaces and the data. The type name is matched without regard to
// case, and REG_SZ is used when /t is absent. A DWORD prints as lowercase 0x hex, and binary data
// prints as uppercase hex digits. A QWORD of 5000000000 prints as 0x12a05f200.
TEST(RenovexReg, AddsEachTypeAndQueryShowsItAsRegExeDoes) {
    const struct {
        QStringList adiciona;
        const char* linha;
    } casos[] = {
        {{"/v", "Auto", "/t", "REG_DWORD", "/d", "1"}, "    Auto    REG_DWORD    0x1\n"},
        {{"/v", "Limite", "/t", "reg_dword", "/d", "0xFFFFFFFF"}, "    Limite    REG_DWORD    0xffffffff\n"},
        {{"/v", "Base", "/d", "C:\\Orvanta \"x\""}, "    Base    REG_SZ    C:\\Orvanta \"x\"\n"},
        {{"/ve", "/d", "/opt/orvanta"}, "    (Default)    REG_SZ    /opt/orvanta\n"},
        {{"/v", "Caminho", "/t", "REG_EXPAND_SZ", "/d", "%HOME%/x"},
         "    Caminho    REG_EXPAND_SZ    %HOME%/x\n"},
        {{"/v", "Total", "/t", "REG_QWORD", "/d", "5000000000"}, "    Total    REG_QWORD    0x12a05f200\n"},
        {{"/v", "Bytes", "/t", "REG_BINARY", "/d", "00ff10"}, "    Bytes    REG_BINARY    00FF10\n"},
        {{"/v", "Lista", "/t", "REG_MULTI_SZ", "/d", "um\\0dois"},
         "    Lista    REG_MULTI_SZ    um\\0dois\n"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linha);
        const Resultado adicao = Executa(QStringList{"add", kChave} + caso.adiciona + QStringList{"/f"});
        EXPECT_EQ(adicao.codigo, 0) << adicao.erros.toStdString();
        // For a /ve case the queried name is the default value; otherwise it is the argument that
        // follows /v.
        const QString nome = caso.adiciona[0] == "/ve" ? QString() : caso.adiciona[1];
        const Resultado consulta = Executa(nome.isEmpty() ? QStringList{"query", kChave, "/ve"}
                                                          : QStringList{"query", kChave, "/v", nome});
        EXPECT_EQ(consulta.codigo, 0) << consulta.erros.toStdString();
        EXPECT_EQ(consulta.saida.toStdString(),
                  "\nHKEY_CURRENT_USER\\Software\\Orvanta\\Renovex\n" + std::string(caso.linha));
    }
    // The key is queried in lowercase but printed with its stored casing: its values first, then a
    // blank line and the subkey.
    Executa({"add", kChave + "\\Sub"});
    const Resultado chave = Executa({"query", "HKEY_CURRENT_USER\\software\\orvanta\\renovex"});
    EXPECT_TRUE(chave.saida.startsWith(
        "\nHKEY_CURRENT_USER\\Software\\Orvanta\\Renovex\n    Auto    REG_DWORD    0x1\n"))
        << chave.saida.toStdString();
    EXPECT_TRUE(chave.saida.endsWith("\n\nHKEY_CURRENT_USER\\Software\\Orvanta\\Renovex\\Sub\n"))
        << chave.saida.toStdString();
}

// A value written by the tool is read back through TOrvRegistry, and one written through
// TOrvRegistry is shown by the tool. WriteInteger is expected to produce a REG_DWORD, and the
// query for "auto" finds "Auto".
TEST(RenovexReg, ValuesCrossBetweenTheToolAndTheAccessor) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "BD", "/d", "Matriz"}).codigo, 0);
    TOrvRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Orvanta\\Renovex", false));
    EXPECT_EQ(reg.ReadString("BD", ""), "Matriz");
    reg.WriteInteger("Auto", 7);
    EXPECT_EQ(Executa({"query", kChave, "/v", "auto"}).saida,
              "\nHKEY_CURRENT_USER\\Software\\Orvanta\\Renovex\n    Auto    REG_DWORD    0x7\n");
}

// All 100 processes are started before any is waited on, so their adds overlap. Each writes a
// distinct name, so finding exactly 100 values means no writer's update replaced another's.
TEST(RenovexReg, ParallelWritersLoseNoValue) {
    constexpr int kPorEscritor = 50;
    std::vector<std::unique_ptr<QProcess>> processos;
    for (int i = 0; i < kPorEscritor; ++i) {
        for (const QString escritor : {"A", "B"}) {
            auto processo = std::make_unique<QProcess>();
            processo->start(Programa(), {"add", kChave, "/v", escritor + QString::number(i), "/t",
                                         "REG_DWORD", "/d", QString::number(i), "/f"});
            processos.push_back(std::move(processo));
        }
    }
    for (const auto& processo : processos) {
        // Each process gets up to 120 seconds, since all of them compete for the same store.
        ASSERT_TRUE(processo->waitForFinished(120000));
        EXPECT_EQ(processo->exitCode(), 0) << processo->readAllStandardError().toStdString();
    }
    const ArvoreRegistro arvore = RegistryStore(RaizRegistro::CurrentUser).Le();
    const auto* chave = arvore.Chave("Software\\Orvanta\\Renovex");
    ASSERT_NE(chave, nullptr);
    EXPECT_EQ(chave->valores.size(), 2u * kPorEscritor);
    for (int i = 0; i < kPorEscritor; ++i) {
        for (const QString escritor : {"A", "B"}) {
            const ValorRegistro* valor = chave->Valor(escritor + QString::number(i));
            ASSERT_NE(valor, nullptr) << escritor.toStdString() << i;
            EXPECT_EQ(*valor, ValorRegistro::Dword(i));
        }
    }
}

// The Orvanta branch is exported and then imported into a fresh store folder. The imported branch
// must equal the original, including non-ASCII text and a value with an embedded newline.
TEST(RenovexReg, ExportThenImportIntoAnEmptyStoreGivesTheSameValues) {
    const QStringList adicoes[] = {
        {"/v", "Auto", "/t", "REG_DWORD", "/d", "1"},
        {"/ve", "/d", "padrão"},
        {"/v", "E", "/t", "REG_EXPAND_SZ", "/d", "%HOME%"},
        {"/v", "Q", "/t", "REG_QWORD", "/d", "0x10"},
        {"/v", "B", "/t", "REG_BINARY", "/d", "0001"},
        {"/v", "M", "/t", "REG_MULTI_SZ", "/d", "a\\0b"},
        {"/v", "Linhas", "/d", "uma\nduas"},
    };
    for (const QStringList& adicao : adicoes) {
        ASSERT_EQ(Executa(QStringList{"add", kChave + "\\Sub"} + adicao).codigo, 0);
    }
    // This key lies outside the exported branch; it must not appear in the imported store.
    ASSERT_EQ(Executa({"add", "HKCU\\Software\\Outro", "/v", "x", "/d", "fora"}).codigo, 0);
    const QString arquivo = suporte::Sandbox::Raiz() + "/exportado.reg";
    // The root and path are given in lowercase, so export matches keys without regard to case.
    const Resultado exportacao = Executa({"export", "hkcu\\software\\orvanta", arquivo});
    ASSERT_EQ(exportacao.codigo, 0) << exportacao.erros.toStdString();

    const QString vazia = suporte::Sandbox::NovaPasta("vazia");
    const Resultado importacao = Executa({"import", arquivo}, {}, vazia);
    ASSERT_EQ(importacao.codigo, 0) << importacao.erros.toStdString();
    const ArvoreRegistro original = RegistryStore(RaizRegistro::CurrentUser).Le();
    // Importing with ORVANTA_REGISTRY_DIR set to the new folder writes HKCU.reg there.
    const ArvoreRegistro importada = RegistryStore(vazia + "/HKCU.reg").Le();
    EXPECT_EQ(importada.Ramo("Software\\Orvanta"), original.Ramo("Software\\Orvanta"));
    // Seven values, one for each entry in adicoes.
    EXPECT_EQ(importada.Chave("Software\\Orvanta\\Renovex\\Sub")->valores.size(), 7u);
    EXPECT_EQ(importada.Chave("Software\\Outro"), nullptr) << "only the exported branch travels";
}

// The .reg file sets a value, removes another with =-, and removes a whole key with a leading
// minus inside the brackets.
TEST(RenovexReg, ImportsUtf16FilesAndAppliesTheirDeletions) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "Velho", "/d", "x"}).codigo, 0);
    ASSERT_EQ(Executa({"add", kChave + "\\Apagar"}).codigo, 0);
    const QString texto = "Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex]\r\n"
                          "\"Velho\"=-\r\n\"Base\"=\"/srv/orvanta ção\"\r\n\r\n"
                          "[-HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex\\Apagar]\r\n";
    // FF FE is the UTF-16 little-endian byte-order mark.
    QByteArray utf16("\xFF\xFE");
    // Each QChar is written low byte first, then high byte; this is enough here because every
    // character fits in one 16-bit unit.
    for (const QChar c : texto) {
        utf16.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    const QString arquivo = suporte::Sandbox::Raiz() + "/utf16.reg";
    QFile saida(arquivo);
    ASSERT_TRUE(saida.open(QIODevice::WriteOnly));
    saida.write(utf16);
    saida.close();

    const Resultado importacao = Executa({"import", arquivo});
    ASSERT_EQ(importacao.codigo, 0) << importacao.erros.toStdString();
    const RegistryStore store(RaizRegistro::CurrentUser);
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Renovex", "Base"), ValorRegistro::Texto("/srv/orvanta ção"));
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Renovex", "Velho"), std::nullopt);
    EXPECT_FALSE(store.ExisteChave("Software\\Orvanta\\Renovex\\Apagar"));
}

// Without /f, a delete reads a yes/no answer from standard input. "n" cancels with exit code 1,
// while "s" goes ahead. /va clears every value but keeps the key. Deleting a key removes its whole
// subtree and leaves its parent in place.
TEST(RenovexReg, DeleteAsksUnlessForced) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "A", "/d", "1"}).codigo, 0);
    ASSERT_EQ(Executa({"add", kChave, "/v", "B", "/d", "2"}).codigo, 0);
    const RegistryStore store(RaizRegistro::CurrentUser);

    const Resultado recusa = Executa({"delete", kChave, "/v", "A"}, "n\n");
    EXPECT_EQ(recusa.codigo, 1);
    EXPECT_TRUE(recusa.erros.contains("cancelada")) << recusa.erros.toStdString();
    // LeValor returns an optional, so this checks only that the value is present.
    EXPECT_TRUE(store.LeValor("Software\\Orvanta\\Renovex", "A"));
    EXPECT_EQ(Executa({"delete", kChave, "/v", "A"}, "s\n").codigo, 0);
    EXPECT_FALSE(store.LeValor("Software\\Orvanta\\Renovex", "A"));
    EXPECT_EQ(Executa({"delete", kChave, "/va", "/f"}).codigo, 0);
    EXPECT_TRUE(store.Le().Chave("Software\\Orvanta\\Renovex")->valores.empty());
    EXPECT_EQ(Executa({"delete", "HKCU\\Software\\Orvanta", "/f"}).codigo, 0);
    EXPECT_TRUE(store.ExisteChave("Software"));
    EXPECT_FALSE(store.ExisteChave("Software\\Orvanta\\Renovex"));
}

// Every bad request must exit with code 1 and name the problem, and the store bytes must stay
// identical afterwards. 4294967296 is one past the largest DWORD. The add of Auto without /f meets
// an existing value; with no standard input its confirmation counts as cancelled.
TEST(RenovexReg, RefusesBadRequestsWithAMessageAndTouchesNothing) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "Auto", "/t", "REG_DWORD", "/d", "1"}).codigo, 0);
    const QByteArray antes = BytesDaStore();
    const struct {
        QStringList argumentos;
        const char* trecho;
    } casos[] = {
        {{}, "Falta a operação"},
        {{"copy", kChave}, "Operação desconhecida"},
        {{"query", "HKXX\\Software"}, "Chave inválida"},
        {{"query", kChave, "/t", "REG_SZ"}, "Opção inválida"},
        {{"query", kChave, "/v"}, "Falta o dado da opção"},
        {{"query", kChave, "/v", "a", "/ve"}, "apenas uma"},
        {{"query", "HKCU\\Software\\Falta"}, "não encontrou"},
        {{"query", kChave, "/v", "Falta"}, "não encontrou"},
        {{"add", kChave, "/v", "x", "/t", "REG_DWORD", "/d", "abc"}, "Dado inválido para REG_DWORD"},
        {{"add", kChave, "/v", "x", "/t", "REG_DWORD", "/d", "4294967296"}, "Dado inválido para REG_DWORD"},
        {{"add", kChave, "/v", "x", "/t", "REG_BINARY", "/d", "0g"}, "Dado inválido para REG_BINARY"},
        {{"add", kChave, "/v", "x", "/t", "REG_FOO"}, "Tipo de valor desconhecido"},
        {{"add", kChave, "/v", "Auto", "/d", "2"}, "cancelada"},
        {{"delete", "HKCU\\Software\\Falta", "/f"}, "não encontrou"},
        {{"delete", kChave, "/v", "Falta", "/f"}, "não encontrou"},
        {{"export", "HKCU\\Software\\Falta", suporte::Sandbox::Raiz() + "/x.reg"}, "não encontrou"},
        {{"import", suporte::Sandbox::Raiz() + "/falta.reg"}, "Não foi possível ler"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(' ').toStdString());
        const Resultado resultado = Executa(caso.argumentos);
        EXPECT_EQ(resultado.codigo, 1);
        EXPECT_TRUE(resultado.erros.contains(QString::fromUtf8(caso.trecho)))
            << resultado.erros.toStdString();
    }
    EXPECT_EQ(BytesDaStore(), antes);
    // --help is the only call here that succeeds; it prints usage to standard output.
    const Resultado ajuda = Executa({"--help"});
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_TRUE(ajuda.saida.contains("renovex-reg query CHAVE")) << ajuda.saida.toStdString();
}

TEST(RenovexReg, ADamagedStoreOrImportFileChangesNothing) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "Auto", "/t", "REG_DWORD", "/d", "1"}).codigo, 0);
    const QString ruim = suporte::Sandbox::Raiz() + "/ruim.reg";
    QFile importar(ruim);
    ASSERT_TRUE(importar.open(QIODevice::WriteOnly));
    importar.write(
        "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex]\r\n"
        "\"Novo\"=dword:1\r\n\"Quebrado\"=dword:xyz\r\n");
    importar.close();
    const QByteArray antes = BytesDaStore();
    const Resultado importacao = Executa({"import", ruim});
    EXPECT_EQ(importacao.codigo, 1);
    EXPECT_TRUE(importacao.erros.contains("linha 5")) << importacao.erros.toStdString();
    EXPECT_EQ(BytesDaStore(), antes) << "a file that fails half-way imports nothing";

    // Appending junk makes the store unreadable. An add then refuses and leaves it as it is, and a
    // query finds nothing and exits 1.
    QFile store(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser));
    ASSERT_TRUE(store.open(QIODevice::Append));
    store.write("lixo\r\n");
    store.close();
    const QByteArray danificado = BytesDaStore();
    const Resultado adicao = Executa({"add", kChave, "/v", "Outro", "/d", "x", "/f"});
    EXPECT_EQ(adicao.codigo, 1);
    EXPECT_TRUE(adicao.erros.contains("danificado")) << adicao.erros.toStdString();
    EXPECT_EQ(BytesDaStore(), danificado);
    EXPECT_EQ(Executa({"query", kChave}).codigo, 1) << "a damaged store reads as empty";
}

// Key depth is bounded by NiveisDeChave. Both one level past the bound and 20000 levels are
// refused, by import and by add alike, and the error text names 512 levels. A key exactly at the
// bound is accepted.
TEST(RenovexReg, ADeepKeyIsTakenUpToTheBoundAndRefusedPastItWithTheLine) {
    ASSERT_EQ(Executa({"add", kChave, "/v", "Auto", "/t", "REG_DWORD", "/d", "1"}).codigo, 0);
    // caminho(3) gives n\n\n: the given number of "n" levels joined by backslashes.
    const auto caminho = [](int niveis) { return QStringList(niveis, QStringLiteral("n")).join('\\'); };
    const auto arquivoReg = [&](int niveis) {
        const QString arquivo = suporte::Sandbox::Raiz() + QStringLiteral("/funda%1.reg").arg(niveis);
        suporte::GravaArquivo(arquivo, "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\" +
                                           caminho(niveis).toUtf8() + "]\r\n\"x\"=\"fundo\"\r\n");
        return arquivo;
    };
    const QByteArray antes = BytesDaStore();
    for (const int niveis : {plataforma::limites::NiveisDeChave + 1, 20000}) {
        SCOPED_TRACE(niveis);
        const Resultado importacao = Executa({"import", arquivoReg(niveis)});
        EXPECT_EQ(importacao.codigo, 1);
        EXPECT_TRUE(importacao.erros.contains("linha 3")) << importacao.erros.toStdString();
        EXPECT_TRUE(importacao.erros.contains("mais de 512 níveis")) << importacao.erros.toStdString();
        const Resultado adicao = Executa({"add", "HKCU\\" + caminho(niveis), "/v", "x", "/d", "1", "/f"});
        EXPECT_EQ(adicao.codigo, 1);
        EXPECT_TRUE(adicao.erros.contains("mais de 512 níveis")) << adicao.erros.toStdString();
        EXPECT_EQ(BytesDaStore(), antes);
    }

    ASSERT_EQ(Executa({"import", arquivoReg(plataforma::limites::NiveisDeChave)}).codigo, 0);
    // Aberturas counts how often the store file is opened from this point on, so the query below
    // must read it exactly once.
    suporte::Aberturas aberturas(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser));
    const Resultado consulta =
        Executa({"query", "HKCU\\" + caminho(plataforma::limites::NiveisDeChave), "/v", "x"});
    EXPECT_EQ(consulta.codigo, 0) << consulta.erros.toStdString();
    EXPECT_TRUE(consulta.saida.contains("    x    REG_SZ    fundo\n")) << consulta.saida.toStdString();
    EXPECT_EQ(aberturas.Contagem(), 1) << "one query reads the store once";
}
