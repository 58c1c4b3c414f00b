#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace compactacao {

// Decoder of Deflate64 (ZIP method 9, "enhanced deflate"), which 7-Zip and
// Windows write and no Debian library reads. It is deflate with a 64 KiB
// window, length code 285 carrying 16 extra bits and distance codes 30 and 31.
//
// Input arrives in blocks of any size. A unit (a block header, or one literal
// or match) is decoded only when the whole of it is surely at hand, or the
// input has ended: the decoder never stops half-way through one, so it needs
// no state inside a unit, and keeps at most a kilobyte of input between calls.
class Inflador64 {
public:
    using Escrita = std::function<void(const char* Dados, size_t Tamanho)>;

    Inflador64();

    // Decodes what it can of Dados, writing the output as it goes; Fim tells
    // that no input follows. Answers true once the last block has ended (what
    // follows it is ignored). Raises EFormatoInvalido on an invalid stream, or
    // when the input ends first.
    bool Processa(const uint8_t* Dados, size_t Tamanho, bool Fim, const Escrita& Escreve);

    // A canonical Huffman code; public for the decoder's own helpers.
    struct Codigo {
        std::vector<uint16_t> tabela;   // first RapidoBits bits -> symbol << 4 | length
        std::vector<uint16_t> contagem; // codes of each length
        std::vector<uint16_t> simbolos; // symbols in canonical order
    };

private:
    enum class Estado { Cabecalho, Guardado, Comprimido, Fim };

    void Enche(unsigned bits);
    uint32_t Bits(unsigned quantos);
    int Decodifica(const Codigo& codigo);
    void LeCabecalho();
    void LeTabelasDinamicas();
    bool PassoComprimido();
    void CopiaGuardado();
    void Emite(uint8_t byte);
    void CopiaDistancia(uint32_t distancia, uint32_t comprimento);
    void Descarrega(const Escrita& escreve, bool guardaJanela);

    // Input not yet decoded.
    std::vector<uint8_t> FEntrada;
    size_t FPos = 0;
    bool FFim = false;
    uint64_t FAcumulador = 0;
    unsigned FContaBits = 0;

    Estado FEstado = Estado::Cabecalho;
    bool FUltimoBloco = false;
    uint32_t FGuardadoRestante = 0;
    Codigo FLiterais;
    Codigo FDistancias;

    // Output: the last 64 KiB (the window) followed by what is not yet written.
    std::vector<uint8_t> FSaida;
    size_t FEscrito = 0; // FSaida[0, FEscrito) was handed out already
    size_t FUsado = 0;
};

} // namespace compactacao
