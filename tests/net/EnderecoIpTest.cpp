// Which hosts are addresses: they get no domain cookies and their
// certificates are checked against addresses, not names.
#include "net/EnderecoIp.h"

#include <gtest/gtest.h>

TEST(EnderecoIp, DistingueEnderecosDeNomes) {
    const std::vector<std::pair<QString, bool>> casos = {
        {QStringLiteral("127.0.0.1"), true},
        {QStringLiteral("10.1"), true},       // short form, as resolvers read it
        {QStringLiteral("0x7f.0.0.1"), true}, // hexadecimal part
        {QStringLiteral("::1"), true},
        {QStringLiteral("fe80::a:b"), true},
        {QStringLiteral("::ffff:192.168.0.1"), true},
        {QStringLiteral("www.orvanta.com.br"), false},
        {QStringLiteral("localhost"), false},
        {QStringLiteral("cafe"), false},
        {QStringLiteral("1.2.3.4.5"), false},
        {QStringLiteral("1.2.3.4 x"), false},
        {QStringLiteral("1.2.3.4.com"), false},
        {QStringLiteral("::g"), false},
        {QStringLiteral("１.2.3.4"), false}, // a full-width digit
        {QString(), false},
    };
    for (const auto& [host, endereco] : casos) {
        EXPECT_EQ(EnderecoIp(host), endereco) << host.toStdString();
    }
}
