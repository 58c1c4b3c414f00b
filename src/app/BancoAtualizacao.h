#pragma once

#include "app/ExecucaoAtualizacao.h"
#include "db/ConexaoBanco.h"

#include <QDateTime>
#include <QString>
#include <vector>

// A person logged into the company database, as the systems register it in
// ACESSOS.
struct TUsuarioConectado {
    QString Usuario;
    QString Maquina; // connection, machine or address
    qint32 Programa; // the system's number, 1..15
    QString Empresa; // branch
    QDateTime Data;  // moment of the login
};

// The company database of the run. Every access of the wizard goes through
// its one connection; a statement run while it is closed opens it, and a
// server restarted meanwhile is reached again.
class TBancoAtualizacao {
public:
    TBancoAtualizacao();

    bool Conectado() const { return FConexao.Connected(); }
    // Opens the database of the connection definition Nome; a database of
    // another definition open so far is left first.
    void Abre(const QString& Nome);
    void Fecha() { FConexao.Close(); }

    // Who is logged in: nobody when the database has no attachment to count.
    std::vector<TUsuarioConectado> UsuariosConectados();
    // The system's row of VERSOES; 0 and empty while the database is closed
    // or has no row for the system.
    void LeVersao(const QString& Sigla, qint32& Versao, QString& Sisver);
    // STATUS := R for the system of the acronym (an unknown one changes no
    // row), or for the system of every item (none writes nothing).
    void GravaStatus(int R, const QString& Sigla);
    void GravaStatus(int R, const std::vector<TItemAtualizacao>& Itens);

private:
    void ExecutaStatus(int R, int Sistema);

    TConexaoBanco FConexao;
    TConsultaBanco FConsulta{FConexao};
};
