#pragma once

#include "zip/ArquivoZip.h"

#include <cstddef>
#include <memory>

namespace compactacao {

class SaidaEntrada;

// The compression methods our reader takes apart (ZIP method numbers).
enum MetodoZip : quint16 {
    MetodoGuardado = 0,
    MetodoDeflate = 8,
    MetodoDeflate64 = 9,
    MetodoBzip2 = 12,
    MetodoLzma = 14,
};

// One entry's decompression: blocks of compressed data in, its output
// written to the entry's file as it comes.
class Descompressor {
public:
    virtual ~Descompressor() = default;
    // Takes one block of (decrypted) data, writing all the output it yields;
    // Fim tells that no data follow. Answers true once the stream has ended.
    // Damaged data raise EFalhaExtracao naming the entry.
    virtual bool Processa(char* Dados, size_t Tamanho, bool Fim, SaidaEntrada& Saida) = 0;
};

// True when the method is one of the above.
bool MetodoConhecido(quint16 Metodo);

// The decompressor of the entry's method; nothing for a stored entry.
std::unique_ptr<Descompressor> CriaDescompressor(const EntradaZip& Entrada);

} // namespace compactacao
