#include "certs/OrvLogCanonicalizacao.h"

#include "certs/OrvInterfaceCertificados.h"
#include "platform/Pastas.h"
#include "platform/Programa.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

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
    // Two canonicalisations in the same millisecond keep their own pair.
    QString nome = base;
    for (int n = 1; QFile::exists(nome + QStringLiteral("-in.txt")); ++n)
        nome = base + QLatin1Char('-') + QString::number(n);
    return nome;
}

void SalvaLog(const QByteArray& Texto, const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || arquivo.write(Texto) != Texto.size() ||
        !arquivo.flush())
        ErroCertificados(QStringLiteral("Erro ao salvar log da canonicalização. Erro: ") +
                         arquivo.errorString());
}
