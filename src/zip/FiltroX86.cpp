#include "zip/FiltroX86.h"

#include <QtEndian>

namespace compactacao {

namespace {

constexpr qsizetype TamanhoInstrucao = 5;
// The displacements kept, as 25-bit two's complement numbers.
constexpr quint32 Mascara25Bits = (quint32(1) << 25) - 1;
constexpr quint32 Sinal25Bits = quint32(1) << 24;

bool EhDesvio(char Opcode) {
    return static_cast<unsigned char>(Opcode) == 0xE8 || static_cast<unsigned char>(Opcode) == 0xE9;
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
    while (i < Tamanho) {
        if (!EhDesvio(Dados[i])) {
            ++i;
            continue;
        }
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
