#pragma once

#include "platform/Descritor.h"
#include "platform/PastaSegura.h"
#include "zip/ArquivoZip.h"
#include "zip/FalhaExtracao.h"

#include <atomic>

namespace compactacao {

// What the threads of one extraction share: the progress over the whole
// archive and the requests to stop.
struct ExtracaoComum {
    const plataforma::PastaSegura& destino;
    bool criaPastas;
    quint64 total;
    const ArquivoZip::Progresso& aoProgredir;
    const std::atomic<bool>& parar;
    std::atomic<quint64> feito{0};
    std::atomic<bool> falhou{false}; // another thread failed: stop as well

    bool DeveParar() const { return parar.load(std::memory_order_relaxed) || falhou.load(); }
};

// The file of one entry being written. It counts what it receives against
// the entry's declared size (data past it stop at once, so no archive can
// fill the disk beyond what it declares), keeps the CRC, and removes the file
// unless the entry was concluded whole and intact.
class SaidaEntrada {
public:
    // VerificaCrc: whether the data are checked against the stored CRC (not
    // when libzip reads the entry and checks it itself, nor under AE-2, which
    // stores none and authenticates instead).
    SaidaEntrada(const EntradaZip& Entrada, const QStringList& Componentes, ExtracaoComum& Comum,
                 bool VerificaCrc);
    ~SaidaEntrada();
    SaidaEntrada(const SaidaEntrada&) = delete;
    SaidaEntrada& operator=(const SaidaEntrada&) = delete;

    // Raises EOrvErro past the declared size or when the file cannot be
    // written; EOperacaoInterrompida when the extraction is to stop.
    void Escreve(const char* Dados, size_t Tamanho);
    // Checks that the whole declared size arrived, with the stored CRC when asked.
    void Conclui();

private:
    const EntradaZip& FEntrada;
    QStringList FComponentes;
    ExtracaoComum& FComum;
    plataforma::Descritor FArquivo;
    quint64 FEscrito = 0;
    bool FVerificaCrc;
    quint32 FCrc = 0;
    bool FConcluida = false;
};

// The errors of an entry, in the words the user reads, with their kind.
[[noreturn]] void FalhaEntrada(const EntradaZip& Entrada, MotivoFalha Motivo, const QString& Texto);

} // namespace compactacao
