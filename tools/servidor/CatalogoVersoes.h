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
//    Assinatura="...">
// with Versao, DB and Data from the system's section of "versoes.ini",
// Tamanho the package's size and Sha256 its digest (from versoes.ini when
// given there, else computed from the file); Assinatura, the maker's
// signature of the package's statement, only when the section has one. A package whose section is
// missing or holds a value the updater could not read is left out, and aviso
// is told why.
QByteArray CatalogoVersoes(const QString& pasta, ResumosPacotes& resumos,
                           const std::function<void(const QString&)>& aviso);
