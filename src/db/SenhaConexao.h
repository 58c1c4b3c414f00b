#pragma once

#include <QString>

// The encoded password "xPassword" of the connection definitions, in the form
// the maker's other systems read: the code of every character as upper-case
// hexadecimal of at least two digits, that text in standard Base64, broken
// into lines of 76 characters by CR LF.
QString CodificaSenha(const QString& Texto);

// The password back from its encoded form. Never fails: decoding stops at the
// first pair that is not hexadecimal, and an odd last character is ignored.
QString DecodificaSenha(const QString& Texto);
