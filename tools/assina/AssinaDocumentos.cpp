#include "AssinaDocumentos.h"

#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
            plataforma::GravaArquivoAtomico(destino, assinado.toUtf8(), 0644);
        } catch (const EOrvErro& erro) {
            ++falhas;
            Erros << entrada << QStringLiteral(": ") << erro.Mensagem() << '\n';
        }
    }
    return falhas;
}
