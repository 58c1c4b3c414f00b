#pragma once

#include <QByteArray>
#include <QString>

// The updater's own settings: the values of "Software\Orvanta\Renovex", their
// names and what each one is when it is absent, in one place for every part
// that reads or writes them (the wizard, the server requests, renovex-pacote).
// Reads never fail: a missing key, a missing value or a value of another type
// gives the default. Writes raise ERegistryException as TOrvRegistry does.
namespace ConfiguracaoRenovex {

inline constexpr char Chave[] = "Software\\Orvanta\\Renovex";

// Value names.
namespace Valor {
inline constexpr char Auto[] = "Auto";
inline constexpr char BD[] = "BD";
inline constexpr char Base[] = "Base";
inline constexpr char Servidor[] = "Servidor";
inline constexpr char ChaveAcesso[] = "ChaveAcesso";
inline constexpr char SenhaPacote[] = "SenhaPacote";
inline constexpr char PastaCopias[] = "PastaCopias";
inline constexpr char CopiasMantidas[] = "CopiasMantidas";
} // namespace Valor

// The maker's own password of the packages' archives, taken when the setting
// is absent; kept here so that the program's code holds it nowhere else.
inline constexpr char SenhaPacotePadrao[] = "lakrun";

// "Auto": install as soon as the downloads end; on when the number is above 0.
bool Auto();
void GravaAuto(bool Ligado);

// "BD": the connection chosen last time; empty when none was.
QString BD();
void GravaBD(const QString& Nome);

// "Base": the folder under which each system has a folder of its own.
QString Base();
void GravaBase(const QString& Pasta);

// "Servidor": base address of the maker's web server; empty when not set.
QString Servidor();

// "ChaveAcesso": the key of the day's access token, shared with
// renovex-servidor; empty when not set.
QByteArray ChaveAcesso();

// "SenhaPacote": the password of the update packages' archives.
QString SenhaPacote();

// "PastaCopias": where each update run keeps what it replaced (the database's
// copy, the previous programs and reports), so that it can be undone; by
// default "orvanta/Renovex/Copias" in the user's data folder (XDG).
QString PastaCopias();

// "CopiasMantidas": how many runs are kept there, the newest ones; at least 1
// (3 when absent or not a positive number).
int CopiasMantidas();

} // namespace ConfiguracaoRenovex
