#include "support/db/BancoEmpresa.h"

#include "db/ConexaoBanco.h"
#include "db/DefinicoesConexao.h"
#include "db/Firebird.h"
#include "db/OrvFireDAC.h"
#include "support/Sandbox.h"

#include <ibase.h>
#include <stdexcept>

namespace suporte {

void CriaBanco(const QString& caminho) {
    try {
        fb::Status status;
        auto dpb = fb::ParametrosAnexo(status, QStringLiteral("SYSDBA"), QString());
        dpb->insertString(status.Ptr(), isc_dpb_set_db_charset, "WIN1252");
        fb::Ref<Firebird::IProvider> provedor(fb::Mestre()->getDispatcher());
        fb::Ref<Firebird::IAttachment> anexo(
            provedor->createDatabase(status.Ptr(), caminho.toUtf8().constData(),
                                     dpb->getBufferLength(status.Ptr()), dpb->getBuffer(status.Ptr())));
    } catch (const Firebird::FbException& erro) {
        throw std::runtime_error(fb::TextoErro(erro).toStdString());
    }
}

void ExecutaNoBanco(const QString& caminho, const QStringList& comandos) {
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Database"), caminho);
    TConsultaBanco consulta(conexao);
    for (const QString& comando : comandos) {
        consulta.SetSQL({comando});
        consulta.ExecSQL();
    }
}

qint32 ValorNoBanco(const QString& caminho, const QString& consulta) {
    TConexaoBanco conexao;
    conexao.Params().Define(QStringLiteral("Database"), caminho);
    TConsultaBanco sql(conexao);
    sql.SetSQL({consulta});
    sql.Open();
    return sql.Eof() ? -1 : sql.FieldByName(QStringLiteral("VALOR")).AsInteger();
}

void CriaBancoEmpresa(const QString& caminho) {
    CriaBanco(caminho);
    ExecutaNoBanco(caminho, {QStringLiteral("CREATE TABLE ACESSOS (USUARIO VARCHAR(30), MAQUINA VARCHAR(60), "
                                            "PROGRAMA INTEGER, EMPRESA CHAR(10), DATA TIMESTAMP)"),
                             QStringLiteral("CREATE TABLE VERSOES (SISTEMA INTEGER NOT NULL PRIMARY KEY, "
                                            "VERSAO INTEGER, SISVER VARCHAR(20), STATUS INTEGER)")});
}

void DefineConexao(const QString& nome, const std::vector<std::pair<QString, QString>>& parametros) {
    FDManager().SetArquivoConexoes(ArquivoConexoes());
    TDefinicaoConexao& definicao = FDManager().Adiciona();
    FDManager().DefineNome(definicao, nome);
    for (const auto& [parametro, valor] : parametros) {
        definicao.DefineParametro(parametro, valor);
    }
    definicao.MarcaPersistente();
    FDManager().Aplica(definicao);
}

QString CriaConexaoEmpresa(const QString& nome, int empresa) {
    const QString banco =
        Sandbox::NovaPasta(QStringLiteral("banco-") + nome) + QStringLiteral("/EMPRESA.FDB");
    CriaBancoEmpresa(banco);
    DefineConexao(nome, {{QStringLiteral("DriverID"), QStringLiteral("FB")},
                         {QStringLiteral("Database"), banco},
                         {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")},
                         {QStringLiteral("Empresa"), QString::number(empresa)}});
    return banco;
}

} // namespace suporte
