#pragma once

#include <QByteArray>
#include <QString>

// Checks the digits of a CPF (11) or CNPJ (14) by the federal tax registry's
// check-digit rules. Characters other than digits are skipped, but any letter
// makes the text invalid. On success Texto takes the formatted number
// ("000.000.000-00" or "00.000.000/0000-00"); otherwise it is left as it was.
bool ValidaCPFCNPJ(QString& Texto, bool CNPJ, bool CPF);

// The formatted CPF or CNPJ that an encoded subject alternative name
// extension (the DER value of 2.5.29.17) carries in its ICP-Brasil other
// names, the company's CNPJ preferred; empty when there is none or its check
// digits are wrong. Raises EOrvErro when the extension cannot be decoded.
QString CPFCNPJDosNomesAlternativos(const QByteArray& Extensao);
