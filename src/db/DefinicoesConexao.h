#pragma once

#include "db/ParametrosConexao.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

// State of a definition in memory against its file.
enum class EstadoDefinicao {
    Carregada,  // as read from the file, or as last applied
    Adicionada, // new, not yet in the file
    Modificada, // changed since it was read or applied
    Excluida,   // deleted; leaves the file when applied
};

class TGerenciadorDefinicoes;

// One named connection definition: a section of the connection-definition
// file, one parameter a line. In memory it also carries the parameter Name,
// which is its section name.
class TDefinicaoConexao {
public:
    QString Nome() const { return FParametros.Valor(kNome); }
    QString Parametro(const QString& Nome) const { return FParametros.Valor(Nome); }
    const TParametrosConexao& Parametros() const { return FParametros; }
    // An empty value removes the parameter. The parameter Name cannot be set
    // here: a definition is named or renamed through its manager.
    void DefineParametro(const QString& Nome, const QString& Valor);

    EstadoDefinicao Estado() const { return FEstado; }
    // A persistent definition is written into the file when it is applied.
    void MarcaPersistente() { FPersistente = true; }

    static inline const QString kNome = QStringLiteral("Name");

private:
    friend class TGerenciadorDefinicoes;

    TParametrosConexao FParametros;
    EstadoDefinicao FEstado = EstadoDefinicao::Adicionada;
    bool FPersistente = false;
    QString FNomeNoArquivo; // the section that holds it, empty when none yet
};

// The definition manager of the data layer: the driver-definition and the
// connection-definition files, and the connection definitions in memory.
// Definition names compare without regard to case. The section "Orvanta" of
// the connection file holds the file's version marker and is no definition.
class TGerenciadorDefinicoes : public QObject {
    Q_OBJECT
public:
    TGerenciadorDefinicoes() = default;
    ~TGerenciadorDefinicoes() override;

    QString ArquivoDrivers() const { return FArquivoDrivers; }
    QString ArquivoConexoes() const { return FArquivoConexoes; }
    // Only the name changes; a loaded set stays as it is until it is re-read.
    void SetArquivoDrivers(const QString& Caminho) { FArquivoDrivers = Caminho; }
    void SetArquivoConexoes(const QString& Caminho) { FArquivoConexoes = Caminho; }

    bool DriversCarregados() const { return FDriversCarregados; }
    bool ConexoesCarregadas() const { return FConexoesCarregadas; }
    // Load (again) a set from its file; a file that does not exist gives an
    // empty set. Raise EInOutError when the file cannot be read. Loading the
    // connection definitions signals AposCarregarConexoes.
    void CarregaDrivers();
    void CarregaConexoes();

    // The definitions in file order, deleted ones included. The accessors
    // load the connection definitions first when they are not loaded yet.
    int Quantidade();
    TDefinicaoConexao& Item(int Indice);
    // The definition of a name that is not deleted; nothing when absent.
    TDefinicaoConexao* Procura(const QString& Nome);
    bool Existe(const QString& Nome) { return Procura(Nome) != nullptr; }

    // A new definition without name, added at the end.
    TDefinicaoConexao& Adiciona();
    // Names or renames a definition; EOrvErro when another definition has
    // that name already or the name is empty.
    void DefineNome(TDefinicaoConexao& Definicao, const QString& Nome);
    // Marks a definition deleted.
    void Exclui(TDefinicaoConexao& Definicao);
    // Writes a persistent definition into the connection file, or removes a
    // deleted one from it (and from memory: the reference is then gone). A
    // definition that is not persistent stays in memory only. The password is
    // written only in its encoded form. Raises EOrvErro when the file cannot
    // be written; the file is then unchanged.
    void Aplica(TDefinicaoConexao& Definicao);

    // Automatic reconnection for connection objects that do not set their own.
    bool AutoReconnect() const { return FAutoReconnect; }
    void SetAutoReconnect(bool Valor) { FAutoReconnect = Valor; }

signals:
    // The connection definitions have been (re)loaded from their file.
    void AposCarregarConexoes();

private:
    void GaranteConexoesCarregadas();
    void GravaNoArquivo(const TDefinicaoConexao& Definicao) const;

    QString FArquivoDrivers;
    QString FArquivoConexoes;
    bool FDriversCarregados = false;
    bool FConexoesCarregadas = false;
    std::vector<std::unique_ptr<TDefinicaoConexao>> FDefinicoes;
    bool FAutoReconnect = false;
};

// The single definition manager of the program.
TGerenciadorDefinicoes& FDManager();
