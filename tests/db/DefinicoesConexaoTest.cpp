/*
 * Tests the connection-definition manager TGerenciadorDefinicoes against an INI file that is
 * written into the sandbox before each test. The manager parses the file into named definitions.
 * Each definition holds an ordered parameter list that starts with its Name, and name and key
 * lookups ignore case. Edits, additions, renames and deletions change only memory and the
 * definition's state until Aplica writes that one definition back; a fresh manager rereading the
 * file then shows the result. Writes keep foreign sections, comments and unparsable lines, store
 * passwords only in encoded form, and leave the old file intact when they fail.
 */
#include "db/DefinicoesConexao.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

using suporte::Sandbox;

namespace {

// A connection file as the maker's tools leave it: a version marker, a
// comment, a line that is neither section nor key, and three definitions.
const QByteArray kArquivo = "[Orvanta]\r\n"
                            "Versão=1\r\n"
                            "\r\n"
                            "[Matriz]\r\n"
                            "; empresa principal\r\n"
                            "DriverID=FB\r\n"
                            "Database=/dados/MATRIZ.FDB\r\n"
                            "linha quebrada sem igual\r\n"
                            "Empresa=1\r\n"
                            "xPassword=NjE2MjYz\r\n"
                            "\r\n"
                            "[Filial]\r\n"
                            "DriverID=FB\r\n"
                            "Server=srv01\r\n"
                            "Database=D:\\Dados\\FILIAL.FDB\r\n"
                            "Empresa=2\r\n"
                            "\r\n"
                            "[Teste]\r\n"
                            "Database=/dados/TESTE.FDB\r\n";

// Every test starts from the same file. SetUp only points the manager at it, so loading happens on
// the first query or on an explicit CarregaConexoes.
class DefinicoesConexaoTest : public testing::Test {
protected:
    void SetUp() override {
        FArquivo = Sandbox::Raiz() + QStringLiteral("/FDConnectionDefs.ini");
        suporte::GravaArquivo(FArquivo, kArquivo);
        FGerenciador.SetArquivoConexoes(FArquivo);
    }

    // Lists the names of all items by index, in file order. Items marked Excluida that Aplica has
    // not yet dropped are included.
    QStringList Nomes() {
        QStringList nomes;
        for (int i = 0; i < FGerenciador.Quantidade(); ++i) {
            nomes << FGerenciador.Item(i).Nome();
        }
        return nomes;
    }

    QString FArquivo;
    TGerenciadorDefinicoes FGerenciador;
};

TEST_F(DefinicoesConexaoTest, CarregaAsDefinicoesDoArquivo) {
    // The spy counts AposCarregarConexoes emissions. Exactly one is expected for the explicit
    // load, and ConexoesCarregadas must be false beforehand because SetUp only set the path.
    QSignalSpy carregou(&FGerenciador, &TGerenciadorDefinicoes::AposCarregarConexoes);
    EXPECT_FALSE(FGerenciador.ConexoesCarregadas());
    FGerenciador.CarregaConexoes();
    EXPECT_TRUE(FGerenciador.ConexoesCarregadas());
    EXPECT_EQ(carregou.count(), 1);

    // The version marker is no definition; the broken line is no parameter.
    EXPECT_EQ(Nomes(), (QStringList{"Matriz", "Filial", "Teste"}));
    // Lookup ignores case, so "MATRIZ" finds the section written as [Matriz].
    const TDefinicaoConexao* matriz = FGerenciador.Procura(QStringLiteral("MATRIZ"));
    ASSERT_NE(matriz, nullptr);
    EXPECT_EQ(matriz->Estado(), EstadoDefinicao::Carregada);
    // Parameters keep file order and start with a Name item that carries the section name. The
    // comment line and the line without '=' produce no item, and the encoded password is kept as
    // it was read.
    const TParametrosConexao::Item esperados[] = {{"Name", "Matriz"},
                                                  {"DriverID", "FB"},
                                                  {"Database", "/dados/MATRIZ.FDB"},
                                                  {"Empresa", "1"},
                                                  {"xPassword", "NjE2MjYz"}};
    EXPECT_EQ(matriz->Parametros().Itens(),
              QList<TParametrosConexao::Item>(std::begin(esperados), std::end(esperados)));
    // Parameter keys also ignore case, so "server" reads the Server line.
    EXPECT_EQ(FGerenciador.Procura(QStringLiteral("Filial"))->Parametro(QStringLiteral("server")),
              QStringLiteral("srv01"));
    // The [Orvanta] section is not a definition. An unknown name gives nullptr rather than
    // throwing.
    EXPECT_EQ(FGerenciador.Procura(QStringLiteral("Orvanta")), nullptr);
    EXPECT_FALSE(FGerenciador.Existe(QStringLiteral("Outra")));
}

TEST_F(DefinicoesConexaoTest, ArquivoQueNaoExisteDaUmConjuntoVazioEQueNaoSeLeDaErro) {
    // A missing file is not an error. Asking for the count loads an empty set and marks it as
    // loaded.
    FGerenciador.SetArquivoConexoes(Sandbox::Raiz() + QStringLiteral("/nenhum.ini"));
    EXPECT_EQ(FGerenciador.Quantidade(), 0);
    EXPECT_TRUE(FGerenciador.ConexoesCarregadas());

    // A folder where the file should be cannot be read as one.
    FGerenciador.SetArquivoConexoes(Sandbox::NovaPasta(QStringLiteral("pasta.ini")));
    // Pointing at a directory only fails on an explicit load, and the failure surfaces as
    // EInOutError.
    EXPECT_THROW(FGerenciador.CarregaConexoes(), EInOutError);
}

TEST_F(DefinicoesConexaoTest, ParametrosMudamEVazioRemove) {
    TDefinicaoConexao& matriz = *FGerenciador.Procura(QStringLiteral("Matriz"));
    // Setting a parameter uses the same case-insensitive key match, so "database" replaces the
    // existing Database value instead of adding a second item.
    matriz.DefineParametro(QStringLiteral("database"), QStringLiteral("/novo/MATRIZ.FDB"));
    // An empty value removes the key, and a new key such as VendorLib is added. Either change
    // moves the state to Modificada.
    matriz.DefineParametro(QStringLiteral("Empresa"), QString());
    matriz.DefineParametro(QStringLiteral("VendorLib"), QStringLiteral("libfbclient.so.2"));
    EXPECT_EQ(matriz.Estado(), EstadoDefinicao::Modificada);
    EXPECT_EQ(matriz.Parametro(QStringLiteral("Database")), QStringLiteral("/novo/MATRIZ.FDB"));
    EXPECT_FALSE(matriz.Parametros().Contem(QStringLiteral("Empresa")));
    // Name is reserved because renames go through the manager's DefineNome, so setting it as a
    // parameter throws.
    EXPECT_THROW(matriz.DefineParametro(QStringLiteral("Name"), QStringLiteral("Outro")), EOrvErro);

    // Nothing reaches the file until the definition is applied.
    EXPECT_EQ(suporte::LeArquivo(FArquivo), kArquivo);
    // Aplica writes only this definition and returns its state to Carregada. A second manager on
    // the same file confirms that the written parameters match memory item for item.
    FGerenciador.Aplica(matriz);
    EXPECT_EQ(matriz.Estado(), EstadoDefinicao::Carregada);
    TGerenciadorDefinicoes relido;
    relido.SetArquivoConexoes(FArquivo);
    const TDefinicaoConexao& gravada = *relido.Procura(QStringLiteral("Matriz"));
    EXPECT_EQ(gravada.Parametros().Itens(), matriz.Parametros().Itens());
    // The other sections, the comment and the broken line are kept.
    const QByteArray conteudo = suporte::LeArquivo(FArquivo);
    EXPECT_TRUE(conteudo.contains("; empresa principal\r\n"));
    EXPECT_TRUE(conteudo.contains("linha quebrada sem igual\r\n"));
    EXPECT_TRUE(conteudo.contains("[Orvanta]\r\nVersão=1\r\n"));
    // Still three definitions; the version section is not counted.
    EXPECT_EQ(relido.Quantidade(), 3);
}

TEST_F(DefinicoesConexaoTest, NovaDefinicaoSoEntraNoArquivoQuandoPersistente) {
    // Adiciona creates an in-memory definition in state Adicionada.
    TDefinicaoConexao& nova = FGerenciador.Adiciona();
    EXPECT_EQ(nova.Estado(), EstadoDefinicao::Adicionada);
    // Names must be unique ignoring case ("filial" clashes with Filial) and must not be blank.
    // Both violations are refused with EOrvErro.
    EXPECT_THROW(FGerenciador.DefineNome(nova, QStringLiteral("filial")), EOrvErro);
    EXPECT_THROW(FGerenciador.DefineNome(nova, QStringLiteral("  ")), EOrvErro);
    FGerenciador.DefineNome(nova, QStringLiteral("Deposito"));
    nova.DefineParametro(QStringLiteral("Database"), QStringLiteral("/dados/DEP.FDB"));
    nova.DefineParametro(QStringLiteral("Empresa"), QStringLiteral("4"));

    // Applying a definition that is not persistent keeps it in memory, where it is found by
    // case-insensitive name, but writes nothing to the file.
    FGerenciador.Aplica(nova);
    EXPECT_EQ(suporte::LeArquivo(FArquivo), kArquivo);
    EXPECT_TRUE(FGerenciador.Existe(QStringLiteral("deposito")));

    // Once the definition is marked persistent, the next Aplica appends its section at the end of
    // the file, with the parameters in the order they were set.
    nova.MarcaPersistente();
    FGerenciador.Aplica(nova);
    EXPECT_TRUE(
        suporte::LeArquivo(FArquivo).endsWith("[Deposito]\r\nDatabase=/dados/DEP.FDB\r\nEmpresa=4\r\n"));
    // Only its owner may read it: it may hold passwords.
    const QFile::Permissions permissoes = QFile::permissions(FArquivo);
    EXPECT_TRUE(permissoes.testFlags(QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_FALSE(permissoes & (QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                               QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
}

TEST_F(DefinicoesConexaoTest, RenomeiaEExclui) {
    TDefinicaoConexao& filial = *FGerenciador.Procura(QStringLiteral("Filial"));
    // Applying a rename rewrites the section header. The reread file has no [Filial], and the
    // renamed section keeps its parameters.
    FGerenciador.DefineNome(filial, QStringLiteral("Filial Sul"));
    FGerenciador.Aplica(filial);
    TGerenciadorDefinicoes relido;
    relido.SetArquivoConexoes(FArquivo);
    EXPECT_EQ(relido.Procura(QStringLiteral("Filial")), nullptr);
    ASSERT_NE(relido.Procura(QStringLiteral("Filial Sul")), nullptr);
    EXPECT_EQ(relido.Procura(QStringLiteral("Filial Sul"))->Parametro(QStringLiteral("Server")),
              QStringLiteral("srv01"));

    // Deleted: skipped at once, out of the file and out of memory once applied.
    TDefinicaoConexao& teste = *FGerenciador.Procura(QStringLiteral("Teste"));
    // Exclui hides the definition from Procura at once but keeps it as an item in state Excluida,
    // so the count stays at 3 until Aplica drops it.
    FGerenciador.Exclui(teste);
    EXPECT_EQ(FGerenciador.Procura(QStringLiteral("Teste")), nullptr);
    EXPECT_EQ(FGerenciador.Quantidade(), 3);
    EXPECT_EQ(FGerenciador.Item(2).Estado(), EstadoDefinicao::Excluida);
    // Applying the deleted definition removes it from the list and removes its section from the
    // file.
    FGerenciador.Aplica(teste);
    EXPECT_EQ(Nomes(), (QStringList{"Matriz", "Filial Sul"}));
    EXPECT_FALSE(suporte::LeArquivo(FArquivo).contains("[Teste]"));
}

TEST_F(DefinicoesConexaoTest, SenhaVaiCodificadaNuncaEmClaro) {
    TDefinicaoConexao& filial = *FGerenciador.Procura(QStringLiteral("Filial"));
    // The plain password is set in memory. Aplica must store only the encoded xPassword form.
    filial.DefineParametro(QStringLiteral("Password"), QStringLiteral("abc"));
    FGerenciador.Aplica(filial);
    EXPECT_FALSE(suporte::LeArquivo(FArquivo).contains("Password=abc"));
    EXPECT_TRUE(suporte::LeArquivo(FArquivo).contains("xPassword=NjE2MjYz"));
    // In memory the plain password stays for the connections.
    EXPECT_EQ(filial.Parametro(QStringLiteral("Password")), QStringLiteral("abc"));

    // A long password keeps its encoded form on one line.
    filial.DefineParametro(QStringLiteral("Password"), QString(40, u'z'));
    // The 40-character password must come back from the reread file as one xPassword value of the
    // expected length. The section count stays at 3, so no part of the value became a separate
    // entry.
    FGerenciador.Aplica(filial);
    TGerenciadorDefinicoes relido;
    relido.SetArquivoConexoes(FArquivo);
    EXPECT_EQ(relido.Procura(QStringLiteral("Filial"))->Parametro(QStringLiteral("xPassword")).size(), 108);
    EXPECT_EQ(relido.Quantidade(), 3);

    // A character the encoded form cannot carry is refused, nothing written.
    const QByteArray antes = suporte::LeArquivo(FArquivo);
    // A character the encoding cannot carry makes Aplica throw before anything is written, so the
    // file bytes stay identical.
    filial.DefineParametro(QStringLiteral("Password"), QStringLiteral("senha€"));
    EXPECT_THROW(FGerenciador.Aplica(filial), EOrvErro);
    EXPECT_EQ(suporte::LeArquivo(FArquivo), antes);
}

TEST_F(DefinicoesConexaoTest, GravacaoQueFalhaNaoTruncaOArquivo) {
    TDefinicaoConexao& matriz = *FGerenciador.Procura(QStringLiteral("Matriz"));
    matriz.DefineParametro(QStringLiteral("Observacao"), QString(400, u'o'));
    // The file system refuses files larger than the old content: the write
    // of the new content fails half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft file-size limit is set to the old file's size. Ignoring SIGXFSZ makes the oversized
    // write fail with an error instead of ending the process.
    rlimit limite{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limite), 0);
    limite.rlim_cur = static_cast<rlim_t>(kArquivo.size());
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
    // Aplica reports EInOutError. The file keeps its exact old bytes, and no temporary or backup
    // file is left beside it in the sandbox root.
    EXPECT_THROW(FGerenciador.Aplica(matriz), EInOutError);
    EXPECT_EQ(suporte::LeArquivo(FArquivo), kArquivo);
    EXPECT_EQ(QDir(Sandbox::Raiz()).entryList(QDir::Files), QStringList{"FDConnectionDefs.ini"});
}

} // namespace
