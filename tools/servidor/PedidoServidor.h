#pragma once

#include <QString>
#include <string>

// The parts of a request that renovex-servidor reads itself, apart from the
// server library: what reaches the log, which file a path names, and how a
// percent-encoded address is decoded.

// The request target as the log shows it: every "app" value of the query
// masked (whatever the case or percent-encoding of its name), and every
// control character and byte that is not printable ASCII written as "\xNN",
// so a request can neither hide the token nor forge or break log lines.
QString AlvoParaLog(const std::string& Alvo);
// Any text of the request (the method) for the log, escaped the same way.
QString TextoParaLog(const std::string& Texto);

// The file a published address names: a plain file name of the folder
// itself (no "/", no "..", no NUL); empty for anything else.
QString NomeNaPasta(const std::string& Nome);

// Decodes "%XX" in place and answers the new length, as the server library
// asks of it. "%00" stays as it stands: a NUL would cut the name short
// ("AT-KTR.EXE%00.txt" would name "AT-KTR.EXE"). Malformed escapes stay too.
size_t DesfazEscapes(char* Texto);
