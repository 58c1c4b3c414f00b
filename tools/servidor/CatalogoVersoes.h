#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class ResumosPacotes;

// The packages that a folder publishes and the version catalogue built from
// them, as the updater reads it from "/versoes.asp".

// File name of a system's update package ("AT-KTR.EXE", "ORVZMTQ.EXE"); empty
// for a text that is not the acronym of one of the maker's systems (case counts).
QString PacoteDaSigla(const QString& sigla);

// One tag per system whose package lies in the folder:
//   <Sistema Sigla="KTR" DB="57" Data="2024-05-17 10:30:05" Tamanho="123456" Versao="1.2.3.4" Sha256="..."
//    Assinatura="..." Sha256Executavel="..." Sha256Relatorios="..." Deltas="BASE:TAMANHO:SHA256 ...">
// with Versao, DB and Data from the system's section of "versoes.ini",
// Tamanho the package's size and Sha256 its digest (from versoes.ini when
// given there, else computed from the file); Assinatura, the maker's
// signature of the package's statement, only when the section has one; the
// digests of the files a delta rebuilds and the deltas (those whose files lie
// in the folder as listed), only when the package was published with deltas. A package whose section is
// missing or holds a value the updater could not read is left out, and aviso
// is told why.
QByteArray CatalogoVersoes(const QString& pasta, ResumosPacotes& resumos,
                           const std::function<void(const QString&)>& aviso);

// The file name of the delta of the system Sigla that applies to the earlier
// program of digest Base, as versoes.ini lists it; empty when there is none
// (or the name is not a plain file name of the folder).
QString DeltaDaSigla(const QString& pasta, const QString& sigla, const QString& base);
