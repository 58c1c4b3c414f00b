#pragma once

#include <QString>

// True when Host, as a URL gives it (IPv6 without brackets), is an IPv4 or
// IPv6 address rather than a name: such a host has no domains above it and is
// checked against a certificate's addresses, not its names.
bool EnderecoIp(const QString& Host);
