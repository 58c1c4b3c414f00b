#pragma once

#include <QByteArray>
#include <QDate>

// The request for a package does not say which company asks for it, so the
// token is accepted when it is the day's token of any company number the
// updater can hold. Without a key no token is accepted.
inline constexpr int MaiorEmpresa = 9999;

bool TokenAceito(const QByteArray& token, const QByteArray& chave, QDate dia);
