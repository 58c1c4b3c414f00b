#pragma once

#include "db/ParametrosConexao.h"
#include "util/OrvDataHora.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class TConsultaBanco;

// What the client library is given to reach a database: the server (empty
// for the embedded engine), the database, the user and the password.
struct TAlvoBanco {
    QString Servidor;
    QString Banco;
    QString Usuario;
    QString Senha;
};

// Where a database lies as the client library reads it: "Server:Database", or
// the Database alone when there is no Server.
QString LocalBanco(const QString& Servidor, const QString& Banco);

// A connection to a Firebird database. Its parameters are those of a named
// connection definition (read when it opens), with its own parameters over
// them. Without Server the Database is opened by the embedded engine in this
// process; with Server it is reached over TCP ("host:path", or
// "host/port:path" when Server names a port). The password is Password, or
// the decoded xPassword. LoginTimeout, in seconds, bounds the wait for a
// server that does not answer. Nobody is ever asked to log in.
class TConexaoBanco {
public:
    TConexaoBanco();
    ~TConexaoBanco();
    TConexaoBanco(const TConexaoBanco&) = delete;
    TConexaoBanco& operator=(const TConexaoBanco&) = delete;

    QString ConnectionDefName() const { return FNomeDefinicao; }
    void SetConnectionDefName(const QString& Nome) { FNomeDefinicao = Nome; }
    // The connection's own parameters, which win over the definition's.
    TParametrosConexao& Params() { return FParametros; }
    // A parameter as the connection will use it: its own, or else the named
    // definition's (empty when there is no such definition).
    QString Parametro(const QString& Nome) const;
    // Where the connection leads and as whom, as Open uses it. Raises
    // EOrvErro when the definition is missing or names no database.
    TAlvoBanco Alvo() const;

    // Opens the connection when it is closed. Raises EOrvErro with the
    // database's own message when it cannot be opened.
    void Open();
    // Closes the statements open on it and the connection.
    void Close();
    bool Connected() const;

    // Automatic reconnection: a statement that finds the connection lost
    // opens it again and runs once more. Unless set here, the manager's
    // setting applies.
    bool AutoReconnect() const;
    void SetAutoReconnect(bool Valor) { FAutoReconnect = Valor; }
    bool AutoReconnectLocal() const { return FAutoReconnect.has_value(); }
    // Follow the manager's setting again.
    void RestauraAutoReconnect() { FAutoReconnect.reset(); }

private:
    friend class TConsultaBanco;
    struct Anexo;

    Anexo& Ativo();
    void Perdida(); // the attachment is gone: drop it without talking to it

    QString FNomeDefinicao;
    TParametrosConexao FParametros;
    std::optional<bool> FAutoReconnect;
    std::unique_ptr<Anexo> FAnexo;
    std::vector<TConsultaBanco*> FConsultas;
};

// One column of the current row of a query.
class TCampoBanco {
public:
    bool IsNull() const;
    qint32 AsInteger() const;
    QString AsString() const;
    TDateTime AsDateTime() const;

private:
    friend class TConsultaBanco;
    TCampoBanco(const TConsultaBanco& Consulta, unsigned Indice) : FConsulta(Consulta), FIndice(Indice) {}

    const TConsultaBanco& FConsulta;
    unsigned FIndice;
};

// A statement on a connection. Parameters are written ":NAME" in the text and
// take integer values. A query's rows are fetched forward only, one at a
// time. Running it on a closed connection opens the connection first.
class TConsultaBanco {
public:
    explicit TConsultaBanco(TConexaoBanco& Conexao);
    ~TConsultaBanco();
    TConsultaBanco(const TConsultaBanco&) = delete;
    TConsultaBanco& operator=(const TConsultaBanco&) = delete;

    // The statement's text, one entry a line. Setting it closes the query and
    // forgets the parameter values.
    void SetSQL(const QStringList& Linhas);
    void SetParametro(const QString& Nome, qint64 Valor);

    // Runs a query and stands on its first row (Eof when there is none).
    void Open();
    bool Active() const;
    bool Eof() const;
    void Next();
    void Close();
    TCampoBanco FieldByName(const QString& Nome) const;

    // Runs a statement that returns no rows; the change is committed.
    void ExecSQL();
    qint64 RowsAffected() const { return FLinhasAfetadas; }

private:
    friend class TCampoBanco;
    friend class TConexaoBanco;
    struct Execucao;

    template <class F> void ComReconexao(F&& passo);
    void Prepara(Execucao& execucao);
    static void Busca(Execucao& execucao);

    TConexaoBanco& FConexao;
    QString FTexto;                  // with "?" in place of the named parameters
    QStringList FNomes;              // parameter name of every "?", in order
    QHash<QString, qint64> FValores; // by upper-case name
    std::unique_ptr<Execucao> FExecucao;
    qint64 FLinhasAfetadas = 0;
};
