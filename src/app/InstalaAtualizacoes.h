#pragma once

#include "app/BancoAtualizacao.h"
#include "app/ContextoAtualizacao.h"
#include "app/ExecucaoAtualizacao.h"
#include "app/ExtracaoAntecipada.h"

#include <QString>

// How the installation phase ended.
enum class TFimInstalacao {
    // A step failed: its message was shown and the run ended.
    Encerrada,
    // The run was cancelled (Escape, "&Abortar...") before every item's
    // turn came: those items are still Pendente.
    Interrompida,
    // Every item had its turn: installed, or skipped by the person.
    Concluida,
};

// The arguments of an installed program's conversion run: "/ATAUTO=" and
// the connection name in quotes, then " /ATCONFIRMA" unless automatic.
QString ArgumentosConversao(const QString& Conexao, bool Automatico);

// The installation phase (page "Atualização"): each item whose package was
// obtained is checked, taken out of its package, put in place, its reports
// extracted, and its program run once with the connection Conexao to
// convert the database. Items reached after a cancel are passed over. The
// packages are taken apart by Extracoes, where the download phase started
// them; whatever it still does when the phase ends is stopped, as nothing
// more will be installed.
TFimInstalacao InstalaAtualizacoes(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao,
                                   TBancoAtualizacao& Banco, const QString& Conexao,
                                   TExtracaoAntecipada& Extracoes);
