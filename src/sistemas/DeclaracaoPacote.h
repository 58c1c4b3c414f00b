#pragma once

#include <QByteArray>
#include <QString>

// The statement that the maker signs for one update package: what it is
// (system, version, database revision, publication date) bound to its bytes
// (size and SHA-256). Its text is the exact message of the Ed25519
// signature, so the maker's tool and the updater must build it alike:
//
//   renovex-declaracao-pacote 1\n
//   Sigla=KTR\n
//   Versao=5.3.0.1\n
//   DB=121\n
//   Data=2024-05-17 10:30:05\n
//   Tamanho=20971520\n
//   Sha256=<64 lower-case hexadecimal digits>\n
//
// UTF-8, one line per field in this order, each ended by one line feed (the
// last too), nothing else: no blanks around "=", no carriage return. DB and
// Tamanho in decimal without leading zeros ("-" only before a negative DB). A later version of the
// format adds its lines after Sha256 and raises the number on the first line.
//
// A package published with deltas is rebuilt on the workstation from the
// installed program, so its statement also binds what the rebuilt files must
// be. That is version 2: the first line says "renovex-declaracao-pacote 2"
// and two lines follow Sha256:
//
//   Sha256Executavel=<64 lower-case hex digits: the new program>\n
//   Sha256Relatorios=<64 lower-case hex digits, or nothing when the package has no reports archive>\n
//
// The number on the first line fixes the set of lines, so neither version's
// text can be read as the other's, and a statement without deltas is the
// version-1 text exactly as before.
struct DeclaracaoPacote {
    QString Sigla;  // acronym of one of the maker's systems, exact case
    QString Versao; // program version text, no control character, no "<", ">" or double quote
    qint32 DB = 0;  // database revision
    QString Data;   // "AAAA-MM-DD hh:mm:ss", a real date and time of day
    qint64 Tamanho = 0;
    QString Sha256; // the package file's digest, 64 hexadecimal digits
    // Version 2 only (empty in version 1): the digests of the new program and
    // of the package's reports archive (empty when it has none).
    QString Sha256Executavel = {};
    QString Sha256Relatorios = {};

    bool operator==(const DeclaracaoPacote&) const = default;
};

// Whether a version text can stand in the statement and in the catalogue: not
// empty, on one line, and without the characters that end a value or a tag
// there (double quote, "<", ">").
bool VersaoDeclarada(const QString& Versao);

// Whether Data has the layout "AAAA-MM-DD hh:mm:ss" exactly and names a real
// date and time of day. Such texts compare in time order as plain text.
bool DataDeclarada(const QString& Data);

// Why the statement cannot be written unambiguously (in Portuguese, naming
// the field); empty when it can.
QString ProblemaDeclaracao(const DeclaracaoPacote& Declaracao);

// The text above. Raises EFormatoInvalido with ProblemaDeclaracao's reason
// when the statement has one; the digest is written in lower case.
QByteArray TextoDeclaracao(const DeclaracaoPacote& Declaracao);
