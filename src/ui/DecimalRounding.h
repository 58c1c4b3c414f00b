#pragma once

#include <QtGlobal>

// Decimal rounding of binary floating-point values. A value such as 2.675 is
// held a little below 2.675, so rounding its binary value to two decimals
// gives 2.67. DecimalRound widens the scaled value by a relative error bound
// (the fuzz) in both directions before it decides, so that a value that was
// meant as a decimal tie is rounded as that tie.

// Tie-breaking and directed modes. Any other value up to 255 rounds to the
// nearest integer of the scaled value without fuzz.
enum TDecimalRoundingCtrl : quint8 {
    drNone = 0,     // the value unchanged
    drHalfEven = 1, // ties to the even neighbour (banker's rounding)
    drHalfPos = 2,  // ties toward +infinity
    drHalfNeg = 3,  // ties toward -infinity
    drHalfDown = 4, // ties toward zero
    drHalfUp = 5,   // ties away from zero
    drRndNeg = 6,   // toward -infinity
    drRndPos = 7,   // toward +infinity
    drRndDown = 8,  // toward zero
    drRndUp = 9,    // away from zero
};

// Rounds Value to NDFD decimal fraction digits (negative NDFD rounds to tens,
// hundreds ...), treating values within MaxRelErr (relative, > 0) of a
// decision point as lying on it. Not-a-number and infinities pass unchanged.
// Throws EOrvErro when MaxRelErr is not greater than zero.
long double DecimalRound(long double Value, int NDFD, double MaxRelErr,
                         TDecimalRoundingCtrl Ctrl = drHalfEven);

// DecimalRound with the error bound that suits a value that went through a
// double (about 2.47 times the double epsilon).
long double DecimalRoundDouble(double Value, int NDFD, TDecimalRoundingCtrl Ctrl = drHalfEven);

// The program's rounding to a power of ten: Value rounded to a step of
// 10^Digit (Digit -2 keeps two decimals, 2 rounds to hundreds; -20..20).
// Every rounding of a number to a number of decimals goes through here.
double RoundTo(double Value, int Digit);

// Makes RoundTo round decimally, half to even, for the rest of the process.
// Until then it rounds the binary value (ties to even). Called once at
// start-up, before any window exists.
void InstalaDecimalRound();
