#pragma once

#include <QByteArray>
#include <QDate>
#include <mutex>
#include <vector>

// Decides whether a package request carries the day's token. The request does
// not say which company asks, so a token is accepted when it is the day's
// token of any company number the updater can hold. Without a key no token
// is accepted.
class AcessoPacotes {
public:
    static constexpr int MaiorEmpresa = 9999;

    explicit AcessoPacotes(QByteArray chave) : FChave(std::move(chave)) {}

    // From any thread.
    bool TokenAceito(const QByteArray& token, QDate dia);

private:
    const QByteArray FChave;
    std::mutex FTrava;
    // The tokens of FDia, one per company: computed once a day, not per request.
    QDate FDia;
    std::vector<QByteArray> FTokens;
};
