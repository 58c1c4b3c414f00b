#include "AssinaDocumentos.h"

#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The output is a folder when it is one already, ends with "/" or receives
// more than one document.
bool SaidaEPasta(const OpcoesAssina& Opcoes) {
    return Opcoes.entradas.size() > 1 || Opcoes.saida.endsWith(QLatin1Char('/')) ||
           QFileInfo(Opcoes.saida).isDir();
}

QString LeDocumento(const QString& Arquivo) {
    QFile entrada(Arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw EOrvErro(QStringLiteral("Erro ao ler %1: %2").arg(Arquivo, entrada.errorString()));
    QByteArray bytes = entrada.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes);
}

// Written beside the destination under a temporary name and renamed over
// it, so no half document is ever seen under its name. The disk is flushed
// once for the whole run (Descarrega), not once per document: a flush costs
// more than a signature.
void Grava(const QString& Destino, const QByteArray& Conteudo) {
    QTemporaryFile temporario(Destino + QStringLiteral(".XXXXXX"));
    if (!temporario.open() || temporario.write(Conteudo) != Conteudo.size() || !temporario.flush() ||
        !temporario.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther) ||
        std::rename(QFile::encodeName(temporario.fileName()).constData(),
                    QFile::encodeName(Destino).constData()) != 0)
        throw EOrvErro(QStringLiteral("Erro ao gravar %1: %2").arg(Destino, temporario.errorString()));
    temporario.setAutoRemove(false);
}

// Puts everything written in the run on the disk of Pasta.
void Descarrega(const QString& Pasta) {
    const int descritor = ::open(QFile::encodeName(Pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descritor < 0)
        return;
    ::syncfs(descritor);
    ::close(descritor);
}

} // namespace

int AssinaDocumentos(const TCertificado& Cert, const OpcoesAssina& Opcoes, const QString& Pin,
                     QTextStream& Erros) {
    const bool pasta = SaidaEPasta(Opcoes);
    if (pasta && !QDir().mkpath(Opcoes.saida))
        throw EOrvErro(QStringLiteral("Não foi possível criar a pasta de saída %1.").arg(Opcoes.saida));
    int falhas = 0;
    for (const QString& entrada : Opcoes.entradas) {
        const QString destino =
            pasta ? QDir(Opcoes.saida).filePath(QFileInfo(entrada).fileName()) : Opcoes.saida;
        try {
            const QString assinado = Cert.AssinaXML(Opcoes.hash, LeDocumento(entrada), Opcoes.elemento,
                                                    Opcoes.uri, Opcoes.id, Pin);
            Grava(destino, assinado.toUtf8());
        } catch (const EOrvErro& erro) {
            ++falhas;
            Erros << entrada << QStringLiteral(": ") << erro.Mensagem() << '\n';
        }
    }
    Descarrega(pasta ? Opcoes.saida : QFileInfo(Opcoes.saida).absolutePath());
    return falhas;
}
