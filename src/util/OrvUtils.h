#pragma once

#include "util/OrvRegistry.h"

#include <QByteArray>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>

// The general routines that every part of the system shares. Errors are
// raised as EOrvErro/EInOutError (platform/OrvExcecoes.h) with Portuguese texts.

// A set of character codes 0..255 (Delphi's set of AnsiChar).
using TConjuntoCaracteres = std::bitset<256>;
TConjuntoCaracteres Conjunto(const QString& caracteres);

// Position (from 1) of the first program argument that names Switch, or -1.
// Arguments are QCoreApplication::arguments() without the program itself.
int ParametroLinha(const QString& Switch, const TConjuntoCaracteres& SwitchChars,
                   const TConjuntoCaracteres& Separators, bool SwitchRequired);
// The same over a given argument list (the program's path not included).
int ParametroLinha(const QStringList& Argumentos, const QString& Switch,
                   const TConjuntoCaracteres& SwitchChars, const TConjuntoCaracteres& Separators,
                   bool SwitchRequired);

// Special folder 0..12 (always ending with "/"); other numbers give "/".
QString GetPastaSistema(int Numero);

// Windows version class: Linux answers 14, the current generation.
int VersaoWindows();

// "A.B.C.D" of a PE version resource or of an ELF .note.package; raises
// EOrvErro "Erro ao buscar informações de versão do arquivo NAME!" otherwise.
QString VersaoArquivo(const QString& FileName);

// A path in the user's private temporary folder that does not exist yet:
// prefix (first three characters), a unique part, then Extension in place of
// ".tmp" (callers pass the dot themselves).
QString GetTempFile(const QString& Prefix, const QString& Extension);

// True when the file cannot be opened for reading and writing, is being
// executed, is locked, or is open or mapped by another process.
bool ArquivoEmUso(const QString& FileName);

// Waits while the interface stays alive, without spinning a core.
void Espera(quint32 Milliseconds);

inline constexpr quint32 INFINITE = 0xFFFFFFFFu;

// Starts Program with Parameters (split by the Windows rules into arguments)
// and, when Milliseconds is not 0, waits for it; a program that outlives the
// time is ended with exit code 1 and the result is false.
bool ExecutaEspera(const QString& Program, const QString& Parameters, int ShowMode, quint32 Milliseconds,
                   quint32& ExitCode);
// The same, telling also the signal that ended the program (Signal; 0 when it
// ended by itself, ExitCode then 128 + the signal, as a shell reports it). A
// program ended for outliving the time is reported by the result alone.
bool ExecutaEspera(const QString& Program, const QString& Parameters, int ShowMode, quint32 Milliseconds,
                   quint32& ExitCode, int& Signal);

// Deletes everything below Folder and Folder itself. Symbolic links are
// removed, never followed; a mount point is emptied but kept. Raises
// EInOutError with the system's message at the first failure.
void ApagaPasta(const QString& Folder);

// Account name of a security identifier ("S-1-5-32-545" is the group "users").
QString NomeDaConta(const QString& Sid);
// Gives the account full access to the file or folder (POSIX ACL, inherited by
// what a folder holds). False when the list cannot be set.
bool ConcedeAcessoTotal(const QString& Path, const QString& Sid);

// Scales a byte count and answers its unit: "b", "kb", "mb" or "gb".
QString UnidadeTamanho(double& Value);

// Position (from 1) of the last Ch in Text, or -1.
int UltimaPosicao(const QString& Text, QChar Ch);

QString RemoveCaracteres(const QString& Text, const TConjuntoCaracteres& Set);
QByteArray RemoveCaracteres(const QByteArray& Text, const TConjuntoCaracteres& Set);

// The system's message for the calling thread's last error (errno).
QString ErroSistema();
// "%s ($%.8X)" of the message and the code.
QString ErroSistemaCodigo();
QString ErroSistemaCodigo(quint32 Code);

// A date-time value (days from 1899-12-30, the fraction being the time of
// day) from a moment of local time, and back.
TDateTime ParaTDateTime(const QDateTime& DataHora);
QDateTime DeTDateTime(TDateTime Valor);
