#pragma once

#include <dirent.h>
#include <memory>

namespace plataforma {

struct FechaListagem {
    void operator()(DIR* pasta) const { ::closedir(pasta); }
};

// An open listing of a folder, closed when it goes out of scope.
using ListagemPasta = std::unique_ptr<DIR, FechaListagem>;

} // namespace plataforma
