#pragma once

#include <QtGlobal>

// A floor under a transfer's speed: a transfer that stays below
// BytesPorSegundo for Segundos in a row is given up, so a server that
// trickles cannot hold an unattended run for ever. No floor with 0 bytes per
// second.
struct TVelocidadeMinima {
    qint64 BytesPorSegundo = 0;
    int Segundos = 0;
};
