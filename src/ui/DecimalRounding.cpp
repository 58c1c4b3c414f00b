#include "ui/DecimalRounding.h"

#include "platform/OrvExcecoes.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Nearest integer, ties to even. The value stays a long double: a scaled
// value beyond the 64-bit integers is already integral and keeps its
// magnitude instead of overflowing a conversion.
long double Nearest(long double X) {
    return std::nearbyintl(X);
}

long double PotenciaDeDez(int Expoente) {
    long double P = 1.0L;
    // Past the largest extended value P stays infinite; stop multiplying.
    for (int i = 0; i < std::abs(Expoente) && std::isfinite(P); ++i)
        P *= 10.0L;
    return P;
}

// The mode's integer for the scaled value X with fuzz E.
long double Arredonda(long double X, long double E, TDecimalRoundingCtrl Ctrl) {
    switch (Ctrl) {
    case drHalfEven: {
        const long double Y = Nearest(X - E);
        return std::fmod(Y, 2.0L) != 0.0L ? Nearest(X + E) : Y;
    }
    case drHalfPos:
        return Nearest(X + E);
    case drHalfNeg:
        return Nearest(X - E);
    case drHalfDown:
        return Nearest(std::fabs(X) - E);
    case drHalfUp:
        return Nearest(std::fabs(X) + E);
    case drRndNeg:
        return Nearest(X + E - 0.5L);
    case drRndPos:
        return Nearest(X - E + 0.5L);
    case drRndDown:
        return Nearest(std::fabs(X) + E - 0.5L);
    case drRndUp:
        return Nearest(std::fabs(X) - E + 0.5L);
    default:
        return Nearest(X);
    }
}

bool ArredondaPeloModulo(TDecimalRoundingCtrl Ctrl) {
    return Ctrl == drHalfDown || Ctrl == drHalfUp || Ctrl == drRndDown || Ctrl == drRndUp;
}

// Rounding of the binary value, in force until InstalaDecimalRound runs.
double RoundToBinario(double Value, int Digit) {
    const double Passo = std::pow(10.0, Digit);
    return std::nearbyint(Value / Passo) * Passo;
}

double RoundToDecimal(double Value, int Digit) {
    return static_cast<double>(DecimalRoundDouble(Value, -Digit, drHalfEven));
}

std::atomic<double (*)(double, int)> FRoundTo{RoundToBinario};

} // namespace

long double DecimalRound(long double Value, int NDFD, double MaxRelErr, TDecimalRoundingCtrl Ctrl) {
    if (!std::isfinite(Value) || Ctrl == drNone)
        return Value;
    if (!(MaxRelErr > 0.0))
        throw EOrvErro(
            QStringLiteral("MaxRelErr param in call to DecimalRound() must be greater than zero."));
    const long double P = PotenciaDeDez(NDFD);
    const long double Erro = std::fabs(Value * MaxRelErr);
    const long double X = NDFD >= 0 ? Value * P : Value / P;
    // A value scaled past the largest extended value has no digits left at
    // that place to round.
    if (!std::isfinite(X))
        return Value;
    const long double E = NDFD >= 0 ? Erro * P : Erro / P;
    long double Resultado = Arredonda(X, E, Ctrl);
    if (NDFD >= 0)
        Resultado /= P;
    else if (Resultado != 0.0L) // zero stays zero even for a step beyond the largest value
        Resultado *= P;
    return ArredondaPeloModulo(Ctrl) && Value < 0 ? -Resultado : Resultado;
}

long double DecimalRoundDouble(double Value, int NDFD, TDecimalRoundingCtrl Ctrl) {
    // 5.481726184209375e-16, bits 3CC3C0000001E5ED.
    constexpr double MaxRelErrDbl = std::bit_cast<double>(std::uint64_t{0x3CC3C0000001E5EDull});
    return DecimalRound(Value, NDFD, MaxRelErrDbl, Ctrl);
}

double RoundTo(double Value, int Digit) {
    return FRoundTo.load()(Value, Digit);
}

void InstalaDecimalRound() {
    FRoundTo.store(RoundToDecimal);
}
