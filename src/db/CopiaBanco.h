#pragma once

#include "db/ConexaoBanco.h"

#include <QString>
#include <functional>

// Whole copies of a company database with Firebird's own physical backup
// (nbackup level 0: every page as it stands, no record decoded), driven
// through the service manager of the client library, on the embedded engine
// or on a server. The files named here are the engine's: for a server they
// are paths of the server's machine. Every failure raises EOrvErro with the
// engine's own text after ours.

// Called on the caller's thread about every 50 ms while a copy or a restore
// runs, with the bytes written so far and the size expected.
using TPulsoCopia = std::function<void(qint64 Feito, qint64 Total)>;

// Bytes the database's pages take: page size times pages allocated.
qint64 TamanhoBanco(const TAlvoBanco& Alvo);

// Copies the database into Arquivo, which must not exist. The database stays
// open to others meanwhile (their changes go to a side file and back).
void CopiaBanco(const TAlvoBanco& Alvo, const QString& Arquivo, const TPulsoCopia& Pulso);

// Makes the new database Destino.Banco (which must not exist) out of the
// copy Arquivo, reached as Destino says.
void RestauraCopia(const TAlvoBanco& Destino, const QString& Arquivo, const TPulsoCopia& Pulso);

// Reads every page of every table and index and checks how they hang
// together (gfix -v -full); raises with the engine's summary of the faults.
void ValidaBanco(const TAlvoBanco& Alvo);

// Proves that the copy Arquivo gives the database back: it is restored into
// Rascunho (a new file, removed afterwards), every page of the result is
// validated, and it must hold as many pages as the database of Origem.
void VerificaCopia(const TAlvoBanco& Origem, const QString& Arquivo, const QString& Rascunho,
                   const TPulsoCopia& Pulso);
