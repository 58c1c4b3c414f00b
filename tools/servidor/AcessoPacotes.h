#pragma once

#include <QByteArray>
#include <QDate>
#include <mutex>
#include <string>
#include <unordered_set>

// Decides whether a package request carries the day's token. The request does
// not say which company asks, so a token is accepted when it is the token of
// any company number the updater can hold, for the server's day or the day
// before or after it: a workstation near midnight, or in another time zone,
// asks with its own day's token. Without a key no token is accepted.
class AcessoPacotes {
public:
    static constexpr int MaiorEmpresa = 9999;

    explicit AcessoPacotes(QByteArray chave);

    // From any thread.
    bool TokenAceito(const QByteArray& token, QDate dia);

private:
    // The token under a key drawn when the server starts and kept in memory
    // only: what a lookup's time depends on is unrelated to any token a
    // client could send.
    std::string Vendado(const QByteArray& token) const;

    const QByteArray FChave;
    const QByteArray FVenda;
    std::mutex FTrava;
    // The tokens of the days around FDia, one per company and day, as
    // Vendado gives them: computed once a day, not per request.
    QDate FDia;
    std::unordered_set<std::string> FTokens;
};
