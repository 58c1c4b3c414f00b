#pragma once

#include "sistemas/OrvTypes.h"
#include "sistemas/TokenAcesso.h"

#include <QByteArray>
#include <QDate>
#include <QString>

// Every address that the system asks of the maker's web server is built here,
// from the base address kept in the updater's settings.
namespace OrvServidor {

// Base address: the setting "Servidor" (util/ConfiguracaoRenovex.h); without
// it the maker's own server. Never ends with "/".
QString Endereco();
inline constexpr char EnderecoPadrao[] = "https://atualizacao.orvanta.com.br";

// "/versoes.asp": the version catalogue.
QString URLVersoes();
// "/download.asp?tipo=windows&sistema=" + acronym + "&app=" + the day's token
// under the setting "ChaveAcesso".
QString URLDownload(const QString& Sigla, int Empresa, QDate Dia = QDate::currentDate());
// The same address with "&base=" + the SHA-256 of the installed program
// before the token: the delta that rebuilds the new program from it.
QString URLDelta(const QString& Sigla, const QString& Base, int Empresa, QDate Dia = QDate::currentDate());
// "/arquivos/win32/" + package name: where a package is published.
QString URLArquivo(const QString& Pacote);
// "/win32/dlls/" + file: the libraries the maker publishes.
QString URLBiblioteca(const QString& Arquivo);

} // namespace OrvServidor

// Address of the system's package on the maker's web server.
QString URLArquivoSistema(TOrvSistema S);
