#pragma once

#include <QString>
#include <optional>

namespace plataforma {

// Id of a local group; nothing when this machine has no group of that name.
std::optional<unsigned> IdDoGrupo(const QString& nome);

// Gives the group read, write and execute rights on a file or folder with a
// POSIX ACL that holds the owner's, group's and others' permission bits and
// this one named entry (other named entries are dropped). A folder gets the
// same list as its default ACL, so what is created in it inherits the right.
// False when the list cannot be built or set.
bool ConcedeAcessoTotalAoGrupo(const QString& caminho, unsigned grupo);

} // namespace plataforma
