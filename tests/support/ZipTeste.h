#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace suporte {

// One entry of an archive a test crafts with libzip.
struct EntradaTeste {
    enum class Cifra { Nenhuma, Pkware, Aes256 };
    QString nome;
    QByteArray conteudo;
    Cifra cifra = Cifra::Nenhuma;
    bool compacta = true;
    bool link = false; // stored as a Unix symbolic link whose target is the content
};

// Writes an archive with exactly these entries (any name, even one no archiver
// would write); a failure fails the running test.
void CriaZip(const QString& arquivo, const std::vector<EntradaTeste>& entradas, const QByteArray& senha = {});

// The archive of Info-ZIP's `zip` of the files below pasta (paths relative to
// it), with -P senha when given and the extra options; true when it ran well.
bool ZipDoUtilitario(const QString& arquivo, const QString& pasta, const QStringList& arquivos,
                     const QString& senha = {}, const QStringList& opcoes = {});

// An archive with no entry at all: the end record alone.
QByteArray ZipVazio();

// Bytes of a given size, half random and half a repeated text, as programs are.
QByteArray ConteudoDePrograma(qsizetype tamanho, quint32 semente);

} // namespace suporte
