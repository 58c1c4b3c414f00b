#pragma once

#include "sistemas/DeltasPublicados.h"

#include <QString>
#include <QStringList>
#include <vector>

class QTemporaryDir;

// The deltas of a new package against the packages of earlier releases
// (--anterior): one per earlier program, each rebuilding the new program and,
// when the reports archive changed since that package, carrying it whole.
// The files wait under hidden names in the output folder until Publica puts
// them in place; whatever was not published is removed when this goes.
class DeltasPacote {
public:
    DeltasPacote() = default;
    ~DeltasPacote();
    DeltasPacote(DeltasPacote&&) noexcept;
    DeltasPacote& operator=(DeltasPacote&&) noexcept;

    // Reads each earlier package (its ZIPDATA, with the packages' password)
    // of the system Sigla; Executavel and Relatorios (empty: none) are what
    // the new package holds. Raises EOrvErro naming the package at fault.
    static DeltasPacote Gera(const QString& Sigla, const QString& Executavel, const QString& Relatorios,
                             const QStringList& Anteriores, const QString& Saida,
                             const QTemporaryDir& Temporaria);

    const std::vector<DeltaPublicado>& Deltas() const { return FDeltas; }
    // The digests the package's statement binds (empty without deltas).
    const QString& Sha256Executavel() const { return FSha256Executavel; }
    const QString& Sha256Relatorios() const { return FSha256Relatorios; }

    void Publica();
    // After the section is published: removes the delta files that the
    // previous section listed and the new one does not.
    void ApagaObsoletos(const std::vector<DeltaPublicado>& Anteriores) const;

private:
    QString FSaida;
    std::vector<DeltaPublicado> FDeltas;
    QStringList FTemporarios; // one per delta, same order
    QString FSha256Executavel;
    QString FSha256Relatorios;
};
