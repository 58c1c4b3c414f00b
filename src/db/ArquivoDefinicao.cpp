#include "db/ArquivoDefinicao.h"

#include "platform/OrvExcecoes.h"

#include <QFileInfo>
#include <QSaveFile>

plataforma::ArquivoIni LeArquivoDefinicao(const QString& Caminho) {
    return QFileInfo::exists(Caminho) ? plataforma::ArquivoIni::Le(Caminho) : plataforma::ArquivoIni();
}

void GravaArquivoDefinicao(const QString& Caminho, const plataforma::ArquivoIni& Ini) {
    // QSaveFile writes a temporary file beside the target, flushes it to disk
    // and renames it over the target only when everything was written.
    QSaveFile arquivo(Caminho);
    const QByteArray conteudo = Ini.Serializa();
    const bool gravado = arquivo.open(QIODevice::WriteOnly) &&
                         arquivo.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
                         arquivo.write(conteudo) == conteudo.size() && arquivo.commit();
    if (!gravado) {
        throw EInOutError(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                              .arg(Caminho, arquivo.errorString()),
                          static_cast<int>(arquivo.error()));
    }
}
