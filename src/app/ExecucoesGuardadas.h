#pragma once

#include "sistemas/OrvTypes.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// What one update run replaced, kept so that the run can be undone: a folder
// per run below the copies folder (a setting), named by the run's start,
// holding the verified copy of the company database ("banco.nbk"), the
// previous program of every system ("programas/SIGLA/") and its previous
// report folder ("relatorios/SIGLA/"), and the record "execucao.ini" that
// says what is there. The record is rewritten, whole, after every addition,
// so a run cut short still says what it kept.

// One system whose program the run replaced.
struct TProgramaGuardado {
    TOrvSistema Sistema = TOrvSistema::KTR;
    QString Exe;                     // where the program is installed
    bool ExeExistia = false;         // false: a new installation, undone by removing it
    QString Relatorios;              // the system's report folder
    bool RelatoriosExistiam = false; // false: undone by removing the folder
};

struct TExecucaoGuardada {
    QString Pasta;  // the run's own folder
    QDateTime Data; // when the run began to install
    QString Conexao;
    // The copy of the database was made and verified.
    bool BancoCopiado = false;
    std::vector<TProgramaGuardado> Programas;

    QString ArquivoBanco() const;
    // Where a system's previous program and report folder are kept.
    QString ProgramaGuardado(const TProgramaGuardado& Programa) const;
    QString RelatoriosGuardados(const TProgramaGuardado& Programa) const;
};

// Begins keeping a run of the connection Conexao in a new folder below
// PastaCopias (created when missing, mode 0700). Raises EInOutError.
TExecucaoGuardada IniciaExecucaoGuardada(const QString& PastaCopias, const QString& Conexao,
                                         const QDateTime& Data);

// Keeps the installed program and report folder of a system before they are
// replaced. A system kept already in this run is not kept again: the first
// copy is the one from before the run. Raises EInOutError.
void GuardaPrograma(TExecucaoGuardada& Execucao, TOrvSistema Sistema, const QString& Exe,
                    const QString& Relatorios);

// Records that the run's copy of the database was made and verified.
void MarcaBancoCopiado(TExecucaoGuardada& Execucao);

// The newest run kept below PastaCopias; none when no folder there holds a
// record.
std::optional<TExecucaoGuardada> UltimaExecucaoGuardada(const QString& PastaCopias);

// Removes every kept run but the Manter newest ones.
void PodaExecucoesGuardadas(const QString& PastaCopias, int Manter);

// Removes one kept run (once it has been undone).
void ApagaExecucaoGuardada(const TExecucaoGuardada& Execucao);
