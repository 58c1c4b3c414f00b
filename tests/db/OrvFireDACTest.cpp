/*
 * Tests the database configuration helpers. They locate the driver and connection files through
 * the registry, show read errors as modal dialogs, upgrade the connection file's version marker,
 * and convert a legacy dbExpress connection file only once. They also build the company connection
 * list and server strings from the definitions held by the shared FDManager. Registry values are
 * read and written through TOrvRegistry under the Config key, and every file lives in the per-test
 * sandbox. Dialogs are answered by handlers registered before the call that raises them, so a test
 * can capture the message text while that call blocks.
 */
#include "db/OrvFireDAC.h"

#include "db/DefinicoesConexao.h"
#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/ObservaModais.h"
#include "support/Sandbox.h"
#include "util/OrvRegistry.h"
#include "util/OrvUtils.h"

#include <QFile>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

using suporte::Sandbox;

namespace {

// Key that holds the Drivers and Connections values recording the two file paths.
const QString kChaveConfig = QStringLiteral("\\Software\\Orvanta\\Config");

// Returns different markers for a missing key and a missing value, so a test can tell which one is
// absent.
QString LeRegistro(const QString& chave, const QString& valor) {
    TOrvRegistry registro;
    return registro.OpenKeyReadOnly(chave) ? registro.ReadString(valor, QStringLiteral("<ausente>"))
                                           : QStringLiteral("<sem chave>");
}

// Opens the key with creation allowed. The ASSERT stops the test if the key cannot be opened.
void GravaRegistro(const QString& chave, const QString& valor, const QString& dado) {
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKey(chave, true));
    registro.WriteString(valor, dado);
}

// The text of the error box that a call shows, answered with OK.
QString Mensagem(const std::function<void()>& chamada) {
    // The text lives in a shared string captured by value, so the handler can fill it whenever the
    // dialog appears. If no dialog appears, the result stays empty and the comparison fails.
    auto mensagem = std::make_shared<QString>();
    suporte::RespondeModal([mensagem](QWidget* dialogo) {
        // The message is read from the child label named Message before OK is pressed. A dialog
        // without that label yields a marker text instead.
        const auto* texto = dialogo->findChild<QLabel*>(QStringLiteral("Message"));
        *mensagem = texto ? texto->text() : QStringLiteral("<sem texto>");
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });
    chamada();
    return *mensagem;
}

// The dialog shows each "\r\n" as one line break.
QString MensagemDeLeitura(const QString& nome, const QString& erro) {
    // %1 names the kind of settings file and %2 the specific error.
    return QStringLiteral("Erro ao ler configurações de %1 de acesso a banco de dados.\r\n\r\n%2\r\n\r\n"
                          "Verifique se o mesmo está acessível e com privilégios de gravação.")
        .arg(nome, erro)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TEST(OrvFireDAC, PrimeiroInicioSemRegistroEscolheAPastaDeDadosDoUsuario) {
    suporte::ObservaModais modais;
    // With no registry values, both paths default to GetPastaSistema(9) plus the standard file
    // names. Both are written back to the registry, and no dialog is shown.
    const QString drivers = ArquivoDrivers();
    const QString conexoes = ArquivoConexoes();
    EXPECT_EQ(drivers, GetPastaSistema(9) + QStringLiteral("FDDrivers.ini"));
    EXPECT_EQ(conexoes, GetPastaSistema(9) + QStringLiteral("FDConnectionDefs.ini"));
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Drivers")), drivers);
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Connections")), conexoes);
    EXPECT_TRUE(modais.Titulos().isEmpty());

    // The next start finds the driver file missing and creates it.
    EXPECT_EQ(ArquivoDrivers(), drivers);
    // The created driver file holds only its section header and the UTF8 encoding line.
    EXPECT_EQ(suporte::LeArquivo(drivers), QByteArray("[FDDrivers.ini]\r\nEncoding=UTF8\r\n"));
    EXPECT_TRUE(modais.Titulos().isEmpty());
}

TEST(OrvFireDAC, ArquivoDeConexoesRegistradoQueNaoExiste) {
    const QString caminho = Sandbox::Raiz() + QStringLiteral("/sumiu/FDConnectionDefs.ini");
    // The registry points at a file inside a folder that does not exist.
    GravaRegistro(kChaveConfig, QStringLiteral("Connections"), caminho);
    QString resultado;
    // The not-found error appears in the read-error dialog, yet the registered path is still
    // returned.
    EXPECT_EQ(Mensagem([&] { resultado = ArquivoConexoes(); }),
              MensagemDeLeitura(QStringLiteral("conexões"),
                                QStringLiteral("Arquivo %1 não encontrado.").arg(caminho)));
    EXPECT_EQ(resultado, caminho);
}

TEST(OrvFireDAC, MarcaDeVersaoDoArquivo) {
    const QString caminho = Sandbox::Raiz() + QStringLiteral("/FDConnectionDefs.ini");
    GravaRegistro(kChaveConfig, QStringLiteral("Connections"), caminho);

    // A file at version 0 is upgraded in place to version 1 without a dialog, and the rest of its
    // content is kept byte for byte.
    suporte::GravaArquivo(caminho, "[Orvanta]\r\nVersão=0\r\n[Matriz]\r\nEmpresa=1\r\n");
    {
        suporte::ObservaModais modais;
        EXPECT_EQ(ArquivoConexoes(), caminho);
        EXPECT_TRUE(modais.Titulos().isEmpty());
    }
    EXPECT_EQ(suporte::LeArquivo(caminho), QByteArray("[Orvanta]\r\nVersão=1\r\n[Matriz]\r\nEmpresa=1\r\n"));

    // A version above the supported one is refused with a dialog naming both numbers. The path is
    // still returned and the file is left unchanged.
    suporte::GravaArquivo(caminho, "[Orvanta]\r\nVersão=2\r\n");
    QString resultado;
    EXPECT_EQ(Mensagem([&] { resultado = ArquivoConexoes(); }),
              MensagemDeLeitura(
                  QStringLiteral("conexões"),
                  QStringLiteral("Versão do arquivo %1 superior a suportada (encontrada 2, suportada 1)")
                      .arg(caminho)));
    EXPECT_EQ(resultado, caminho);
    EXPECT_EQ(suporte::LeArquivo(caminho), QByteArray("[Orvanta]\r\nVersão=2\r\n"));
}

TEST(OrvFireDAC, ConverteODbExpressUmaVezSo) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("dbexpress"));
    const QString legado = pasta + QStringLiteral("/dbxconnections.ini");
    // A local file whose name holds a ":" is still a local file.
    const QString local = pasta + QStringLiteral("/LO:CAL.FDB");
    suporte::GravaArquivo(local, "");
    // The legacy sections cover a host-prefixed path, a localhost prefix, a drive letter and an
    // existing local file. They also cover a zero Empresa, a non-numeric Empresa, a non-Firebird
    // driver, and the Versão and IBConnection sections.
    suporte::GravaArquivo(
        legado,
        QStringLiteral("[Versão]\r\nVersão=2\r\n"
                       "[IBConnection]\r\nDriverName=Firebird\r\nEmpresa=9\r\n"
                       "[Matriz]\r\nDriverName=Firebird\r\nDatabase=srv01:D:\\Dados\\EMP.FDB\r\n"
                       "USER_NAME=SYSDBA\r\nPASSWORD=masterkey\r\nEmpresa=1\r\n"
                       "[Local]\r\nDriverName=Firebird\r\nDatabase=localhost:C:\\Dados\\EMP.FDB\r\n"
                       "Empresa=02\r\n"
                       "[Unidade]\r\nDriverName=Firebird\r\nDatabase=C:\\Dados\\UN.FDB\r\nEmpresa=3\r\n"
                       "[Arquivo]\r\nDriverName=Firebird\r\nDatabase=%1\r\nEmpresa=4\r\n"
                       "[Zero]\r\nDriverName=Firebird\r\nDatabase=srv02:/x.fdb\r\nEmpresa=0\r\n"
                       "[Texto]\r\nDriverName=Firebird\r\nDatabase=srv02:/y.fdb\r\nEmpresa=abc\r\n"
                       "[Interbase]\r\nDriverName=Interbase\r\nDatabase=srv03:/z.gdb\r\nEmpresa=5\r\n")
            .arg(local)
            .toUtf8());
    // The legacy file is found through this dbExpress registry value.
    GravaRegistro(QStringLiteral("\\Software\\Embarcadero\\BDS\\12.0\\dbExpress"),
                  QStringLiteral("Connection Registry File"), legado);

    // The converted file is created beside the legacy one and is registered as the connections
    // file.
    const QString conexoes = ArquivoConexoes();
    const QString esperado = pasta + QStringLiteral("/FDConnectionDefs.ini");
    EXPECT_EQ(conexoes, esperado);
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Connections")), esperado);
    // Only Matriz, Local, Unidade and Arquivo come out; Versão, IBConnection, Zero, Texto and
    // Interbase do not. "srv01:D:\Dados\EMP.FDB" becomes Server=srv01 and
    // Database=D:\Dados\EMP.FDB, plus Protocol=TCPIP. The localhost prefix, the drive letter and
    // the existing local file keep the whole path. USER_NAME becomes User_Name, the password is
    // written only as xPassword through CodificaSenha, and Empresa=02 stays as text.
    EXPECT_EQ(
        suporte::LeArquivo(esperado),
        QStringLiteral("[Matriz]\r\nDriverID=FB\r\nDatabase=D:\\Dados\\EMP.FDB\r\nServer=srv01\r\n"
                       "Protocol=TCPIP\r\nUser_Name=SYSDBA\r\nEmpresa=1\r\nxPassword=%1\r\n"
                       "[Local]\r\nDriverID=FB\r\nDatabase=localhost:C:\\Dados\\EMP.FDB\r\nEmpresa=02\r\n"
                       "[Unidade]\r\nDriverID=FB\r\nDatabase=C:\\Dados\\UN.FDB\r\nEmpresa=3\r\n"
                       "[Arquivo]\r\nDriverID=FB\r\nDatabase=%2\r\nEmpresa=4\r\n")
            .arg(CodificaSenha(QStringLiteral("masterkey")), local)
            .toUtf8());
    // After conversion, FireDAC=1 is added to the legacy file's Versão section; the second run
    // below then converts nothing.
    EXPECT_TRUE(suporte::LeArquivo(legado).contains("[Versão]\r\nVersão=2\r\nFireDAC=1\r\n"));

    // A second run converts nothing and touches neither file.
    const QByteArray convertido = suporte::LeArquivo(esperado);
    // MigraDefinicoesLegadas returns an empty string when nothing is converted.
    EXPECT_EQ(MigraDefinicoesLegadas(kArquivoConexoes, QStringLiteral("FDConnectionDefs.ini")), QString());
    EXPECT_EQ(suporte::LeArquivo(esperado), convertido);
}

TEST(OrvFireDAC, ListaDeArquivoQueNaoSeLe) {
    // A directory carrying the connection file's name makes that file unreadable.
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("FDConnectionDefs.ini"));
    FDManager().SetArquivoConexoes(pasta);
    TOrvConnectionsList lista;
    // The list loader shows its own access-error dialog, which names the path, and leaves the list
    // empty.
    const QString mensagem = Mensagem([&] { CarregaListaConexoes(lista); });
    EXPECT_TRUE(mensagem.startsWith(
        QStringLiteral("Erro ao acessar arquivo de configuração de conexões ao banco de dados.\n\n")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(pasta));
    EXPECT_EQ(lista.Count(), 0);
}

class ListaConexoesTest : public testing::Test {
protected:
    void SetUp() override {
        FArquivo = Sandbox::Raiz() + QStringLiteral("/FDConnectionDefs.ini");
        // The sections include a padded Empresa and a lowercase name. Sem, Zero and Letras have a
        // missing, zero or non-numeric Empresa and are left out of every list below.
        suporte::GravaArquivo(FArquivo,
                              "[Beta]\r\nEmpresa=3\r\nDatabase=/dados/BETA.FDB\r\nxPassword=NjE2MjYz\r\n"
                              "[Zeta]\r\nEmpresa=1\r\nServer=srv01/3051\r\nDatabase=D:\\Dados\\ZETA.FDB\r\n"
                              "[Alfa]\r\nEmpresa= 3 \r\nDatabase=/dados/ALFA.FDB\r\n"
                              "[aux]\r\nEmpresa=3\r\n"
                              "[Sem]\r\nDatabase=/dados/SEM.FDB\r\n"
                              "[Zero]\r\nEmpresa=0\r\n"
                              "[Letras]\r\nEmpresa=um\r\n"
                              "[Velha]\r\nEmpresa=2\r\nxPassword=NjE2MjYz\r\n");
        // DefineArquivoConexoes records the path in the registry and also points the shared
        // manager at the file.
        DefineArquivoConexoes(FArquivo);
    }

    // Renders each entry as "Numero Empresa", where Empresa holds the definition name.
    static QStringList Lista() {
        TOrvConnectionsList lista;
        CarregaListaConexoes(lista);
        QStringList itens;
        for (int i = 0; i < lista.Count(); ++i) {
            itens << QStringLiteral("%1 %2").arg(lista.GetItem(i)->Numero).arg(lista.GetItem(i)->Empresa);
        }
        return itens;
    }

    QString FArquivo;
};

TEST_F(ListaConexoesTest, EmpresasPorNumeroDepoisPorNome) {
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Connections")), FArquivo);
    // Velha (company 2) is deleted in memory only, and its Excluida state is enough to drop it
    // from the list. Zeta sorts first by number. Among the three entries numbered 3, " 3 " counts
    // as 3, and the names then order Alfa, Beta, aux.
    FDManager().Exclui(*FDManager().Procura(QStringLiteral("Velha")));
    // Upper case comes before lower case: character codes, not the alphabet.
    EXPECT_EQ(Lista(), (QStringList{"1 Zeta", "3 Alfa", "3 Beta", "3 aux"}));
}

TEST_F(ListaConexoesTest, ListaDonaDasEntradas) {
    TOrvConnectionsList lista;
    CarregaListaConexoes(lista);
    // The list owns its entries through unique_ptr. Replacing item 0 with a default connection
    // gives number 0 and an empty name, and the count stays at five (Zeta, Velha, Alfa, Beta,
    // aux).
    lista.SetItem(0, std::make_unique<TOrvDBConnection>());
    EXPECT_EQ(lista.GetItem(0)->Numero, 0);
    EXPECT_EQ(lista.GetItem(0)->Empresa, QString());
    EXPECT_EQ(lista.Count(), 5);
    // Loading again starts from an empty list.
    CarregaListaConexoes(lista);
    // Reloading clears the list first, so the count stays at five and item 0 is Zeta again.
    EXPECT_EQ(lista.Count(), 5);
    EXPECT_EQ(lista.GetItem(0)->Empresa, QStringLiteral("Zeta"));
}

TEST_F(ListaConexoesTest, ParametrosServidorESenhas) {
    // Definition names and parameter keys are matched ignoring case. An absent parameter is an
    // empty string.
    EXPECT_EQ(ParametroConexao(QStringLiteral("beta"), QStringLiteral("DATABASE")),
              QStringLiteral("/dados/BETA.FDB"));
    EXPECT_EQ(ParametroConexao(QStringLiteral("Beta"), QStringLiteral("Server")), QString());
    // Without a Server, ServidorBanco is the Database alone. With one, it is the Server and the
    // Database joined by a colon.
    EXPECT_EQ(ServidorBanco(QStringLiteral("Beta")), QStringLiteral("/dados/BETA.FDB"));
    EXPECT_EQ(ServidorBanco(QStringLiteral("Zeta")), QStringLiteral("srv01/3051:D:\\Dados\\ZETA.FDB"));
    for (const auto& chamada : std::initializer_list<std::function<void()>>{
             [] { ParametroConexao(QStringLiteral("Gama"), QStringLiteral("Database")); },
             [] { ServidorBanco(QStringLiteral("Gama")); }}) {
        try {
            chamada();
            ADD_FAILURE() << "sem erro";
        } catch (const EOrvErro& erro) {
            // Both lookups of an unknown definition throw EOrvErro with the same message, which
            // names it.
            EXPECT_EQ(erro.Mensagem(),
                      QStringLiteral("Definições de conexão ao banco de dados Gama inacessível."));
        }
    }

    // The connection object's own parameters win over its definition's.
    TConexaoBanco conexao;
    // A connection that names a definition takes Database and Server from it, unless its own
    // Params define them.
    conexao.SetConnectionDefName(QStringLiteral("Zeta"));
    EXPECT_EQ(ServidorBanco(conexao), QStringLiteral("srv01/3051:D:\\Dados\\ZETA.FDB"));
    conexao.Params().Define(QStringLiteral("Server"), QStringLiteral("srv09"));
    EXPECT_EQ(ServidorBanco(conexao), QStringLiteral("srv09:D:\\Dados\\ZETA.FDB"));
    // With no definition name, only the connection's own Params are used.
    TConexaoBanco avulsa;
    avulsa.Params().Define(QStringLiteral("Database"), QStringLiteral("/dados/X.FDB"));
    EXPECT_EQ(ServidorBanco(avulsa), QStringLiteral("/dados/X.FDB"));

    FDManager().Exclui(*FDManager().Procura(QStringLiteral("Velha")));
    // RestauraSenhas fills Password in memory from each definition's xPassword: Beta gets abc and
    // Alfa, which has none, stays empty. Item(7) is the deleted Velha, and its Password stays
    // empty even though it has an xPassword.
    RestauraSenhas();
    EXPECT_EQ(ParametroConexao(QStringLiteral("Beta"), QStringLiteral("Password")), QStringLiteral("abc"));
    EXPECT_EQ(ParametroConexao(QStringLiteral("Alfa"), QStringLiteral("Password")), QString());
    EXPECT_EQ(FDManager().Item(7).Parametro(QStringLiteral("Password")), QString());
    // Only memory changed.
    EXPECT_FALSE(suporte::LeArquivo(FArquivo).contains("Password=abc"));

    // Only one database type is offered, written as name=driver.
    EXPECT_EQ(TiposBanco(), QStringList{"Firebird=FB"});
}

TEST_F(ListaConexoesTest, DefinirOutroArquivoReleAsDefinicoes) {
    const QString outro = Sandbox::Raiz() + QStringLiteral("/outro.ini");
    suporte::GravaArquivo(outro, "[Nova]\r\nEmpresa=7\r\n");
    DefineArquivoConexoes(outro);
    // Switching files updates the registry and rereads the definitions, so the list shows only the
    // new file's definition.
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Connections")), outro);
    EXPECT_EQ(Lista(), QStringList{"7 Nova"});

    // Setting the driver file records it in the registry and leaves the drivers loaded.
    DefineArquivoDrivers(Sandbox::Raiz() + QStringLiteral("/drivers.ini"));
    EXPECT_EQ(LeRegistro(kChaveConfig, QStringLiteral("Drivers")),
              Sandbox::Raiz() + QStringLiteral("/drivers.ini"));
    EXPECT_TRUE(FDManager().DriversCarregados());
}

} // namespace
