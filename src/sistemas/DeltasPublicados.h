#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace plataforma {
class ArquivoIni;
}

// The deltas published beside a system's package: each rebuilds the new
// program from one earlier program, which the workstation recognises by its
// SHA-256. The maker's tool writes them into versoes.ini, the server
// publishes them in the system's tag, and the wizard reads them there.
struct DeltaPublicado {
    QString Arquivo;    // the delta's file name beside the package (versoes.ini only)
    qint64 Tamanho = 0; // the delta file's size
    QString Sha256;     // the delta file's digest
    QString Base;       // the digest of the earlier program it applies to

    bool operator==(const DeltaPublicado&) const = default;
};

// No release keeps more earlier programs than this; a catalogue that lists
// more is not read.
constexpr int MaisDeltas = 64;

// versoes.ini, section of the system: Delta1 (file name), Delta1Tamanho,
// Delta1Sha256, Delta1Base, then Delta2 ..., numbered from 1 without gaps.
// Raises EFormatoInvalido naming the key that is missing or malformed.
std::vector<DeltaPublicado> LeDeltasIni(const plataforma::ArquivoIni& Ini, const QString& Sigla);
// Replaces the system's delta keys by these.
void GravaDeltasIni(plataforma::ArquivoIni& Ini, const QString& Sigla,
                    const std::vector<DeltaPublicado>& Deltas);

// The value of the tag's "Deltas" attribute: per delta "BASE:TAMANHO:SHA256"
// (lower-case hex and decimal digits), separated by one blank. No capital
// letter, no quote, no ">": the updater's readers, which take the first
// occurrence of an attribute's name, can never land inside it.
QString TextoDeltas(const std::vector<DeltaPublicado>& Deltas);
// The deltas of such a value (Arquivo empty); nothing when it is malformed.
std::optional<std::vector<DeltaPublicado>> LeTextoDeltas(const QString& Texto);
