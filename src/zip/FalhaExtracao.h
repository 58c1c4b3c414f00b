#pragma once

#include "platform/OrvExcecoes.h"

namespace compactacao {

// Why an extraction failed: the caller may act on it (a wrong password is
// not a damaged download) and the log names it.
enum class MotivoFalha {
    ArquivoInexistente, // the archive file is not there
    Leitura,            // the archive file cannot be read
    ArquivoDanificado,  // not an archive, or its data do not check
    SenhaIncorreta,
    NomeInseguro,       // an entry would land outside the destination or through a link
    MetodoNaoSuportado, // compression or encryption this engine does not read
    LimiteExcedido,     // more entries, bytes or expansion than any package has
    SemEspaco,          // the destination's file system is full
    Gravacao,           // an entry's file cannot be created or written
    Interrompida,       // stopped from outside
};

// An extraction that failed, with its reason and the text the user reads.
class EFalhaExtracao : public EOrvErro {
public:
    EFalhaExtracao(MotivoFalha Motivo, const QString& Mensagem) : EOrvErro(Mensagem), FMotivo(Motivo) {}
    MotivoFalha Motivo() const noexcept { return FMotivo; }

private:
    MotivoFalha FMotivo;
};

// The failure kind of an error raised while reading or writing, for errors
// that come from below the engine (files, the archive's own layout).
MotivoFalha MotivoDoErro(const EOrvErro& Erro);

} // namespace compactacao
