#include "net/OrvServidor.h"

#include "util/OrvRegistry.h"

#include <QUrl>

namespace OrvServidor {

namespace {

const QString ChaveRenovex = QStringLiteral("Software\\Orvanta\\Renovex");

QString LeConfiguracao(const QString& Nome) {
    TOrvRegistry registro;
    return registro.OpenKeyReadOnly(ChaveRenovex) ? registro.ReadString(Nome, QString()) : QString();
}

} // namespace

QString Endereco() {
    QString endereco = LeConfiguracao(QStringLiteral("Servidor")).trimmed();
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
           TokenAcesso(Dia, Empresa, ChaveAcesso());
}

QString URLArquivo(const QString& Pacote) {
    return Endereco() + QStringLiteral("/arquivos/win32/") + Pacote;
}

QString URLBiblioteca(const QString& Arquivo) {
    return Endereco() + QStringLiteral("/win32/dlls/") + Arquivo;
}

QByteArray ChaveAcesso() {
    return LeConfiguracao(QStringLiteral("ChaveAcesso")).toUtf8();
}

} // namespace OrvServidor

QString URLArquivoSistema(TOrvSistema S) {
    return OrvServidor::URLArquivo(PacoteSistema(S));
}
