/*
 * Builds each address on the update server from one base: the configured server, trimmed, or the
 * built-in default when the setting is empty. A fixed path follows it. Download addresses also
 * carry percent-encoded query values and an access token for the given day and company.
 */
#include "net/OrvServidor.h"

#include "util/ConfiguracaoRenovex.h"

#include <QUrl>

namespace OrvServidor {

QString Endereco() {
    QString endereco = ConfiguracaoRenovex::Servidor().trimmed();
    if (endereco.isEmpty()) {
        endereco = QString::fromLatin1(EnderecoPadrao);
    }
    while (endereco.endsWith(QLatin1Char('/'))) {
        endereco.chop(1);
    }
    return endereco;
}

QString URLVersoes() {
    return Endereco() + QStringLiteral("/versoes.asp");
}

QString URLDownload(const QString& Sigla, int Empresa, QDate Dia) {
    // The acronyms are plain letters, but the query stays well formed whatever
    // a caller passes.
    return Endereco() + QStringLiteral("/download.asp?tipo=windows&sistema=") +
           QString::fromLatin1(QUrl::toPercentEncoding(Sigla)) + QStringLiteral("&app=") +
           TokenAcesso(Dia, Empresa, ConfiguracaoRenovex::ChaveAcesso());
}

// Base is percent-encoded like the acronym, so any character it holds stays inside its own query
// value. The token comes last in both download forms.
QString URLDelta(const QString& Sigla, const QString& Base, int Empresa, QDate Dia) {
    return Endereco() + QStringLiteral("/download.asp?tipo=windows&sistema=") +
           QString::fromLatin1(QUrl::toPercentEncoding(Sigla)) + QStringLiteral("&base=") +
           QString::fromLatin1(QUrl::toPercentEncoding(Base)) + QStringLiteral("&app=") +
           TokenAcesso(Dia, Empresa, ConfiguracaoRenovex::ChaveAcesso());
}

QString URLArquivo(const QString& Pacote) {
    return Endereco() + QStringLiteral("/arquivos/win32/") + Pacote;
}

QString URLBiblioteca(const QString& Arquivo) {
    return Endereco() + QStringLiteral("/win32/dlls/") + Arquivo;
}

} // namespace OrvServidor

// The system is mapped to its package name, which is then placed under the package folder.
QString URLArquivoSistema(TOrvSistema S) {
    return OrvServidor::URLArquivo(PacoteSistema(S));
}
