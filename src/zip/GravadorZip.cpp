/*
 * Builds a new archive through libzip. The constructor opens the file with truncation, each added
 * file becomes a source that the archive owns once it is added, and Fecha writes everything at
 * once. Every failure is raised as EInOutError, carrying libzip's own text where libzip is the
 * part that failed.
 */
#include "zip/GravadorZip.h"

#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>

namespace compactacao {

// zip_open reports failure only as a bare code, so the code is put into an error structure
// together with errno, and libzip turns both into the message.
GravadorZip::GravadorZip(const QString& Arquivo, const QByteArray& Senha) : FArquivo(Arquivo), FSenha(Senha) {
    int codigo = 0;
    FZip.reset(zip_open(QFile::encodeName(Arquivo).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo));
    if (!FZip) {
        ErroZip erro;
        zip_error_set(erro.Ptr(), codigo, errno);
        throw EInOutError(
            QStringLiteral("Não foi possível criar \"%1\": %2").arg(Arquivo, QString::fromUtf8(erro.Texto())),
            codigo);
    }
}

void GravadorZip::Falha(const QString& oque) const {
    throw EInOutError(QStringLiteral("Não foi possível gravar \"%1\" (%2): %3")
                          .arg(FArquivo, oque, QString::fromUtf8(zip_strerror(FZip.get()))),
                      0);
}

void GravadorZip::AdicionaArquivo(const QString& Nome, const QString& Origem, bool Compacta) {
    // The source is checked first so that a missing file is reported with ENOENT and its own path.
    if (!QFile::exists(Origem)) {
        throw EInOutError(QStringLiteral("Arquivo não encontrado: %1").arg(Origem), ENOENT);
    }
    FonteZipPtr fonte(zip_source_file(FZip.get(), QFile::encodeName(Origem).constData(), 0, -1));
    if (!fonte) {
        Falha(Origem);
    }
    // When zip_file_add fails it leaves the source with the caller, so fonte still frees it when
    // Falha throws. ZIP_FL_OVERWRITE makes a second file with the same Nome replace the first.
    const zip_int64_t indice =
        zip_file_add(FZip.get(), Nome.toUtf8().constData(), fonte.get(), ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (indice < 0) {
        Falha(Nome);
    }
    fonte.release(); // the archive owns it now
    const zip_uint64_t entrada = zip_uint64_t(indice);
    if (zip_set_file_compression(FZip.get(), entrada, Compacta ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) != 0 ||
        (!FSenha.isEmpty() &&
         zip_file_set_encryption(FZip.get(), entrada, ZIP_EM_TRAD_PKWARE, FSenha.constData()) != 0)) {
        Falha(Nome);
    }
}

void GravadorZip::AdicionaPasta(const QString& Pasta) {
    if (!QFileInfo(Pasta).isDir()) {
        throw EInOutError(QStringLiteral("Pasta não encontrada: %1").arg(Pasta), ENOENT);
    }
    QStringList arquivos;
    // Directories are never added themselves, so an empty folder leaves no entry. Sorting gives
    // the same entry order on every run.
    QDirIterator it(Pasta, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        arquivos.append(it.next());
    }
    arquivos.sort();
    const QDir raiz(Pasta);
    for (const QString& arquivo : arquivos) {
        AdicionaArquivo(raiz.relativeFilePath(arquivo), arquivo, true);
    }
}

void GravadorZip::Fecha() {
    if (zip_close(FZip.get()) != 0) {
        Falha(QStringLiteral("gravação"));
    }
    (void)FZip.release(); // zip_close freed it
}

} // namespace compactacao
