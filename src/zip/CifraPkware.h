#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace compactacao {

// The traditional PKWARE stream cipher of ZIP archives. Each byte's key
// depends on the previous plain byte, so an entry decrypts as one serial
// chain: the loop is kept tight (table look-ups, no calls) because it bounds
// how fast a passworded package extracts.
class CifraPkware {
public:
    static constexpr int TamanhoCabecalho = 12;

    explicit CifraPkware(const QByteArray& Senha);

    // Decrypts the 12-byte header that starts every entry; true when its last
    // byte matches ByteVerificacao (the high byte of the CRC, or of the time
    // for entries with a data descriptor), which a wrong password almost never does.
    bool AbreCabecalho(uint8_t* Cabecalho, uint8_t ByteVerificacao);
    void Decifra(uint8_t* Dados, size_t Tamanho);
    // Decrypts two entries at once. Each chain is serial, but two independent
    // chains interleaved in one loop keep the core busy while either waits on
    // its table look-ups: nearly twice the bytes per core.
    static void DecifraDois(CifraPkware& A, uint8_t* DadosA, CifraPkware& B, uint8_t* DadosB, size_t Tamanho);

private:
    void Atualiza(uint8_t Simples);
    uint32_t FChave0 = 0x12345678u;
    uint32_t FChave1 = 0x23456789u;
    uint32_t FChave2 = 0x34567890u;
};

} // namespace compactacao
