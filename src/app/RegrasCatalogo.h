#pragma once

#include "sistemas/OrvTypes.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// The rules by which the wizard reads the maker's version catalogue and
// fills its download list, apart from any window.

// The catalogue's bytes as one text: UTF-8 when they are valid UTF-8, else
// Windows-1252, with every line break removed (a tag may be split over lines).
QString TextoCatalogo(const QByteArray& Bytes);

// Moves the characters up to and including the first ">" from the front of
// Texto into Tag; false, and nothing moved, when Texto holds no ">".
bool ProximaTag(QString& Texto, QString& Tag);

// The value of attribute Nome in Tag: from the first occurrence of Nome
// anywhere in the tag, the characters after the next double quote up to the
// following one (or the end of the tag). Empty when Nome does not occur.
QString ValorAtributo(const QString& Nome, const QString& Tag);

// Copies the values of a tag that describes a system (it holds "Sistema")
// into every record of that acronym (exact case). Raises EOrvErro when "DB"
// or "Tamanho" is not a decimal integer, "Data" is too short or has a
// non-number in a number's place, or "Sha256" is neither absent nor 64
// hexadecimal digits. The deltas ("Sha256Executavel", "Sha256Relatorios",
// "Deltas") are read when all three are well formed, and ignored otherwise.
void AplicaTag(const QString& Tag, std::vector<std::unique_ptr<TOrvAppReg>>& Lista);

// "AAAA-MM-DD hh:mm:ss" (any separators) as a date-time value; 0 when the
// date or the time does not exist. Raises EOrvErro when the text is shorter
// than 19 characters or a number's place holds something else.
double DataCatalogo(const QString& Texto);

// "DD/MM/YY hh:mm" of a date-time value; 0 is "30/12/99 00:00".
QString TextoDataHora(double DataHora);

// A "." before every third digit from the right, never in front: "1.000".
QString FormataMilhar(const QString& Digitos);

// A progress gauge counts in int: a byte total beyond that range is shown in
// steps of this many bytes (1 for any total up to 2 GiB).
qint64 PassoGauge(qint64 Total);
