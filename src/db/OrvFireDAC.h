#pragma once

#include "db/ConexaoBanco.h"
#include "db/SenhaConexao.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The connection-definition files of the maker's systems: where they are,
// their conversion from the previous data layer's files, the company
// databases they describe and the encoded passwords.

// Kinds of definition file.
inline constexpr int kArquivoDrivers = 0;
inline constexpr int kArquivoConexoes = 1;

// Path of the definition file of a kind: the one the registry names, or the
// converted older file, or a location chosen and stored now. Errors are shown
// to the user in an error box, and the path reached so far is returned.
QString ArquivoConfiguracao(int Tipo);
inline QString ArquivoDrivers() {
    return ArquivoConfiguracao(kArquivoDrivers);
}
inline QString ArquivoConexoes() {
    return ArquivoConfiguracao(kArquivoConexoes);
}

// The previous data layer's file of a kind: the path its registry value
// names, or else the file of its name in the updater's folder.
QString ArquivoLegado(int Tipo);
// Converts the previous layer's file of a kind once, writing the new file
// (named FileName) beside it; the new path, or empty when there was nothing
// to convert. Never reports errors.
QString MigraDefinicoesLegadas(int Tipo, const QString& FileName);
// Makes sure the driver file exists and says that its text is UTF-8.
void PreparaArquivoDrivers(const QString& Path);

// Store a new location of a file and make the data layer re-read it. Raise
// ERegistryException when the registry key cannot be opened.
void DefineArquivoDrivers(const QString& Path);
void DefineArquivoConexoes(const QString& Path);

// A company database: its number and the name of its connection definition.
class TOrvDBConnection {
public:
    qint32 Numero = 0;
    QString Empresa;
};

// A list that owns its entries.
class TOrvConnectionsList {
public:
    int Count() const { return static_cast<int>(FItens.size()); }
    TOrvDBConnection* GetItem(int Index) const { return FItens.at(static_cast<size_t>(Index)).get(); }
    // Replaces the entry at a position; the entry it held is freed.
    void SetItem(int Index, std::unique_ptr<TOrvDBConnection> Item) {
        FItens.at(static_cast<size_t>(Index)) = std::move(Item);
    }
    TOrvDBConnection* Add(std::unique_ptr<TOrvDBConnection> Item) {
        return FItens.emplace_back(std::move(Item)).get();
    }
    void Clear() { FItens.clear(); }
    // By number, then by name compared by character codes.
    void Sort();

private:
    std::vector<std::unique_ptr<TOrvDBConnection>> FItens;
};

// Fills the list with the company databases (definitions whose Empresa is
// above 0), in order. Errors are shown to the user; the entries read before
// the error stay in the list.
void CarregaListaConexoes(TOrvConnectionsList& List);

// A parameter of a named definition (empty when it has none). Raises
// EOrvErro when the definition does not exist.
QString ParametroConexao(const QString& ConnectionName, const QString& ParamName);

// "Server:Database", or only the Database when there is no Server.
QString ServidorBanco(const QString& ConnectionName);
QString ServidorBanco(const TConexaoBanco& Connection);

// Gives every definition in memory its plain password from xPassword.
void RestauraSenhas();

// The database kinds offered, as "shown name=driver id".
QStringList TiposBanco();
