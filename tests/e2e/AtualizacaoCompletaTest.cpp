// The whole update against the real renovex-servidor alone.
#include "e2e/AtualizacaoCompleta.h"

using suporte::AtualizacaoCompleta;
using suporte::Sandbox;

// The company database on a Firebird server, reached under a connection
// name with a blank: each conversion program gets it as one argument.
TEST_F(AtualizacaoCompleta, AutomaticRunAgainstAFirebirdServer) {
    suporte::ServidorFirebird servidor;
    const QString modelo = Sandbox::NovaPasta(QStringLiteral("modelo")) + QStringLiteral("/EMPRESA.FDB");
    suporte::CriaBancoEmpresa(modelo);
    suporte::ExecutaNoBanco(modelo, Versoes());
    const QString remoto = servidor.PastaDados() + QStringLiteral("/EMPRESA.FDB");
    ASSERT_TRUE(QFile::copy(modelo, remoto));
    const QString conexao = QStringLiteral("Matriz Remota");
    servidor.DefineConexao(conexao, remoto, 1);
    UsaConexao(conexao);

    Atualiza();

    ConfereInstalacao(conexao);
    ConfereDeltas(site->Encerra().log);
    // The server lets the file go before the test reads it embedded.
    servidor.Encerra();
    ConfereBanco(remoto);
}

// The embedded default: the wizard's own connection must let the conversion
// programs open the same database file while it waits for them.
TEST_F(AtualizacaoCompleta, AutomaticRunOnTheEmbeddedDefault) {
    suporte::ExecutaNoBanco(banco, Versoes());
    UsaConexao(QStringLiteral("Matriz"));

    Atualiza();

    ConfereInstalacao(QStringLiteral("Matriz"));
    ConfereDeltas(site->Encerra().log);
    ConfereBanco(banco);
}
