#pragma once

#include <QString>

// The PIN of a token: the first line of the standard input when that is not
// a terminal (a script pipes it in), otherwise asked on the terminal with
// the echo off. Empty when nothing was given.
QString PedePin(const QString& Certificado);
