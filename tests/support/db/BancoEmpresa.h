#pragma once

#include <QString>
#include <QStringList>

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

} // namespace suporte
