#pragma once

#include <QByteArray>
#include <QDate>
#include <mutex>
#include <vector>

// Decides whether a package request carries the day's token. The request does
// not say which company asks, so a token is accepted when it is the token of
// any company number the updater can hold, for the server's day or the day
// before or after it: a workstation near midnight, or in another time zone,
// asks with its own day's token. Without a key no token is accepted.
class AcessoPacotes {
public:
    static constexpr int MaiorEmpresa = 9999;

    explicit AcessoPacotes(QByteArray chave) : FChave(std::move(chave)) {}

    // From any thread.
    bool TokenAceito(const QByteArray& token, QDate dia);

private:
    const QByteArray FChave;
    std::mutex FTrava;
    // The tokens of the days around FDia, one per company and day: computed
    // once a day, not per request.
    QDate FDia;
    std::vector<QByteArray> FTokens;
};
