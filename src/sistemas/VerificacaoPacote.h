#pragma once

#include "sistemas/DeclaracaoPacote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The updater's checks of a signed package, apart from any window. Each check
// answers why it refuses, in Portuguese, to follow the system's name in the
// row's message; an empty text accepts.

// A public key as the maker hands it out and the machine's store pins it:
// one line of base64 of its 32 raw bytes. Blanks around it do not count.
QString TextoChavePublica(const QByteArray& Publica);
std::optional<QByteArray> ChavePublicaDoTexto(const QString& Texto);

// The entries of the pinned-keys value. An entry that is no key is kept
// apart, so that it can be reported; it still counts as pinned, since the
// machine's owner meant to pin something, but it accepts nothing.
struct ChavesPublicas {
    std::vector<QByteArray> Validas;
    QStringList Invalidas;

    bool Fixadas() const { return !Validas.empty() || !Invalidas.empty(); }
};
ChavesPublicas InterpretaChavesPublicas(const QStringList& Entradas);

// The statement built from the catalogue is signed, in Assinatura (128
// hexadecimal digits), by one of the keys.
QString VerificaAssinatura(const DeclaracaoPacote& Declaracao, const QString& Assinatura,
                           const ChavesPublicas& Chaves);

// The rollback rule: a signed statement dated before the last one installed
// for the system is refused; the same date again is a reinstall and passes.
// DataInstalada empty (or not a date of the statement's layout): nothing
// installed yet.
QString VerificaRetrocesso(const QString& Data, const QString& DataInstalada);

// The package's bytes, measured by the caller, are the ones signed.
QString ConfereBytes(const DeclaracaoPacote& Declaracao, qint64 Tamanho, const QString& Sha256);
// The same, measuring the file.
QString ConfereArquivo(const DeclaracaoPacote& Declaracao, const QString& Arquivo);
