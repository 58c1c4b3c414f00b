#pragma once

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QString>
#include <mutex>
#include <optional>

// The SHA-256 of each published file, computed once per version of the file
// (its size and modification time): the catalogue is asked for far more
// often than a package changes, and hashing every package on every request
// would make each catalogue cost as much as sending all the packages.
class ResumosPacotes {
public:
    // From any thread. Nothing when the file cannot be read.
    std::optional<QString> Resumo(const QFileInfo& arquivo);

private:
    struct Versao {
        qint64 tamanho = -1;
        QDateTime modificado;
        QString resumo;
    };
    std::mutex FTrava;
    QHash<QString, Versao> FResumos;
};
