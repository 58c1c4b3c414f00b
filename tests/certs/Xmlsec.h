#pragma once

// Debian's xmlsec1, the independent XML-Signature implementation the
// signatures of the store are checked against.
#include "support/Sandbox.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace certs_teste {

struct ResultadoXmlsec {
    bool Ok = false;
    QString Saida; // what xmlsec1 said, for the failure message
};

inline QString GravaTemporario(const QString& Nome, const QByteArray& Conteudo) {
    const QString arquivo = suporte::Sandbox::NovaPasta(QStringLiteral("xmlsec")) + QLatin1Char('/') + Nome;
    QFile saida(arquivo);
    saida.open(QIODevice::WriteOnly);
    saida.write(Conteudo);
    return arquivo;
}

inline ResultadoXmlsec Xmlsec(const QStringList& Argumentos) {
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(QStringLiteral("xmlsec1"), Argumentos);
    processo.waitForFinished(-1);
    return {processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0,
            QString::fromLocal8Bit(processo.readAll())};
}

// Verifies the signature of Documento (the bytes of a file) with the key of the certificate it
// carries, trusting the authority in ArquivoAutoridade. Elements named
// ElementoId (in the fiscal namespace) carry their Id in the attribute "Id".
inline ResultadoXmlsec VerificaComXmlsec(const QByteArray& Documento, const QString& ArquivoAutoridade,
                                         const QString& ElementoId) {
    const QString arquivo = GravaTemporario(QStringLiteral("assinado.xml"), Documento);
    return Xmlsec({QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), ArquivoAutoridade,
                   QStringLiteral("--id-attr:Id"),
                   QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + ElementoId, arquivo});
}

inline ResultadoXmlsec VerificaComXmlsec(const QString& Documento, const QString& ArquivoAutoridade,
                                         const QString& ElementoId) {
    return VerificaComXmlsec(Documento.toUtf8(), ArquivoAutoridade, ElementoId);
}

} // namespace certs_teste
