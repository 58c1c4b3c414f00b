/*
 * Chooses where the canonicalisation debug copies go and how they are named: the program's folder
 * first, the user's log folder second, then a millisecond time stamp made unique by creating its
 * input file. Failures go to ErroCertificados and come back as an empty name, or just end
 * SalvaLog, never as exceptions.
 */
#include "certs/OrvLogCanonicalizacao.h"

#include "certs/OrvInterfaceCertificados.h"
#include "platform/Pastas.h"
#include "platform/Programa.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// mkpath also answers true when the folder already exists; isWritable then decides for the current
// user.
bool PodeEscrever(const QString& Pasta) {
    return QDir().mkpath(Pasta) && QFileInfo(Pasta).isWritable();
}

} // namespace

QString PastaLogCanonicalizacao() {
    const QString programa = QFileInfo(plataforma::CaminhoPrograma()).absolutePath();
    if (PodeEscrever(programa))
        return programa;
    const QString doUsuario = plataforma::PastaLogDoUsuario();
    if (!PodeEscrever(doUsuario))
        return {};
    // Only the user's folder has its mode narrowed, each time it is chosen; the program's folder
    // is left as it is.
    QFile::setPermissions(doUsuario,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return doUsuario;
}

QString NomeLogCanonicalizacao() {
    const QString pasta = PastaLogCanonicalizacao();
    if (pasta.isEmpty()) {
        ErroCertificados(QStringLiteral("Erro ao criar ou acessar diretório de log da canonicalização."));
        return {};
    }
    const QString base =
        pasta + QLatin1Char('/') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // Two canonicalisations in the same millisecond, on any thread, keep
    // their own pair: the name is taken by creating its input copy.
    for (int n = 0;; ++n) {
        // n = 0 tries the stamp itself, n = 2 tries the stamp followed by "-2".
        const QString nome = n == 0 ? base : base + QLatin1Char('-') + QString::number(n);
        QFile entrada(nome + QStringLiteral("-in.txt"));
        // NewOnly fails when the file exists, so two callers never win the same name; the empty
        // file stays for SalvaLog to overwrite.
        if (entrada.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return nome;
        // A failed open of a file that does not exist is not a name clash but another error, so
        // the loop stops instead of trying names forever.
        if (!entrada.exists()) {
            ErroCertificados(QStringLiteral("Erro ao salvar log da canonicalização. Erro: ") +
                             entrada.errorString());
            return {};
        }
    }
}

// Truncate replaces any earlier content; a short write or a failed flush also counts as a failure.
void SalvaLog(const QByteArray& Texto, const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(Texto) != Texto.size() ||
        !arquivo.flush())
        ErroCertificados(QStringLiteral("Erro ao salvar log da canonicalização. Erro: ") +
                         arquivo.errorString());
}
