/*
 * Decrypts the traditional ZIP cipher with three 32-bit keys. The constructor seeds them from the
 * password bytes, and they advance once per plain byte through a CRC step and a multiply. The next
 * keystream byte comes from the third key. The header must pass through AbreCabecalho before the
 * data. Decifra and DecifraDois copy the keys into locals and store them back, so chunks of any
 * size can be fed in turn.
 */
#include "zip/CifraPkware.h"

#include <array>

namespace compactacao {

namespace {

// The CRC-32 step for each byte value, built at compile time.
constexpr std::array<uint32_t, 256> TabelaCrc = [] {
    std::array<uint32_t, 256> tabela{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tabela[i] = c;
    }
    return tabela;
}();

inline uint32_t Crc(uint32_t crc, uint8_t byte) {
    return TabelaCrc[(crc ^ byte) & 0xFF] ^ (crc >> 8);
}

inline uint8_t ByteDaChave(uint32_t chave2) {
    const uint32_t t = (chave2 | 2) & 0xFFFF;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
}

// One byte of a chain whose keys live in registers.
inline uint8_t Passo(uint32_t& k0, uint32_t& k1, uint32_t& k2, uint8_t cifrado) {
    const uint8_t simples = cifrado ^ ByteDaChave(k2);
    k0 = Crc(k0, simples);
    k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
    k2 = Crc(k2, static_cast<uint8_t>(k1 >> 24));
    return simples;
}

} // namespace

CifraPkware::CifraPkware(const QByteArray& Senha) {
    for (const char c : Senha) {
        Atualiza(static_cast<uint8_t>(c));
    }
}

void CifraPkware::Atualiza(uint8_t Simples) {
    FChave0 = Crc(FChave0, Simples);
    FChave1 = (FChave1 + (FChave0 & 0xFF)) * 134775813u + 1;
    FChave2 = Crc(FChave2, static_cast<uint8_t>(FChave1 >> 24));
}

bool CifraPkware::AbreCabecalho(uint8_t* Cabecalho, uint8_t ByteVerificacao) {
    Decifra(Cabecalho, TamanhoCabecalho);
    // The keys have advanced over all twelve bytes whatever the result, so on true the object is
    // ready for the entry's data.
    return Cabecalho[TamanhoCabecalho - 1] == ByteVerificacao;
}

void CifraPkware::Decifra(uint8_t* Dados, size_t Tamanho) {
    // The keys live in registers for the whole chunk.
    uint32_t k0 = FChave0, k1 = FChave1, k2 = FChave2;
    for (size_t i = 0; i < Tamanho; ++i) {
        Dados[i] = Passo(k0, k1, k2, Dados[i]);
    }
    FChave0 = k0;
    FChave1 = k1;
    FChave2 = k2;
}

void CifraPkware::DecifraDois(CifraPkware& A, uint8_t* DadosA, CifraPkware& B, uint8_t* DadosB,
                              size_t Tamanho) {
    uint32_t a0 = A.FChave0, a1 = A.FChave1, a2 = A.FChave2;
    uint32_t b0 = B.FChave0, b1 = B.FChave1, b2 = B.FChave2;
    // Both chains advance in the same iteration, so both buffers must hold Tamanho bytes. Each
    // object's keys end as two separate Decifra calls would leave them.
    for (size_t i = 0; i < Tamanho; ++i) {
        DadosA[i] = Passo(a0, a1, a2, DadosA[i]);
        DadosB[i] = Passo(b0, b1, b2, DadosB[i]);
    }
    A.FChave0 = a0;
    A.FChave1 = a1;
    A.FChave2 = a2;
    B.FChave0 = b0;
    B.FChave1 = b1;
    B.FChave2 = b2;
}

} // namespace compactacao
