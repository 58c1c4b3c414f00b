#pragma once

#include <QString>
#include <optional>

// The digest of an update package: SHA-256 of the file's bytes in lower-case
// hexadecimal, as the maker's web server publishes it in the catalogue
// ("Sha256") and the updater checks it. Both compute it here, so they can
// never disagree on its form. Nothing when the file cannot be read whole.
std::optional<QString> ResumoPacote(const QString& Arquivo);

// The digest and the number of bytes it covers, from one read of the file:
// a file that changes meanwhile cannot pair one version's size with
// another's digest.
struct MedidaPacote {
    QString Sha256;
    qint64 Tamanho = 0;
};
std::optional<MedidaPacote> MedePacote(const QString& Arquivo);

// Whether a text has the form of a published digest (64 hexadecimal digits).
bool FormaDeResumo(const QString& Texto);
