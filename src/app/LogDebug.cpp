/*
 * Formats the lines of the debug log and appends them to a file per program. When the program's
 * own folder cannot be written, the file goes to the user's log folder instead.
 */
#include "app/LogDebug.h"

#include "platform/Pastas.h"
#include "ui/OrvDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString LinhaLog(const QDateTime& Momento, const QString& Sigla, const QString& Texto) {
    QString linha = Momento.toString(QStringLiteral("dd/MM/yy hh:mm:ss")) + QLatin1Char(' ');
    if (!Sigla.isEmpty()) {
        linha += QLatin1Char('[') + Sigla + QStringLiteral("] ");
    }
    return linha + Texto;
}

QString ArquivoLogDe(const QString& Programa) {
    // Only a dot after the last slash counts as an extension. In "/opt/a.b/prog" the dot is at 6,
    // before the name, which starts at 9, so the result is "/opt/a.b/prog.INF".
    const qsizetype inicioNome = Programa.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype ponto = Programa.lastIndexOf(QLatin1Char('.'));
    const QString semExtensao = ponto >= inicioNome ? Programa.left(ponto) : Programa;
    return semExtensao + QStringLiteral(".INF");
}

QString ArquivoLogDoPrograma(const QString& Programa) {
    const QString arquivo = ArquivoLogDe(Programa);
    const QFileInfo info(arquivo);
    const QFileInfo pasta(info.absolutePath());
    if (pasta.isDir() && pasta.isWritable()) {
        return arquivo;
    }
    return plataforma::PastaLogDoUsuario() + QLatin1Char('/') + info.fileName();
}

void AcrescentaLinha(const QString& Arquivo, const QString& Linha) {
    // The folder is created first because QFile creates only the file, never missing parent
    // folders.
    QDir().mkpath(QFileInfo(Arquivo).absolutePath());
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Append)) {
        ShowErro(QStringLiteral("Erro ao criar ") + Arquivo + QStringLiteral("!"));
        return;
    }
    arquivo.write(Linha.toUtf8() + "\r\n");
}
