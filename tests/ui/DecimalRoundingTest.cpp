/*
 * Checks decimal rounding against worked values: each mode of DecimalRoundDouble, negative digit
 * counts, values past 64-bit integers, NaN and infinities, rejected error bounds and digit counts
 * out of range. The last two tests need their order: RoundTo rounds the binary value until
 * InstalaDecimalRound is called, and rounds decimally with ties to even afterwards.
 */
#include "ui/DecimalRounding.h"

#include "platform/OrvExcecoes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// One row of the table: the value, the count of decimal digits to keep (negative rounds to tens,
// hundreds and so on), the mode and the exact double expected.
struct TCasoArredonda {
    double Valor;
    int Decimais;
    TDecimalRoundingCtrl Modo;
    double Esperado;
};

void PrintTo(const TCasoArredonda& c, std::ostream* os) {
    *os << c.Valor << " NDFD " << c.Decimais << " modo " << int(c.Modo) << " -> " << c.Esperado;
}

class DecimalRoundDoubleCasos : public testing::TestWithParam<TCasoArredonda> {};

TEST_P(DecimalRoundDoubleCasos, DaOValorEsperado) {
    const TCasoArredonda& c = GetParam();
    // Exact equality: the result cast to double must be the very double of the expected literal;
    // 2.675 is stored just below the tie, yet half-even is expected to give 2.68.
    EXPECT_EQ(static_cast<double>(DecimalRoundDouble(c.Valor, c.Decimais, c.Modo)), c.Esperado);
}

INSTANTIATE_TEST_SUITE_P(
    Modos, DecimalRoundDoubleCasos,
    testing::Values(
        // Half to even: decimal ties meant as ties, in both directions.
        TCasoArredonda{2.675, 2, drHalfEven, 2.68}, TCasoArredonda{2.665, 2, drHalfEven, 2.66},
        TCasoArredonda{2.6749, 2, drHalfEven, 2.67}, TCasoArredonda{2.5, 0, drHalfEven, 2},
        TCasoArredonda{3.5, 0, drHalfEven, 4}, TCasoArredonda{-2.5, 0, drHalfEven, -2},
        TCasoArredonda{-2.675, 2, drHalfEven, -2.68},
        // Ties toward an infinity, toward zero, away from zero.
        TCasoArredonda{2.5, 0, drHalfPos, 3}, TCasoArredonda{-2.5, 0, drHalfPos, -2},
        TCasoArredonda{2.5, 0, drHalfNeg, 2}, TCasoArredonda{-2.5, 0, drHalfNeg, -3},
        TCasoArredonda{2.5, 0, drHalfDown, 2}, TCasoArredonda{-2.5, 0, drHalfDown, -2},
        TCasoArredonda{2.5, 0, drHalfUp, 3}, TCasoArredonda{-2.5, 0, drHalfUp, -3},
        TCasoArredonda{2.4, 0, drHalfUp, 2},
        // Directed modes; an integral value stays where it is.
        TCasoArredonda{-2.3, 0, drRndNeg, -3}, TCasoArredonda{-2.0, 0, drRndNeg, -2},
        TCasoArredonda{2.3, 0, drRndPos, 3}, TCasoArredonda{2.0, 0, drRndPos, 2},
        TCasoArredonda{-2.7, 0, drRndDown, -2}, TCasoArredonda{2.7, 0, drRndDown, 2},
        TCasoArredonda{2.1, 0, drRndUp, 3}, TCasoArredonda{2.0, 0, drRndUp, 2},
        TCasoArredonda{-2.1, 0, drRndUp, -3},
        // Tens and hundreds.
        TCasoArredonda{1250, -2, drHalfEven, 1200}, TCasoArredonda{1350, -2, drHalfEven, 1400},
        TCasoArredonda{15, -1, drHalfEven, 20},
        // No rounding, and the plain nearest integer of the modes past the last.
        TCasoArredonda{2.675, 2, drNone, 2.675}, TCasoArredonda{2.5, 0, TDecimalRoundingCtrl(10), 2},
        TCasoArredonda{2.6, 0, TDecimalRoundingCtrl(255), 3}));

// 1e25 exceeds any 64-bit integer; the tolerance here is 1e25 * 1e-15, that is 1e10.
TEST(DecimalRound, AlemDosInteirosDe64BitsMantemAGrandeza) {
    // The fuzz grows with the value, so only the magnitude is kept exactly.
    EXPECT_NEAR(static_cast<double>(DecimalRoundDouble(1e25, 2)), 1e25, 1e25 * 1e-15);
    EXPECT_NEAR(static_cast<double>(DecimalRoundDouble(-3e30, 0, drRndUp)), -3e30, 3e30 * 1e-15);
}

TEST(DecimalRound, NaoNumeroEInfinitoPassamSemMudanca) {
    const double infinito = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(DecimalRoundDouble(std::nan(""), 2)));
    EXPECT_EQ(DecimalRoundDouble(infinito, 2), infinito);
    EXPECT_EQ(DecimalRoundDouble(-infinito, 0, drRndUp), -infinito);
}

TEST(DecimalRound, ErroRelativoNaoPositivoEhRecusado) {
    for (const double erro : {0.0, -1e-16, std::nan("")}) {
        try {
            DecimalRound(2.5L, 0, erro);
            ADD_FAILURE() << "aceitou " << erro;
        } catch (const EOrvErro& e) {
            EXPECT_EQ(e.Mensagem(),
                      QStringLiteral("MaxRelErr param in call to DecimalRound() must be greater than zero."));
        }
    }
}

TEST(DecimalRound, PassoForaDoAlcanceDoValorEstendido) {
    // With a digit count of a billion the value comes back unchanged; with minus a billion the
    // step dwarfs the value and the result is 0.
    EXPECT_EQ(static_cast<double>(DecimalRoundDouble(2.5, 1000000000)), 2.5);
    EXPECT_EQ(DecimalRound(1e4000L, 1000, 1e-16), 1e4000L);
    EXPECT_EQ(static_cast<double>(DecimalRoundDouble(2.5, -1000000000)), 0.0);
}

// The double nearest 1.015 lies below it, so plain rounding gives 1.01.
TEST(RoundTo, SemInstalarArredondaOValorBinario) {
    EXPECT_EQ(RoundTo(1.015, -2), 1.01);
}

TEST(RoundTo, InstaladoArredondaDecimalmenteMetadeParaPar) {
    InstalaDecimalRound();
    // 1.005 is a decimal tie between 1.00 and 1.01, settled on the even 1.00.
    EXPECT_EQ(RoundTo(1.005, -2), 1.0);
    EXPECT_EQ(RoundTo(1.015, -2), 1.02);
    EXPECT_EQ(RoundTo(2.675, -2), 2.68);
    // RoundTo counts digits the other way from DecimalRound: -2 keeps two decimals and 2 rounds to
    // hundreds, so 1250 ties to the even 1200.
    EXPECT_EQ(RoundTo(1250, 2), 1200);
    EXPECT_EQ(RoundTo(2.5, 0), 2);
}

} // namespace
