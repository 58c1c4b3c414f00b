#pragma once

#include <QtGlobal>

namespace compactacao {

// The x86 branch filter of the deltas: the 32-bit displacement after each
// call (E8) or jump (E9) opcode is made absolute (relative to the start of
// the program) before two builds are compared, and made relative again when
// the new one is rebuilt. Code that moved then keeps the same bytes for every
// call into code that did not, and the difference stream gets fewer bytes.
// Only displacements within 2^24 bytes (the high byte 00 or FF) are touched,
// and the result keeps that form, so the conversion is a bijection however
// the bytes were meant; it runs over any data, code or not.
class FiltroX86 {
public:
    enum class Sentido { Absoluto, Relativo };
    explicit FiltroX86(Sentido Direcao) : FDirecao(Direcao) {}

    // Converts in place the next Tamanho bytes of the program. Answers how
    // many of them are final: an opcode in the last four bytes waits for its
    // displacement, so the caller hands those bytes again, followed by the
    // next ones; with Fim (the end of the program) every byte is final.
    qsizetype Converte(char* Dados, qsizetype Tamanho, bool Fim);

private:
    Sentido FDirecao;
    qint64 FPosicao = 0; // where Dados[0] lies in the program
};

} // namespace compactacao
