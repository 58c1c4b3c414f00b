#include "zip/FiltroX86.h"

#include <QtEndian>
#include <cstring>

namespace compactacao {

namespace {

constexpr qsizetype TamanhoInstrucao = 5;
// The displacements kept, as 25-bit two's complement numbers.
constexpr quint32 Mascara25Bits = (quint32(1) << 25) - 1;
constexpr quint32 Sinal25Bits = quint32(1) << 24;

bool EhDesvio(char Opcode) {
    return static_cast<unsigned char>(Opcode) == 0xE8 || static_cast<unsigned char>(Opcode) == 0xE9;
}

// The first call or jump opcode from De on (Ate when none): eight bytes at a
// time where none is, as most of a program has few.
qsizetype ProximoDesvio(const char* Dados, qsizetype De, qsizetype Ate) {
    constexpr quint64 Uns = 0x0101010101010101ULL;
    for (; De + 8 <= Ate; De += 8) {
        quint64 palavra;
        std::memcpy(&palavra, Dados + De, sizeof palavra);
        // Zero bytes where the byte is E8 or E9.
        const quint64 diferenca = (palavra & (0xFE * Uns)) ^ (0xE8 * Uns);
        if (((diferenca - Uns) & ~diferenca & (0x80 * Uns)) != 0) {
            break;
        }
    }
    while (De < Ate && !EhDesvio(Dados[De])) {
        ++De;
    }
    return De;
}

bool CabeEm25Bits(const char* Deslocamento) {
    const auto alto = static_cast<unsigned char>(Deslocamento[3]);
    return alto == 0x00 || alto == 0xFF;
}

quint32 EstendeSinal(quint32 Valor) {
    Valor &= Mascara25Bits;
    return (Valor & Sinal25Bits) != 0 ? Valor | ~Mascara25Bits : Valor;
}

} // namespace

qsizetype FiltroX86::Converte(char* Dados, qsizetype Tamanho, bool Fim) {
    qsizetype i = 0;
    while ((i = ProximoDesvio(Dados, i, Tamanho)) < Tamanho) {
        if (i + TamanhoInstrucao > Tamanho) {
            if (!Fim) {
                break;
            }
            i = Tamanho;
            continue;
        }
        char* deslocamento = Dados + i + 1;
        if (CabeEm25Bits(deslocamento)) {
            const auto origem = static_cast<quint32>(FPosicao + i + TamanhoInstrucao);
            const quint32 valor = qFromLittleEndian<quint32>(deslocamento);
            qToLittleEndian<quint32>(
                EstendeSinal(FDirecao == Sentido::Absoluto ? valor + origem : valor - origem), deslocamento);
        }
        i += TamanhoInstrucao;
    }
    FPosicao += i;
    return i;
}

} // namespace compactacao
