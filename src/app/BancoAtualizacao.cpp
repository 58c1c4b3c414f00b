/*
 * Reads and writes the update state of the company database through one connection and one query
 * object bound to it. Every method reuses that query in turn: it sets the SQL, opens or executes
 * it, and closes it before returning, so no two calls may overlap. Abre chooses the database by
 * connection definition. UsuariosConectados and LeVersao read the monitoring, ACESSOS and VERSOES
 * tables, and GravaStatus writes STATUS in VERSOES for a system number derived from an acronym.
 */
#include "app/BancoAtualizacao.h"

#include "util/OrvUtils.h"

TBancoAtualizacao::TBancoAtualizacao() {
    // A server restarted during the run must not end it: the next statement
    // simply connects again.
    FConexao.SetAutoReconnect(true);
}

void TBancoAtualizacao::Abre(const QString& Nome) {
    // A name that differs only in letter case counts as the same definition, so the open
    // connection is kept.
    if (FConexao.Connected() && FConexao.ConnectionDefName().compare(Nome, Qt::CaseInsensitive) != 0) {
        FConexao.Close();
    }
    FConexao.SetConnectionDefName(Nome);
    FConexao.Open();
}

// The monitoring table counts the attachments first: with none, nobody can
// be logged in.
std::vector<TUsuarioConectado> TBancoAtualizacao::UsuariosConectados() {
    FConsulta.SetSQL({QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")});
    FConsulta.Open();
    // The unnamed COUNT(*) column is read under the name COUNT.
    const qint32 anexos = FConsulta.FieldByName(QStringLiteral("COUNT")).AsInteger();
    // The query is closed before its SQL is replaced, since the same object serves the next
    // statement.
    FConsulta.Close();
    std::vector<TUsuarioConectado> usuarios;
    if (anexos == 0) {
        return usuarios;
    }
    FConsulta.SetSQL({QStringLiteral("SELECT * FROM ACESSOS")});
    FConsulta.Open();
    for (; !FConsulta.Eof(); FConsulta.Next()) {
        usuarios.push_back({FConsulta.FieldByName(QStringLiteral("USUARIO")).AsString(),
                            FConsulta.FieldByName(QStringLiteral("MAQUINA")).AsString(),
                            FConsulta.FieldByName(QStringLiteral("PROGRAMA")).AsInteger(),
                            FConsulta.FieldByName(QStringLiteral("EMPRESA")).AsString(),
                            DeTDateTime(FConsulta.FieldByName(QStringLiteral("DATA")).AsDateTime())});
    }
    FConsulta.Close();
    return usuarios;
}

void TBancoAtualizacao::LeVersao(const QString& Sigla, qint32& Versao, QString& Sisver) {
    // The outputs are reset first, so a closed database or a missing row both leave 0 and empty.
    Versao = 0;
    Sisver.clear();
    // The users check opens the database; before it nothing is read.
    if (!FConexao.Connected()) {
        return;
    }
    FConsulta.SetSQL({QStringLiteral("SELECT * FROM VERSOES"), QStringLiteral("WHERE SISTEMA=:S")});
    FConsulta.SetParametro(QStringLiteral("S"), NumeroSistema(Sigla));
    FConsulta.Open();
    if (!FConsulta.Eof()) {
        Versao = FConsulta.FieldByName(QStringLiteral("VERSAO")).AsInteger();
        Sisver = FConsulta.FieldByName(QStringLiteral("SISVER")).AsString();
    }
    FConsulta.Close();
}

void TBancoAtualizacao::GravaStatus(int R, const QString& Sigla) {
    ExecutaStatus(R, NumeroSistema(Sigla));
}

void TBancoAtualizacao::GravaStatus(int R, const std::vector<TItemAtualizacao>& Itens) {
    for (const TItemAtualizacao& item : Itens) {
        // Items of the same system write the same row again.
        ExecutaStatus(R, NumeroSistema(Sigla(item.Sistema)));
    }
}

void TBancoAtualizacao::ExecutaStatus(int R, int Sistema) {
    FConsulta.SetSQL({QStringLiteral("UPDATE VERSOES SET STATUS=:R"), QStringLiteral("WHERE SISTEMA=:S")});
    FConsulta.SetParametro(QStringLiteral("R"), R);
    FConsulta.SetParametro(QStringLiteral("S"), Sistema);
    FConsulta.ExecSQL();
}
