#include "zip/FalhaExtracao.h"

#include <cerrno>

namespace compactacao {

MotivoFalha MotivoDoErro(const EOrvErro& Erro) {
    if (const auto* falha = dynamic_cast<const EFalhaExtracao*>(&Erro)) {
        return falha->Motivo();
    }
    if (const auto* io = dynamic_cast<const EInOutError*>(&Erro)) {
        switch (io->Codigo()) {
        case ENOSPC:
        case EDQUOT:
            return MotivoFalha::SemEspaco;
        case ELOOP:
        case ENOTDIR:
            // A link or a file where the entry's path goes on: the walk
            // below the destination refuses to follow it.
            return MotivoFalha::NomeInseguro;
        default:
            return MotivoFalha::Gravacao;
        }
    }
    return MotivoFalha::ArquivoDanificado;
}

} // namespace compactacao
