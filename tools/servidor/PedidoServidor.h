#pragma once

#include <QString>
#include <string>
#include <utility>
#include <vector>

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
// itself (no "/", no "..", no NUL) that is not hidden (starts with "."): a
// maker's ".git", ".htpasswd" or editor's scratch file is not published.
// Empty for anything else.
QString NomeNaPasta(const std::string& Nome);

// Decodes "%XX" in place and answers the new length, as the server library
// asks of it. "%00" stays as it stands: a NUL would cut the name short
// ("AT-KTR.EXE%00.txt" would name "AT-KTR.EXE"). Malformed escapes stay too.
size_t DesfazEscapes(char* Texto);

// Whether a request's framing could be read one way here and another way by a
// proxy in front, which would then take the rest of this request for the next
// one: "Content-Length" given twice or not a plain number, "Content-Length"
// together with "Transfer-Encoding", or a GET or HEAD, which carry no body,
// with a "Transfer-Encoding" or a "Content-Length" other than 0. Header names
// in any case, as the client sent them.
using CabecalhosPedido = std::vector<std::pair<std::string, std::string>>;
bool EnquadramentoAmbiguo(const std::string& Metodo, const CabecalhosPedido& Cabecalhos);
