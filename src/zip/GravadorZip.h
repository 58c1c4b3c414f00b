#pragma once

#include "zip/ZipRaii.h"

#include <QByteArray>
#include <QString>

namespace compactacao {

// Writes a new ZIP archive with libzip. With a password every entry is
// encrypted with the traditional PKWARE cipher, the one every reader of
// passworded archives knows. Nothing is written until Fecha.
class GravadorZip {
public:
    // Raises EInOutError when the archive cannot be created.
    GravadorZip(const QString& Arquivo, const QByteArray& Senha);

    // Adds the file Origem as the entry Nome; deflated when Compacta is set,
    // stored otherwise (an archive inside an archive gains nothing).
    void AdicionaArquivo(const QString& Nome, const QString& Origem, bool Compacta);
    // Adds every file below Pasta under its path relative to Pasta, in name order.
    void AdicionaPasta(const QString& Pasta);
    // Writes the archive; raises EInOutError with libzip's reason.
    void Fecha();

private:
    [[noreturn]] void Falha(const QString& oque) const;

    QString FArquivo;
    QByteArray FSenha;
    ZipPtr FZip;
};

} // namespace compactacao
