/*
 * Tests TConexaoBanco and TConsultaBanco against a Firebird company database made fresh for each
 * test and reached through a connection definition named Matriz held by FDManager. Connections
 * open by definition name or by parameters set directly, and a statement on a closed connection
 * opens it. Queries take named parameters, read fields by column name and convert values to
 * integers, strings and day-count dates. Failing opens and conversions raise EOrvErro, whose
 * messages are checked. Dropped connections, a TCP server, a wrong password and a stopped server
 * cover reconnection and remote access.
 */
#include "db/ConexaoBanco.h"

#include "db/DefinicoesConexao.h"
#include "db/SenhaConexao.h"
#include "platform/OrvExcecoes.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/ServidorFirebird.h"

#include <QFile>
#include <gtest/gtest.h>

using suporte::Sandbox;

namespace {

// The message of the error that a call raises, or empty when it raises none.
template <class F> QString Erro(F&& chamada) {
    // Only EOrvErro is caught; any other exception passes through and fails the test.
    try {
        chamada();
    } catch (const EOrvErro& erro) {
        return erro.Mensagem();
    }
    return {};
}

// A company database with two logged-in users, and a definition naming it.
class ConexaoBancoTest : public testing::Test {
protected:
    void SetUp() override {
        FBanco = Sandbox::NovaPasta(QStringLiteral("bancos")) + QStringLiteral("/EMPRESA.FDB");
        suporte::CriaBancoEmpresa(FBanco);
        // Each test gets its own database file with two ACESSOS rows, for programs 7 and 12, the
        // second with a null EMPRESA. It also gets two VERSOES rows, for systems 1 and 7, both
        // with status 5.
        suporte::ExecutaNoBanco(
            FBanco, {QStringLiteral("INSERT INTO ACESSOS VALUES ('João', 'caixa-01', 7, 'Matriz', "
                                    "'2024-03-05 14:07:09')"),
                     QStringLiteral(
                         "INSERT INTO ACESSOS VALUES ('ana', '10.0.0.2', 12, NULL, '1899-12-29 06:00:00')"),
                     QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10.0.4', 5)"),
                     QStringLiteral("INSERT INTO VERSOES VALUES (7, 122, '1.22', 5)")});
        FDManager().SetArquivoConexoes(Sandbox::Raiz() + QStringLiteral("/FDConnectionDefs.ini"));
        // The definition is named Matriz, uses the FB driver and SYSDBA, and points at this test's
        // database file; the tests look it up by name through the manager.
        TDefinicaoConexao& definicao = FDManager().Adiciona();
        FDManager().DefineNome(definicao, QStringLiteral("Matriz"));
        definicao.DefineParametro(QStringLiteral("DriverID"), QStringLiteral("FB"));
        definicao.DefineParametro(QStringLiteral("Database"), FBanco);
        definicao.DefineParametro(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    }

    QString FBanco;
};

TEST_F(ConexaoBancoTest, AbrePeloNomeDaDefinicaoELinhasPorNomeDeColuna) {
    TConexaoBanco conexao;
    // Definition names match without regard to case: matriz finds Matriz.
    conexao.SetConnectionDefName(QStringLiteral("matriz"));
    conexao.Open();
    ASSERT_TRUE(conexao.Connected());

    TConsultaBanco consulta(conexao);
    consulta.SetSQL({QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")});
    consulta.Open();
    // The monitoring table counts at least this attachment, which shows the connection is really
    // open.
    EXPECT_GE(consulta.FieldByName(QStringLiteral("COUNT")).AsInteger(), 1);

    consulta.SetSQL({QStringLiteral("SELECT * FROM ACESSOS ORDER BY PROGRAMA")});
    consulta.Open();
    ASSERT_FALSE(consulta.Eof());
    // Column names also match without regard to case, and ordering by PROGRAMA puts the program 7
    // row first.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("usuario")).AsString(), QStringLiteral("João"));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("MAQUINA")).AsString(), QStringLiteral("caixa-01"));
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("PROGRAMA")).AsInteger(), 7);
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("PROGRAMA")).AsString(), QStringLiteral("7"));
    // CHAR columns come without the blanks that pad them.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("EMPRESA")).AsString(), QStringLiteral("Matriz"));
    // 2024-03-05 is day 45356; 14:07:09 is 50829 seconds into it.
    EXPECT_DOUBLE_EQ(consulta.FieldByName(QStringLiteral("DATA")).AsDateTime(), 45356 + 50829.0 / 86400);

    consulta.Next();
    ASSERT_FALSE(consulta.Eof());
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("USUARIO")).AsString(), QStringLiteral("ana"));
    EXPECT_TRUE(consulta.FieldByName(QStringLiteral("EMPRESA")).IsNull());
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("EMPRESA")).AsString(), QString());
    // The day before the origin counts down, the time of day still up.
    EXPECT_DOUBLE_EQ(consulta.FieldByName(QStringLiteral("DATA")).AsDateTime(), -1.25);

    consulta.Next();
    EXPECT_TRUE(consulta.Eof());
    // Past the last row FieldByName raises instead of returning a value.
    EXPECT_NE(Erro([&] { consulta.FieldByName(QStringLiteral("USUARIO")); }), QString());
}

TEST_F(ConexaoBancoTest, CamposQueNaoExistemOuNaoSeConvertem) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(QStringLiteral("Matriz"));
    TConsultaBanco consulta(conexao);
    consulta.SetSQL({QStringLiteral("SELECT * FROM ACESSOS ORDER BY PROGRAMA")});
    consulta.Open();
    // Each failure raises an EOrvErro naming the column: a column that is not in the result, and a
    // text column read as an integer or as a date.
    EXPECT_EQ(Erro([&] { consulta.FieldByName(QStringLiteral("SENHA")); }),
              QStringLiteral("Campo SENHA não encontrado."));
    EXPECT_EQ(Erro([&] { consulta.FieldByName(QStringLiteral("USUARIO")).AsInteger(); }),
              QStringLiteral("O campo USUARIO não pode ser lido como número inteiro."));
    EXPECT_EQ(Erro([&] { consulta.FieldByName(QStringLiteral("USUARIO")).AsDateTime(); }),
              QStringLiteral("O campo USUARIO não pode ser lido como data e hora."));
}

TEST_F(ConexaoBancoTest, ComandosComParametrosInteiros) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(QStringLiteral("Matriz"));
    TConsultaBanco consulta(conexao);

    consulta.SetSQL({QStringLiteral("SELECT * FROM VERSOES"), QStringLiteral("WHERE SISTEMA=:S")});
    // Parameters bind by the name after the colon; system 7 selects the row with version 122.
    consulta.SetParametro(QStringLiteral("S"), 7);
    consulta.Open();
    ASSERT_FALSE(consulta.Eof());
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("VERSAO")).AsInteger(), 122);
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("SISVER")).AsString(), QStringLiteral("1.22"));

    consulta.SetSQL({QStringLiteral("UPDATE VERSOES SET STATUS=:R"), QStringLiteral("WHERE SISTEMA=:S")});
    // Parameter names match without regard to case: r fills :R.
    consulta.SetParametro(QStringLiteral("r"), 0);
    consulta.SetParametro(QStringLiteral("S"), 1);
    consulta.ExecSQL();
    // One row has system 1 and none has -1, so the second run affects no rows while R stays bound
    // from before.
    EXPECT_EQ(consulta.RowsAffected(), 1);
    consulta.SetParametro(QStringLiteral("S"), -1);
    consulta.ExecSQL();
    EXPECT_EQ(consulta.RowsAffected(), 0);

    // The change was committed: another connection sees it.
    TConexaoBanco outra;
    outra.SetConnectionDefName(QStringLiteral("Matriz"));
    TConsultaBanco leitura(outra);
    leitura.SetSQL({QStringLiteral("SELECT SISTEMA, STATUS FROM VERSOES ORDER BY SISTEMA")});
    leitura.Open();
    // Ordered by system, the first row is system 1, set to 0 above, and the second is system 7,
    // still at its original 5.
    EXPECT_EQ(leitura.FieldByName(QStringLiteral("STATUS")).AsInteger(), 0);
    leitura.Next();
    EXPECT_EQ(leitura.FieldByName(QStringLiteral("STATUS")).AsInteger(), 5);

    // ":S" inside a literal, a quoted name or a comment is text, not a parameter.
    consulta.SetSQL({QStringLiteral("SELECT ':S' AS \"A:S\" FROM RDB$DATABASE -- :X"),
                     QStringLiteral("WHERE 1 = :UM /* :Y */")});
    consulta.SetParametro(QStringLiteral("UM"), 1);
    consulta.Open();
    ASSERT_FALSE(consulta.Eof());
    // Only :UM is a parameter, so the others need no value and the column named A:S returns the
    // literal text.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("A:S")).AsString(), QStringLiteral(":S"));

    consulta.SetSQL({QStringLiteral("SELECT * FROM VERSOES WHERE SISTEMA=:S")});
    // New SQL drops the values given before, so S, set to -1 earlier, has to be given again.
    EXPECT_EQ(Erro([&] { consulta.Open(); }), QStringLiteral("O parâmetro S não recebeu valor."));
}

TEST_F(ConexaoBancoTest, ComandoEmConexaoFechadaAbreAConexao) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(QStringLiteral("Matriz"));
    TConsultaBanco consulta(conexao);
    consulta.SetSQL({QStringLiteral("UPDATE VERSOES SET STATUS=0")});
    ASSERT_FALSE(conexao.Connected());
    // ExecSQL opens the closed connection first; both VERSOES rows are updated.
    consulta.ExecSQL();
    EXPECT_TRUE(conexao.Connected());
    EXPECT_EQ(consulta.RowsAffected(), 2);

    conexao.Close();
    EXPECT_FALSE(conexao.Connected());
    consulta.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM VERSOES")});
    // Open likewise reopens a connection closed by hand.
    consulta.Open();
    EXPECT_TRUE(conexao.Connected());
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("N")).AsInteger(), 2);
    // Closing the connection closes the query on it.
    conexao.Close();
    EXPECT_FALSE(consulta.Active());
}

TEST_F(ConexaoBancoTest, BancosQueNaoAbrem) {
    const QString naoBanco = Sandbox::Raiz() + QStringLiteral("/texto.fdb");
    QFile arquivo(naoBanco);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // 8192 bytes of text: the file exists but holds no database.
    arquivo.write(QByteArray(8192, 'x'));
    arquivo.close();

    struct Caso {
        QString banco;
        QString trecho;
    };
    const Caso casos[] = {
        {naoBanco, QStringLiteral("not a valid database")},
        {Sandbox::Raiz() + QStringLiteral("/nao-existe.fdb"), QStringLiteral("No such file")},
    };
    for (const Caso& caso : casos) {
        TConexaoBanco conexao;
        // No definition name here; the Database parameter is set straight on the connection.
        conexao.Params().Define(QStringLiteral("Database"), caso.banco);
        const QString erro = Erro([&] { conexao.Open(); });
        // The message starts with the database path and a line break, then carries the server's
        // own reason.
        EXPECT_TRUE(erro.startsWith(
            QStringLiteral("Não foi possível conectar ao banco de dados %1.\n").arg(caso.banco)))
            << erro.toStdString();
        EXPECT_TRUE(erro.contains(caso.trecho)) << erro.toStdString();
        EXPECT_FALSE(conexao.Connected());
    }
    // The file that is not a database is left as it was.
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(arquivo.readAll(), QByteArray(8192, 'x'));

    TConexaoBanco semDefinicao;
    semDefinicao.SetConnectionDefName(QStringLiteral("Filial"));
    // A name that no definition carries gets its own message, which names it.
    EXPECT_EQ(Erro([&] { semDefinicao.Open(); }),
              QStringLiteral("Definição de conexão Filial não encontrada."));
}

// Ends every attachment to the database but the caller's own, as an
// administrator does when a workstation has to be thrown out.
void DerrubaOutrasConexoes(const QString& banco) {
    // Firebird ends an attachment when its MON$ATTACHMENTS row is deleted; system attachments and
    // the caller's own are kept.
    suporte::ExecutaNoBanco(
        banco, {QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE "
                               "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SYSTEM_FLAG = 0")});
}

TEST_F(ConexaoBancoTest, ReconexaoAutomaticaLocalOuHerdada) {
    TConexaoBanco conexao;
    conexao.SetConnectionDefName(QStringLiteral("Matriz"));
    TConsultaBanco consulta(conexao);
    consulta.SetSQL({QStringLiteral("SELECT COUNT(*) AS N FROM VERSOES")});

    // Inherited from the manager: off.
    EXPECT_FALSE(conexao.AutoReconnectLocal());
    consulta.Open();
    DerrubaOutrasConexoes(FBanco);
    // Without reconnection, the statement on the dropped attachment fails with the execution
    // error.
    EXPECT_TRUE(Erro([&] { consulta.Open(); }).startsWith(QStringLiteral("Erro ao executar comando")));
    // The lost connection counts as closed; the next statement opens it again.
    EXPECT_FALSE(conexao.Connected());
    // Running Open again connects anew and succeeds.
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("N")).AsInteger(), 2);

    // Set here: the statement reconnects and runs again.
    conexao.SetAutoReconnect(true);
    EXPECT_TRUE(conexao.AutoReconnectLocal());
    DerrubaOutrasConexoes(FBanco);
    // With reconnection on, the same loss is absorbed and Open returns the count without an error.
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("N")).AsInteger(), 2);

    // Back to the inherited setting, which is now on.
    conexao.RestauraAutoReconnect();
    // RestauraAutoReconnect drops the local setting, so the value comes from the manager again:
    // off until the manager itself is switched on.
    EXPECT_FALSE(conexao.AutoReconnect());
    FDManager().SetAutoReconnect(true);
    EXPECT_TRUE(conexao.AutoReconnect());
    DerrubaOutrasConexoes(FBanco);
    consulta.SetSQL({QStringLiteral("UPDATE VERSOES SET STATUS=3")});
    // The inherited setting also covers ExecSQL after the attachment is dropped.
    consulta.ExecSQL();
    EXPECT_EQ(consulta.RowsAffected(), 2);
}

// The same database through a server of the test's own over TCP.
TEST_F(ConexaoBancoTest, ServidorPorTcp) {
    suporte::ServidorFirebird servidor;
    const QString banco = servidor.PastaDados() + QStringLiteral("/EMPRESA.FDB");
    // A copy of the test's database goes into the server's data folder; the original stays with
    // the local definition.
    ASSERT_TRUE(QFile::copy(FBanco, banco));

    TDefinicaoConexao& definicao = FDManager().Adiciona();
    FDManager().DefineNome(definicao, QStringLiteral("Remota"));
    // Server and TCPIP send the connection over the network, and the password is stored encoded in
    // xPassword.
    definicao.DefineParametro(QStringLiteral("Server"), servidor.Servidor());
    definicao.DefineParametro(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    definicao.DefineParametro(QStringLiteral("Database"), banco);
    definicao.DefineParametro(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    definicao.DefineParametro(QStringLiteral("xPassword"), CodificaSenha(suporte::ServidorFirebird::Senha()));

    TConexaoBanco conexao;
    conexao.SetConnectionDefName(QStringLiteral("Remota"));
    TConsultaBanco consulta(conexao);
    consulta.SetSQL({QStringLiteral("SELECT MON$REMOTE_PROTOCOL AS PROTOCOLO FROM MON$ATTACHMENTS"),
                     QStringLiteral("WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")});
    consulta.Open();
    // The attachment's own row reports TCPv4, confirming the network path.
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("PROTOCOLO")).AsString(), QStringLiteral("TCPv4"));
    consulta.SetSQL({QStringLiteral("SELECT * FROM VERSOES WHERE SISTEMA=:S")});
    consulta.SetParametro(QStringLiteral("S"), 1);
    consulta.Open();
    EXPECT_EQ(consulta.FieldByName(QStringLiteral("VERSAO")).AsInteger(), 310);
    conexao.Close();

    // A wrong password is refused by the server.
    definicao.DefineParametro(QStringLiteral("xPassword"), CodificaSenha(QStringLiteral("errada")));
    // The definition is changed after Close, and the next Open uses the new password, so the
    // definition is read each time the connection opens.
    QString erro = Erro([&] { conexao.Open(); });
    EXPECT_TRUE(erro.contains(QStringLiteral("user name and password are not defined")))
        << erro.toStdString();

    // A server that is down: nobody answers on its port.
    definicao.DefineParametro(QStringLiteral("xPassword"), CodificaSenha(suporte::ServidorFirebird::Senha()));
    servidor.Encerra();
    erro = Erro([&] { conexao.Open(); });
    // For a remote database the message names it as server:path.
    EXPECT_TRUE(erro.startsWith(
        QStringLiteral("Não foi possível conectar ao banco de dados %1:%2.").arg(servidor.Servidor(), banco)))
        << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("Unable to complete network request"))) << erro.toStdString();
    EXPECT_FALSE(conexao.Connected());
}

} // namespace
