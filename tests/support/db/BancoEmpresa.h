#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace suporte {

// Creates a database file through the client library's embedded engine, with
// SYSDBA as its owner and Windows-1252 as its character set, as the company
// databases are made.
void CriaBanco(const QString& caminho);

// Creates a company database with the tables the updater reads: ACESSOS
// (USUARIO, MAQUINA, PROGRAMA, EMPRESA, DATA) and VERSOES (SISTEMA, VERSAO,
// SISVER, STATUS), both empty.
void CriaBancoEmpresa(const QString& caminho);

// Runs statements, one after the other, on a database opened embedded.
void ExecutaNoBanco(const QString& caminho, const QStringList& comandos);

// The column VALOR of the first row a query answers, read through a
// connection of the test's own; -1 when there is no row.
qint32 ValorNoBanco(const QString& caminho, const QString& consulta);

// Adds a connection definition to the program's connection-definition file,
// found as the program finds it, so that a window created afterwards lists
// it. Parameters with an empty value are left out.
void DefineConexao(const QString& nome, const std::vector<std::pair<QString, QString>>& parametros);

// A new company database in the sandbox (as CriaBancoEmpresa) and the
// definition `nome` with company number `empresa` that opens it embedded.
// Answers the database's path.
QString CriaConexaoEmpresa(const QString& nome, int empresa);

} // namespace suporte
