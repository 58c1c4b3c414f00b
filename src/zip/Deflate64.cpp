/*
 * Inflates Deflate64 streams fed in arbitrary chunks. Processa appends each chunk to FEntrada and
 * runs a state machine of block header, stored copy or compressed symbols until input runs short
 * or the last block ends. Bits are read least significant first through a 64-bit accumulator.
 * Huffman symbols go through a nine-bit lookup table backed by a canonical bit-by-bit path. Output
 * lands in FSaida, whose last 64 KiB stay as the match window while earlier bytes go to the
 * caller's Escrita.
 */
#include "zip/Deflate64.h"

#include "platform/OrvExcecoes.h"

#include <QString>
#include <array>
#include <cstring>

namespace compactacao {

namespace {

// The farthest distance is 49153 + 16383 = 65536, so this much output is kept across flushes.
constexpr size_t Janela = 64 * 1024;
// The last length code has base 3 and 16 extra bits, so the longest copy is 3 + 65535.
constexpr size_t MaiorCopia = 65538;
// After a flush that keeps the window, 5 * 64 KiB stay free, more than one longest copy.
constexpr size_t CapacidadeSaida = 6 * Janela;
// More than the largest unit: a dynamic block header of 4,600 bits.
constexpr size_t MargemUnidade = 1024;
// Codes of up to nine bits resolve with one lookup in 512 entries; longer ones take the bit-by-bit
// path.
constexpr unsigned RapidoBits = 9;
constexpr unsigned MaiorCodigo = 15;
constexpr int FimDeBloco = 256;

constexpr std::array<uint16_t, 29> BaseComprimento = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                      67, 83, 99, 115, 131, 163, 195, 227, 3};
constexpr std::array<uint8_t, 29> ExtraComprimento = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 16};
constexpr std::array<uint32_t, 32> BaseDistancia = {
    1,   2,   3,   4,   5,    7,    9,    13,   17,   25,   33,   49,    65,    97,    129,   193,
    257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr std::array<uint8_t, 32> ExtraDistancia = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,  6,
                                                    7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr std::array<uint8_t, 19> OrdemComprimentos = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

[[noreturn]] void Invalido(const char* oque) {
    throw EFormatoInvalido(QStringLiteral("Fluxo Deflate64 inválido: %1").arg(QString::fromUtf8(oque)));
}

// Codes are stored most significant bit first while Bits reads least significant first, so the
// table is indexed by the reversed code: Inverte(0b110, 3) gives 0b011.
uint32_t Inverte(uint32_t codigo, unsigned bits) {
    uint32_t invertido = 0;
    for (unsigned i = 0; i < bits; ++i) {
        invertido = (invertido << 1) | ((codigo >> i) & 1);
    }
    return invertido;
}

// Builds the canonical code of these lengths. An over-subscribed set is
// invalid; an incomplete one is allowed (a code that is never assigned fails
// when it is met).
void Constroi(Inflador64::Codigo& codigo, const uint8_t* comprimentos, size_t quantos) {
    codigo.contagem.assign(MaiorCodigo + 1, 0);
    for (size_t s = 0; s < quantos; ++s) {
        ++codigo.contagem[comprimentos[s]];
    }
    // Symbols of length zero are counted and then dropped, so they take no code space.
    codigo.contagem[0] = 0;
    // sobra is the count of unassigned codes at each length and doubles per extra bit. Two codes
    // of length 1 leave 0; three give -1 and the set is rejected.
    int sobra = 1;
    for (unsigned c = 1; c <= MaiorCodigo; ++c) {
        sobra = (sobra << 1) - codigo.contagem[c];
        if (sobra < 0) {
            Invalido("código de Huffman com excesso");
        }
    }
    // inicio[c] is where the symbols of length c begin in simbolos, which ends sorted by length
    // and then by symbol.
    std::array<uint16_t, MaiorCodigo + 2> inicio{};
    for (unsigned c = 1; c <= MaiorCodigo; ++c) {
        inicio[c + 1] = uint16_t(inicio[c] + codigo.contagem[c]);
    }
    codigo.simbolos.assign(quantos, 0);
    codigo.tabela.assign(size_t(1) << RapidoBits, 0);
    std::array<uint32_t, MaiorCodigo + 1> proximo{};
    uint32_t valor = 0;
    // proximo[c] is the first canonical code of length c. Each length's codes are consecutive and
    // start after twice the codes of the previous length.
    for (unsigned c = 1; c <= MaiorCodigo; ++c) {
        valor = (valor + codigo.contagem[c - 1]) << 1;
        proximo[c] = valor;
    }
    for (size_t s = 0; s < quantos; ++s) {
        const unsigned c = comprimentos[s];
        if (c == 0) {
            continue;
        }
        codigo.simbolos[inicio[c]++] = uint16_t(s);
        const uint32_t atual = proximo[c]++;
        if (c <= RapidoBits) {
            // A short code fills every slot whose low c bits match it, stepping by 2^c, so a
            // one-bit code fills 256 slots. An entry is symbol << 4 | length, nonzero because the
            // length is at least 1.
            for (uint32_t i = Inverte(atual, c); i < codigo.tabela.size(); i += 1u << c) {
                codigo.tabela[i] = uint16_t(s << 4 | c);
            }
        }
    }
}

} // namespace

Inflador64::Inflador64() : FSaida(CapacidadeSaida) {}

// Adds whole bytes until `bits` are held or the input ends, so callers must check the count.
// Requests are at most 16 bits, so fewer than 24 bits are ever held.
void Inflador64::Enche(unsigned bits) {
    while (FContaBits < bits && FPos < FEntrada.size()) {
        FAcumulador |= uint64_t(FEntrada[FPos++]) << FContaBits;
        FContaBits += 8;
    }
}

// Throws when the input ends mid-value; Processa keeps a margin so that a chunk boundary alone
// does not cause this.
uint32_t Inflador64::Bits(unsigned quantos) {
    Enche(quantos);
    if (FContaBits < quantos) {
        Invalido("fim dos dados antes do fim do fluxo");
    }
    const auto valor = uint32_t(FAcumulador & ((uint64_t(1) << quantos) - 1));
    FAcumulador >>= quantos;
    FContaBits -= quantos;
    return valor;
}

int Inflador64::Decodifica(const Codigo& codigo) {
    Enche(MaiorCodigo);
    // Near the end of the input a short code can lack its bits and fall to the slow path, where
    // Bits throws if they are truly missing.
    const uint16_t rapido = codigo.tabela[FAcumulador & ((1u << RapidoBits) - 1)];
    const unsigned comprimento = rapido & 0xF;
    if (rapido != 0 && comprimento <= FContaBits) {
        FAcumulador >>= comprimento;
        FContaBits -= comprimento;
        return rapido >> 4;
    }
    // Longer codes, one bit at a time in canonical order.
    int valor = 0;
    // valor is the code read so far, primeiro the first code of length c, and indice where that
    // length's symbols begin. The code has length c once valor falls below primeiro + quantos.
    int primeiro = 0;
    int indice = 0;
    for (unsigned c = 1; c <= MaiorCodigo; ++c) {
        valor |= int(Bits(1));
        const int quantos = codigo.contagem[c];
        if (valor - quantos < primeiro) {
            return codigo.simbolos[size_t(indice + (valor - primeiro))];
        }
        indice += quantos;
        primeiro = (primeiro + quantos) << 1;
        valor <<= 1;
    }
    Invalido("código de Huffman inexistente");
}

void Inflador64::LeTabelasDinamicas() {
    // Counts of literal/length codes (above 286 rejected), distance codes (1 to 32) and
    // code-length codes (4 to 19).
    const uint32_t literais = Bits(5) + 257;
    const uint32_t distancias = Bits(5) + 1;
    const uint32_t comprimentosCodigo = Bits(4) + 4;
    if (literais > 286) {
        Invalido("tabela de literais grande demais");
    }
    // Code-length codes that are not sent keep length zero.
    std::array<uint8_t, 19> doCodigo{};
    for (uint32_t i = 0; i < comprimentosCodigo; ++i) {
        doCodigo[OrdemComprimentos[i]] = uint8_t(Bits(3));
    }
    Codigo codigoDosComprimentos;
    Constroi(codigoDosComprimentos, doCodigo.data(), doCodigo.size());
    std::array<uint8_t, 286 + 32> comprimentos{};
    // Literal and distance lengths form one sequence, so a repeat may cross from one into the
    // other.
    for (uint32_t i = 0; i < literais + distancias;) {
        const int simbolo = Decodifica(codigoDosComprimentos);
        if (simbolo < 16) {
            comprimentos[i++] = uint8_t(simbolo);
            continue;
        }
        uint8_t repetido = 0;
        uint32_t vezes = 0;
        // 16 repeats the previous length 3 to 6 times; 17 and 18 repeat zero 3 to 10 and 11 to 138
        // times.
        if (simbolo == 16) {
            if (i == 0) {
                Invalido("repetição sem comprimento anterior");
            }
            repetido = comprimentos[i - 1];
            vezes = 3 + Bits(2);
        } else {
            vezes = simbolo == 17 ? 3 + Bits(3) : 11 + Bits(7);
        }
        if (i + vezes > literais + distancias) {
            Invalido("comprimentos demais");
        }
        for (; vezes > 0; --vezes) {
            comprimentos[i++] = repetido;
        }
    }
    // Without a code for symbol 256, the block could never end.
    if (comprimentos[FimDeBloco] == 0) {
        Invalido("bloco sem código de fim");
    }
    Constroi(FLiterais, comprimentos.data(), literais);
    Constroi(FDistancias, comprimentos.data() + literais, distancias);
}

void Inflador64::LeCabecalho() {
    FUltimoBloco = Bits(1) != 0;
    switch (Bits(2)) {
    case 0: {
        // The accumulator is filled byte by byte, so FContaBits % 8 is what remains of the current
        // byte. Dropping it aligns to a byte boundary before the length and its complement.
        Bits(FContaBits % 8);
        const uint32_t tamanho = Bits(16);
        if ((Bits(16) ^ 0xFFFF) != tamanho) {
            Invalido("bloco guardado com tamanho incoerente");
        }
        FGuardadoRestante = tamanho;
        FEstado = Estado::Guardado;
        return;
    }
    case 1: {
        std::array<uint8_t, 288 + 32> fixos{};
        std::fill(fixos.begin(), fixos.begin() + 144, 8);
        std::fill(fixos.begin() + 144, fixos.begin() + 256, 9);
        std::fill(fixos.begin() + 256, fixos.begin() + 280, 7);
        std::fill(fixos.begin() + 280, fixos.begin() + 288, 8);
        std::fill(fixos.begin() + 288, fixos.end(), 5);
        Constroi(FLiterais, fixos.data(), 288);
        Constroi(FDistancias, fixos.data() + 288, 32);
        break;
    }
    case 2:
        LeTabelasDinamicas();
        break;
    default:
        Invalido("tipo de bloco reservado");
    }
    FEstado = Estado::Comprimido;
}

void Inflador64::Emite(uint8_t byte) {
    FSaida[FUsado++] = byte;
}

void Inflador64::CopiaDistancia(uint32_t distancia, uint32_t comprimento) {
    // A match may reach only what FSaida still holds; anything before the kept window or before
    // the stream's start is rejected.
    if (distancia > FUsado) {
        Invalido("distância antes do início dos dados");
    }
    uint8_t* destino = FSaida.data() + FUsado;
    const uint8_t* origem = destino - distancia;
    // Overlapping ranges are copied byte by byte so the pattern repeats: after "a", distance 1 and
    // length 4 write "aaaa".
    if (distancia >= comprimento) {
        std::memcpy(destino, origem, comprimento);
    } else {
        for (uint32_t i = 0; i < comprimento; ++i) {
            destino[i] = origem[i];
        }
    }
    FUsado += comprimento;
}

// One literal or match; true at the block's end.
bool Inflador64::PassoComprimido() {
    const int simbolo = Decodifica(FLiterais);
    if (simbolo < FimDeBloco) {
        Emite(uint8_t(simbolo));
        return false;
    }
    if (simbolo == FimDeBloco) {
        return true;
    }
    const auto indice = size_t(simbolo - 257);
    if (indice >= BaseComprimento.size()) {
        Invalido("código de comprimento inválido");
    }
    const uint32_t comprimento = BaseComprimento[indice] + Bits(ExtraComprimento[indice]);
    const auto codigoDistancia = size_t(Decodifica(FDistancias));
    if (codigoDistancia >= BaseDistancia.size()) {
        Invalido("código de distância inválido");
    }
    CopiaDistancia(BaseDistancia[codigoDistancia] + Bits(ExtraDistancia[codigoDistancia]), comprimento);
    return false;
}

void Inflador64::CopiaGuardado() {
    // Whole bytes already in the accumulator go out first, so the stored bytes keep their order
    // before the rest are copied straight from FEntrada.
    while (FGuardadoRestante > 0 && FContaBits >= 8) {
        Emite(uint8_t(Bits(8)));
        --FGuardadoRestante;
    }
    // Bounded by what remains of the block, the input and the output. When output is the limit,
    // the outer loop flushes and resumes.
    const size_t quantos =
        std::min({size_t(FGuardadoRestante), FEntrada.size() - FPos, FSaida.size() - FUsado});
    std::memcpy(FSaida.data() + FUsado, FEntrada.data() + FPos, quantos);
    FUsado += quantos;
    FPos += quantos;
    FGuardadoRestante -= uint32_t(quantos);
}

// Hands out what was decoded; keeping the window, when asked, makes room.
void Inflador64::Descarrega(const Escrita& escreve, bool guardaJanela) {
    if (FUsado > FEscrito) {
        escreve(reinterpret_cast<const char*>(FSaida.data() + FEscrito), FUsado - FEscrito);
    }
    FEscrito = FUsado;
    // The last 64 KiB move to the front so later matches still see them, and they count as already
    // written.
    if (guardaJanela && FUsado > Janela) {
        std::memmove(FSaida.data(), FSaida.data() + FUsado - Janela, Janela);
        FUsado = FEscrito = Janela;
    }
}

bool Inflador64::Processa(const uint8_t* Dados, size_t Tamanho, bool Fim, const Escrita& Escreve) {
    // Consumed input is dropped before appending, so FEntrada holds only unread bytes plus the new
    // chunk.
    FEntrada.erase(FEntrada.begin(), FEntrada.begin() + std::ptrdiff_t(FPos));
    FPos = 0;
    FEntrada.insert(FEntrada.end(), Dados, Dados + Tamanho);
    FFim = Fim;
    while (FEstado != Estado::Fim) {
        // At least one longest copy of free space is kept before each step, so Emite and
        // CopiaDistancia need no bounds check.
        if (FSaida.size() - FUsado < MaiorCopia) {
            Descarrega(Escreve, true);
        }
        if (FEstado == Estado::Guardado) {
            CopiaGuardado();
            if (FGuardadoRestante == 0) {
                FEstado = FUltimoBloco ? Estado::Fim : Estado::Cabecalho;
            } else if (FPos == FEntrada.size()) {
                if (FFim) {
                    Invalido("fim dos dados antes do fim do fluxo");
                }
                break;
            }
            continue;
        }
        // Without the margin, a header or symbol could be cut at a chunk's end and Bits would
        // throw on a stream that is merely incomplete.
        if (!FFim && FEntrada.size() - FPos < MargemUnidade) {
            break;
        }
        if (FEstado == Estado::Cabecalho) {
            LeCabecalho();
        } else if (PassoComprimido()) {
            FEstado = FUltimoBloco ? Estado::Fim : Estado::Cabecalho;
        }
    }
    // The window stays in FSaida after this flush, so the next call keeps matching against it.
    Descarrega(Escreve, false);
    // True once the last block has ended; any bytes after it stay unread.
    return FEstado == Estado::Fim;
}

} // namespace compactacao
