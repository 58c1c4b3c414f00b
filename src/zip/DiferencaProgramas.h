#pragma once

#include <QByteArray>
#include <vector>

namespace compactacao {

// One step of rebuilding the new program from the earlier one: move Salto
// bytes in the earlier program, rebuild Soma bytes as the earlier program's
// bytes there plus a difference, then take Copia bytes as they are. Soma and
// Copia are never both zero, so every step makes progress.
struct PassoDelta {
    qint64 Salto = 0;
    qint64 Soma = 0;
    qint64 Copia = 0;
};

// The steps that rebuild Novo from Anterior, found by approximate matching
// over a suffix array of Anterior: a region of the new program is rebuilt
// from the earlier one wherever at least half of its bytes are equal, since
// the differences there (displacements that all moved by one constant) cost
// far less than the bytes themselves. The regions rebuilt and the bytes
// taken as they are add up to Novo's size.
std::vector<PassoDelta> ComparaProgramas(const QByteArray& Anterior, const QByteArray& Novo);

} // namespace compactacao
