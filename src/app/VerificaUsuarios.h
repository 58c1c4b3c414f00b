#pragma once

#include "app/BancoAtualizacao.h"
#include "app/ContextoAtualizacao.h"

#include <optional>
#include <vector>

// The users check: opens the company database of the connection definition
// Nome behind the wait window and answers who is logged into it. Nothing
// when the database stayed closed, which the person was told.
std::optional<std::vector<TUsuarioConectado>> VerificaUsuarios(TContextoAtualizacao& Contexto,
                                                               TBancoAtualizacao& Banco, const QString& Nome);
