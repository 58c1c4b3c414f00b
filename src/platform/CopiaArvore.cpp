/*
 * Copies a folder tree recursively without following links, and swaps two paths in one step.
 * CopiaArvore creates each destination folder with its source's mode and skips symbolic links. It
 * copies each regular file's bytes through CopiaTrecho and then gives the copy the source's mode.
 * TrocaCaminhos relies on renameat2 with RENAME_EXCHANGE.
 */
#include "platform/CopiaArvore.h"

#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

namespace plataforma {

namespace {

[[noreturn]] void Falha(const QString& Mensagem, const QString& Caminho, int Erro) {
    throw EInOutError(Mensagem.arg(Caminho, qt_error_string(Erro)), Erro);
}

} // namespace

void CopiaArvore(const QString& Origem, const QString& Destino) {
    struct stat pasta {};
    // lstat rather than stat, so a link to a folder is refused instead of followed.
    if (::lstat(QFile::encodeName(Origem).constData(), &pasta) != 0 || !S_ISDIR(pasta.st_mode)) {
        Falha(QStringLiteral("Não foi possível copiar a pasta \"%1\": %2"), Origem, errno ? errno : ENOTDIR);
    }
    // mkdir fails on an existing Destino, so nothing already there is merged into; the umask may
    // narrow the mode given.
    if (::mkdir(QFile::encodeName(Destino).constData(), pasta.st_mode & 07777) != 0) {
        Falha(QStringLiteral("Não foi possível criar a pasta \"%1\": %2"), Destino, errno);
    }
    const QFileInfoList itens =
        QDir(Origem).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& item : itens) {
        const QString destino = Destino + u'/' + item.fileName();
        // Links are dropped before isDir and isFile are asked, because both of those follow links.
        if (item.isSymLink()) {
            continue;
        }
        if (item.isDir()) {
            CopiaArvore(item.filePath(), destino);
        } else if (item.isFile()) {
            // The copy is created with 0600; chmod then sets the source's full mode, whatever the
            // umask took away.
            CopiaTrecho(item.filePath(), 0, item.size(), destino, 0600);
            struct stat arquivo {};
            if (::stat(QFile::encodeName(item.filePath()).constData(), &arquivo) != 0 ||
                ::chmod(QFile::encodeName(destino).constData(), arquivo.st_mode & 07777) != 0) {
                Falha(QStringLiteral("Não foi possível copiar \"%1\": %2"), item.filePath(), errno);
            }
        }
    }
}

void TrocaCaminhos(const QString& Um, const QString& Outro) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(Um).constData(), AT_FDCWD,
                    QFile::encodeName(Outro).constData(), RENAME_EXCHANGE) != 0) {
        Falha(QStringLiteral("Não foi possível trocar \"%1\" de lugar: %2"), Um, errno);
    }
}

} // namespace plataforma
