#include "net/EnderecoIp.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>

bool EnderecoIp(const QString& Host) {
    // Digits, hexadecimal letters and separators only: inet_aton would also
    // take an address followed by a blank and anything after it.
    const bool soEndereco = !Host.isEmpty() && std::all_of(Host.begin(), Host.end(), [](QChar c) {
        return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')) ||
               c == QLatin1Char('x') || c == QLatin1Char('X') || c == QLatin1Char('.') ||
               c == QLatin1Char(':');
    });
    if (!soEndereco) {
        return false;
    }
    const QByteArray texto = Host.toLatin1();
    // inet_aton, not inet_pton, for IPv4: it takes the short and numeric
    // forms ("127.1", "2130706433") that resolvers accept as addresses too.
    in_addr v4{};
    in6_addr v6{};
    return ::inet_aton(texto.constData(), &v4) != 0 || ::inet_pton(AF_INET6, texto.constData(), &v6) == 1;
}
