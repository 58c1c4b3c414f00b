#include "db/ArquivoDefinicao.h"

#include "platform/GravaArquivo.h"

#include <QDir>
#include <QFileInfo>

plataforma::ArquivoIni LeArquivoDefinicao(const QString& Caminho) {
    return QFileInfo::exists(Caminho) ? plataforma::ArquivoIni::Le(Caminho) : plataforma::ArquivoIni();
}

void GravaArquivoDefinicao(const QString& Caminho, const plataforma::ArquivoIni& Ini) {
    // The folder may not exist yet: the application-data folder is only
    // made when something is first kept there.
    QDir().mkpath(QFileInfo(Caminho).absolutePath());
    plataforma::GravaArquivoAtomico(Caminho, Ini.Serializa(), 0600);
}
