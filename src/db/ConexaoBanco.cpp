/*
 * Opens a Firebird database through the engine's object interface and runs SQL statements on it.
 * TConexaoBanco resolves its target from its own parameters or from a named definition, keeps the
 * attachment, and knows every TConsultaBanco made on it. Closing the connection closes those
 * queries first. Each query rewrites named parameters to positional ones, binds them all as 64-bit
 * integers, and keeps one row buffer. TCampoBanco reads a column of the current row out of that
 * buffer by offset. A statement that meets a lost connection drops every query's state and, when
 * auto-reconnect is on, runs once more on a fresh attachment.
 */
#include "db/ConexaoBanco.h"

#include "db/DefinicoesConexao.h"
#include "db/Firebird.h"
#include "db/SenhaConexao.h"
#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ibase.h>
#include <limits>

using Firebird::FbException;

namespace {

constexpr unsigned kDialeto = 3;
// Days from the Firebird date origin (1858-11-17) to 1899-12-30.
constexpr int kDiasAteOrigem = 15018;
// ISC_TIME counts in units of 1/ISC_TIME_SECONDS_PRECISION of a second, so this is the number of
// those units in one day.
constexpr double kFracoesDoDia = 86400.0 * ISC_TIME_SECONDS_PRECISION;

// Replaces every ":NAME" outside literals, quoted names and comments by "?"
// and lists the names in order.
void ConverteParametros(const QString& sql, QString& texto, QStringList& nomes) {
    texto.clear();
    nomes.clear();
    const qsizetype n = sql.size();
    const auto copiaAte = [&](qsizetype& i, qsizetype fim) {
        // An unterminated literal or comment makes fim point past the end; this clamps it so the
        // rest of the text is copied as is.
        fim = std::min(fim, n);
        texto += sql.mid(i, fim - i);
        i = fim;
    };
    const auto ehNome = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        const QChar proximo = i + 1 < n ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            // A doubled quote inside stays part of the literal.
            qsizetype fim = i + 1;
            // The scan stops at a quote that is not followed by a second one. For 'it''s', the
            // doubled quote is stepped over two characters at a time.
            while (fim < n && !(sql[fim] == c && (fim + 1 >= n || sql[fim + 1] != c))) {
                fim += sql[fim] == c ? 2 : 1;
            }
            copiaAte(i, fim + 1);
        } else if (c == u'-' && proximo == u'-') {
            const qsizetype fim = sql.indexOf(u'\n', i);
            copiaAte(i, fim < 0 ? n : fim);
        } else if (c == u'/' && proximo == u'*') {
            const qsizetype fim = sql.indexOf(QStringLiteral("*/"), i + 2);
            copiaAte(i, fim < 0 ? n : fim + 2);
        } else if (c == u':' && (proximo.isLetter() || proximo == u'_')) {
            qsizetype fim = i + 1;
            while (fim < n && ehNome(sql[fim])) {
                ++fim;
            }
            nomes << sql.mid(i + 1, fim - i - 1).toUpper();
            texto += u'?';
            i = fim;
        } else {
            texto += c;
            ++i;
        }
    }
}

// Where one column of a row lies in the row buffer, and what it is.
struct Coluna {
    QString nome;
    unsigned tipo = 0;
    int escala = 0;
    unsigned comprimento = 0;
    // These are the byte offsets, inside the row buffer, of the value and of its 16-bit null
    // indicator, as the output metadata gives them.
    unsigned deslocamento = 0;
    unsigned deslocamentoNulo = 0;
};

// memcpy reads the value whatever the alignment of the offset inside the byte buffer.
template <class T> T LeNumero(const unsigned char* dados) {
    T valor;
    std::memcpy(&valor, dados, sizeof valor);
    return valor;
}

} // namespace

// ==================================================================== TConexaoBanco

QString LocalBanco(const QString& Servidor, const QString& Banco) {
    // For example, "srv" and "C:\dados\x.fdb" give "srv:C:\dados\x.fdb". With no server the path
    // is used alone.
    return Servidor.isEmpty() ? Banco : Servidor + u':' + Banco;
}

struct TConexaoBanco::Anexo {
    fb::Ref<Firebird::IAttachment> anexo;
};

TConexaoBanco::TConexaoBanco() = default;

TConexaoBanco::~TConexaoBanco() {
    Close();
}

QString TConexaoBanco::Parametro(const QString& Nome) const {
    // The connection's own parameters win. Only when a parameter is absent and a definition is
    // named does the value come from that definition, and a definition that cannot be found gives
    // empty text.
    if (FParametros.Contem(Nome) || FNomeDefinicao.isEmpty()) {
        return FParametros.Valor(Nome);
    }
    const TDefinicaoConexao* definicao = FDManager().Procura(FNomeDefinicao);
    return definicao ? definicao->Parametro(Nome) : QString();
}

bool TConexaoBanco::AutoReconnect() const {
    // A value set on this connection overrides the manager's default.
    return FAutoReconnect.value_or(FDManager().AutoReconnect());
}

bool TConexaoBanco::Connected() const {
    return FAnexo != nullptr;
}

TAlvoBanco TConexaoBanco::Alvo() const {
    // Named but missing definitions are refused here. Without this, every parameter would silently
    // read empty.
    if (!FNomeDefinicao.isEmpty() && !FDManager().Existe(FNomeDefinicao)) {
        throw EOrvErro(QStringLiteral("Definição de conexão %1 não encontrada.").arg(FNomeDefinicao));
    }
    TAlvoBanco alvo;
    alvo.Servidor = Parametro(QStringLiteral("Server"));
    alvo.Banco = Parametro(QStringLiteral("Database"));
    if (alvo.Banco.isEmpty()) {
        throw EOrvErro(QStringLiteral("A conexão %1 não informa o banco de dados.").arg(FNomeDefinicao));
    }
    // The embedded engine trusts the user it is given and needs no password;
    // without a user it would take the system account's name, which owns
    // nothing in the company databases.
    alvo.Usuario = Parametro(QStringLiteral("User_Name"));
    if (alvo.Usuario.isEmpty() && alvo.Servidor.isEmpty()) {
        alvo.Usuario = QStringLiteral("SYSDBA");
    }
    // A plain Password wins. xPassword is decoded only when Password is empty.
    alvo.Senha = Parametro(QStringLiteral("Password"));
    if (alvo.Senha.isEmpty()) {
        alvo.Senha = DecodificaSenha(Parametro(QStringLiteral("xPassword")));
    }
    return alvo;
}

void TConexaoBanco::Open() {
    // Open does nothing on a connection that is already open, so Ativo can call it before every
    // statement.
    if (FAnexo) {
        return;
    }
    const TAlvoBanco dados = Alvo();
    const QString alvo = LocalBanco(dados.Servidor, dados.Banco);
    try {
        fb::Status status;
        auto dpb = fb::ParametrosAnexo(status, dados.Usuario, dados.Senha,
                                       Parametro(QStringLiteral("LoginTimeout")).trimmed().toInt());
        fb::Ref<Firebird::IProvider> provedor(fb::Mestre()->getDispatcher());
        auto anexo = std::make_unique<Anexo>();
        anexo->anexo.Reset(provedor->attachDatabase(status.Ptr(), alvo.toUtf8().constData(),
                                                    dpb->getBufferLength(status.Ptr()),
                                                    dpb->getBuffer(status.Ptr())));
        // The attachment is stored only after attachDatabase succeeds, so a failure leaves
        // Connected() false.
        FAnexo = std::move(anexo);
    } catch (const FbException& erro) {
        throw EOrvErro(QStringLiteral("Não foi possível conectar ao banco de dados %1.\n%2")
                           .arg(alvo, fb::TextoErro(erro)));
    }
}

void TConexaoBanco::Close() {
    // Each query is closed first, committing what it did, while the attachment still exists.
    for (TConsultaBanco* consulta : FConsultas) {
        consulta->Close();
    }
    FAnexo.reset();
}

void TConexaoBanco::Perdida() {
    // The attachment is gone, so there is nothing to commit or close on the server. Each query's
    // state is simply dropped, and afterwards every query reads as not active and at its end.
    for (TConsultaBanco* consulta : FConsultas) {
        consulta->FExecucao.reset();
    }
    FAnexo.reset();
}

TConexaoBanco::Anexo& TConexaoBanco::Ativo() {
    Open();
    return *FAnexo;
}

// ==================================================================== TConsultaBanco

struct TConsultaBanco::Execucao {
    // Declared in the order they are made; they go in the reverse one.
    fb::Ref<Firebird::ITransaction> transacao;
    fb::Ref<Firebird::IStatement> comando;
    fb::Ref<Firebird::IMessageMetadata> entrada;
    std::vector<unsigned char> bufferEntrada;
    fb::Ref<Firebird::IMessageMetadata> saida;
    std::vector<unsigned char> linha;
    std::vector<Coluna> colunas;
    fb::Ref<Firebird::IResultSet> cursor;
    bool eof = false;
};

TConsultaBanco::TConsultaBanco(TConexaoBanco& Conexao) : FConexao(Conexao) {
    // The query registers itself so that the connection can close or drop it. The connection must
    // therefore outlive every query made on it.
    FConexao.FConsultas.push_back(this);
}

TConsultaBanco::~TConsultaBanco() {
    Close();
    std::erase(FConexao.FConsultas, this);
}

void TConsultaBanco::SetSQL(const QStringList& Linhas) {
    Close();
    // Setting the SQL clears the earlier values, so parameters must be set after the SQL.
    ConverteParametros(Linhas.join(u'\n'), FTexto, FNomes);
    FValores.clear();
}

void TConsultaBanco::SetParametro(const QString& Nome, qint64 Valor) {
    // Names are kept upper-case, like those found by ConverteParametros, so ":Id" and "ID" match.
    FValores[Nome.toUpper()] = Valor;
}

namespace {

QString MensagemComando(const FbException& erro) {
    return QStringLiteral("Erro ao executar comando no banco de dados.\n%1").arg(fb::TextoErro(erro));
}

} // namespace

template <class F> void TConsultaBanco::ComReconexao(F&& passo) {
    try {
        passo();
        return;
    } catch (const FbException& erro) {
        // Only a lost connection is retried. Any other server error becomes EOrvErro at once.
        if (!fb::ConexaoPerdida(erro)) {
            throw EOrvErro(MensagemComando(erro));
        }
        FConexao.Perdida();
        if (!FConexao.AutoReconnect()) {
            throw EOrvErro(MensagemComando(erro));
        }
    }
    // The second attempt runs on a new attachment, opened through Ativo inside the step. If it
    // fails too, the error is final.
    try {
        passo();
    } catch (const FbException& erro) {
        if (fb::ConexaoPerdida(erro)) {
            FConexao.Perdida();
        }
        throw EOrvErro(MensagemComando(erro));
    }
}

void TConsultaBanco::Prepara(Execucao& execucao) {
    // Every name is checked before anything reaches the server, so a missing value never starts a
    // transaction.
    for (const QString& nome : FNomes) {
        if (!FValores.contains(nome)) {
            throw EOrvErro(QStringLiteral("O parâmetro %1 não recebeu valor.").arg(nome));
        }
    }
    TConexaoBanco::Anexo& anexo = FConexao.Ativo();
    fb::Status status;
    execucao.transacao.Reset(anexo.anexo->startTransaction(status.Ptr(), 0, nullptr));
    execucao.comando.Reset(anexo.anexo->prepare(status.Ptr(), execucao.transacao.Get(), 0,
                                                FTexto.toUtf8().constData(), kDialeto,
                                                Firebird::IStatement::PREPARE_PREFETCH_METADATA));
    if (!FNomes.isEmpty()) {
        // Every parameter goes as a 64-bit integer; the server converts it to
        // the type the statement declares.
        fb::Ref<Firebird::IMessageMetadata> declarada(execucao.comando->getInputMetadata(status.Ptr()));
        fb::Ref<Firebird::IMetadataBuilder> construtor(declarada->getBuilder(status.Ptr()));
        for (unsigned i = 0; i < static_cast<unsigned>(FNomes.size()); ++i) {
            construtor->setType(status.Ptr(), i, SQL_INT64);
            construtor->setLength(status.Ptr(), i, sizeof(qint64));
            construtor->setScale(status.Ptr(), i, 0);
        }
        execucao.entrada.Reset(construtor->getMetadata(status.Ptr()));
        execucao.bufferEntrada.assign(execucao.entrada->getMessageLength(status.Ptr()), 0);
        for (unsigned i = 0; i < static_cast<unsigned>(FNomes.size()); ++i) {
            // A name used twice fills two positions, each with the same value.
            const qint64 valor = FValores.value(FNomes[static_cast<qsizetype>(i)]);
            std::memcpy(&execucao.bufferEntrada[execucao.entrada->getOffset(status.Ptr(), i)], &valor,
                        sizeof valor);
        }
    }
    execucao.saida.Reset(execucao.comando->getOutputMetadata(status.Ptr()));
    // One buffer holds the whole output row, and each fetch overwrites it in place.
    execucao.linha.assign(execucao.saida->getMessageLength(status.Ptr()), 0);
    const unsigned colunas = execucao.saida->getCount(status.Ptr());
    for (unsigned i = 0; i < colunas; ++i) {
        execucao.colunas.push_back(
            {QString::fromUtf8(execucao.saida->getAlias(status.Ptr(), i)),
             execucao.saida->getType(status.Ptr(), i), execucao.saida->getScale(status.Ptr(), i),
             execucao.saida->getLength(status.Ptr(), i), execucao.saida->getOffset(status.Ptr(), i),
             execucao.saida->getNullOffset(status.Ptr(), i)});
    }
}

// Fetches the next row; at the end the cursor is closed and the reading
// transaction committed.
void TConsultaBanco::Busca(Execucao& execucao) {
    fb::Status status;
    // Any result other than RESULT_OK ends the reading, and an empty result is already at its end
    // after Open.
    if (execucao.cursor->fetchNext(status.Ptr(), execucao.linha.data()) == Firebird::IStatus::RESULT_OK) {
        return;
    }
    execucao.eof = true;
    execucao.cursor.Encerra([&](Firebird::IResultSet* cursor) { cursor->close(status.Ptr()); });
    execucao.transacao.Encerra([&](Firebird::ITransaction* transacao) { transacao->commit(status.Ptr()); });
}

void TConsultaBanco::Open() {
    // Open always starts over: the previous cursor is closed and committed first.
    Close();
    ComReconexao([this] {
        // A new Execucao is built on each attempt, and it becomes the query's only after the first
        // fetch succeeds, so a failed Open leaves the query inactive.
        auto execucao = std::make_unique<Execucao>();
        Prepara(*execucao);
        fb::Status status;
        execucao->cursor.Reset(execucao->comando->openCursor(
            status.Ptr(), execucao->transacao.Get(), execucao->entrada.Get(),
            execucao->bufferEntrada.empty() ? nullptr : execucao->bufferEntrada.data(), execucao->saida.Get(),
            0));
        Busca(*execucao);
        FExecucao = std::move(execucao);
    });
}

bool TConsultaBanco::Active() const {
    return FExecucao != nullptr;
}

bool TConsultaBanco::Eof() const {
    return !FExecucao || FExecucao->eof;
}

void TConsultaBanco::Next() {
    // Unlike Open, a lost connection here is not retried; it only drops the state of every query
    // on the connection.
    if (Eof()) {
        return;
    }
    try {
        Busca(*FExecucao);
    } catch (const FbException& erro) {
        if (fb::ConexaoPerdida(erro)) {
            FConexao.Perdida();
        }
        throw EOrvErro(MensagemComando(erro));
    }
}

void TConsultaBanco::Close() {
    if (!FExecucao) {
        return;
    }
    // A query that was not read to its end still commits what it did; when
    // even that fails the transaction is rolled back as its owner goes.
    try {
        fb::Status status;
        if (FExecucao->cursor) {
            FExecucao->cursor.Encerra([&](Firebird::IResultSet* cursor) { cursor->close(status.Ptr()); });
        }
        if (FExecucao->transacao) {
            FExecucao->transacao.Encerra(
                [&](Firebird::ITransaction* transacao) { transacao->commit(status.Ptr()); });
        }
    } catch (const FbException&) {
    }
    FExecucao.reset();
}

void TConsultaBanco::ExecSQL() {
    Close();
    ComReconexao([this] {
        // The Execucao is local, so after ExecSQL the query is not active. Only FLinhasAfetadas
        // remains.
        Execucao execucao;
        Prepara(execucao);
        fb::Status status;
        execucao.comando->execute(status.Ptr(), execucao.transacao.Get(), execucao.entrada.Get(),
                                  execucao.bufferEntrada.empty() ? nullptr : execucao.bufferEntrada.data(),
                                  execucao.saida.Get(),
                                  execucao.linha.empty() ? nullptr : execucao.linha.data());
        FLinhasAfetadas = static_cast<qint64>(execucao.comando->getAffectedRecords(status.Ptr()));
        execucao.transacao.Encerra(
            [&](Firebird::ITransaction* transacao) { transacao->commit(status.Ptr()); });
    });
}

TCampoBanco TConsultaBanco::FieldByName(const QString& Nome) const {
    if (Eof()) {
        throw EOrvErro(QStringLiteral("Não há registro atual para ler o campo %1.").arg(Nome));
    }
    const auto& colunas = FExecucao->colunas;
    // Columns are matched by alias, ignoring case, and the first match wins.
    const auto achada = std::find_if(colunas.begin(), colunas.end(), [&](const Coluna& coluna) {
        return coluna.nome.compare(Nome, Qt::CaseInsensitive) == 0;
    });
    if (achada == colunas.end()) {
        throw EOrvErro(QStringLiteral("Campo %1 não encontrado.").arg(Nome));
    }
    return TCampoBanco(*this, static_cast<unsigned>(achada - colunas.begin()));
}

// ==================================================================== TCampoBanco

namespace {

[[noreturn]] void TipoIncompativel(const Coluna& coluna, const QString& como) {
    throw EOrvErro(QStringLiteral("O campo %1 não pode ser lido como %2.").arg(coluna.nome, como));
}

// The integer value of an exact numeric column, scale applied.
std::optional<double> ValorNumerico(const Coluna& coluna, const unsigned char* dados) {
    qint64 inteiro = 0;
    // Clearing the low bit removes the nullable flag, so both forms of a type match the same case.
    switch (coluna.tipo & ~1u) {
    case SQL_SHORT:
        inteiro = LeNumero<qint16>(dados);
        break;
    case SQL_LONG:
        inteiro = LeNumero<qint32>(dados);
        break;
    case SQL_INT64:
        inteiro = LeNumero<qint64>(dados);
        break;
    default:
        return std::nullopt;
    }
    // The scale is zero or negative. For example, 12345 with scale -2 gives 123.45.
    return static_cast<double>(inteiro) * std::pow(10.0, coluna.escala);
}

QString Texto(const Coluna& coluna, const unsigned char* dados) {
    const auto* bytes = reinterpret_cast<const char*>(dados);
    switch (coluna.tipo & ~1u) {
    case SQL_TEXT: {
        // Fixed-length text comes padded with blanks up to its size.
        QByteArray texto(bytes, coluna.comprimento);
        while (texto.endsWith(' ')) {
            texto.chop(1);
        }
        return plataforma::DecodificaUtf8OuWindows1252(texto);
    }
    case SQL_VARYING:
        return plataforma::DecodificaUtf8OuWindows1252(QByteArray(
            bytes + sizeof(quint16), std::min<qsizetype>(LeNumero<quint16>(dados), coluna.comprimento)));
    default:
        TipoIncompativel(coluna, QStringLiteral("texto"));
    }
}

} // namespace

bool TCampoBanco::IsNull() const {
    const auto& execucao = *FConsulta.FExecucao;
    const Coluna& coluna = execucao.colunas[FIndice];
    // This assumes the query is still on a row, which FieldByName required when the field was
    // made. A nonzero indicator means null.
    return LeNumero<qint16>(&execucao.linha[coluna.deslocamentoNulo]) != 0;
}

qint32 TCampoBanco::AsInteger() const {
    if (IsNull()) {
        return 0;
    }
    const auto& execucao = *FConsulta.FExecucao;
    const Coluna& coluna = execucao.colunas[FIndice];
    const unsigned char* dados = &execucao.linha[coluna.deslocamento];
    std::optional<double> valor = ValorNumerico(coluna, dados);
    if (!valor) {
        bool ok = false;
        // A column that is not an integer is read as text. Texto refuses any column that is not
        // text, and text that does not parse fails here.
        const qint64 lido = Texto(coluna, dados).trimmed().toLongLong(&ok);
        if (!ok) {
            TipoIncompativel(coluna, QStringLiteral("número inteiro"));
        }
        valor = static_cast<double>(lido);
    }
    // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, before the range
    // check.
    const double arredondado = std::round(*valor);
    if (arredondado < std::numeric_limits<qint32>::min() ||
        arredondado > std::numeric_limits<qint32>::max()) {
        throw EOrvErro(QStringLiteral("O valor do campo %1 não cabe em um número inteiro.").arg(coluna.nome));
    }
    return static_cast<qint32>(arredondado);
}

QString TCampoBanco::AsString() const {
    if (IsNull()) {
        return {};
    }
    const auto& execucao = *FConsulta.FExecucao;
    const Coluna& coluna = execucao.colunas[FIndice];
    const unsigned char* dados = &execucao.linha[coluna.deslocamento];
    // Only unscaled integers are formatted here. Every other column, scaled ones included, goes
    // through Texto.
    if (coluna.escala == 0) {
        if (const std::optional<double> valor = ValorNumerico(coluna, dados)) {
            return QString::number(static_cast<qint64>(*valor));
        }
    }
    return Texto(coluna, dados);
}

TDateTime TCampoBanco::AsDateTime() const {
    if (IsNull()) {
        return 0;
    }
    const auto& execucao = *FConsulta.FExecucao;
    const Coluna& coluna = execucao.colunas[FIndice];
    const unsigned char* dados = &execucao.linha[coluna.deslocamento];
    ISC_DATE dias = 0;
    ISC_TIME hora = 0;
    switch (coluna.tipo & ~1u) {
    case SQL_TIMESTAMP:
        dias = LeNumero<ISC_DATE>(dados);
        hora = LeNumero<ISC_TIME>(dados + sizeof(ISC_DATE));
        break;
    case SQL_TYPE_DATE:
        dias = LeNumero<ISC_DATE>(dados);
        break;
    default:
        TipoIncompativel(coluna, QStringLiteral("data e hora"));
    }
    // Before 1899-12-30 the day counts down while the time of day still
    // counts up, as the system's date-time keeps it.
    const double dia = dias - kDiasAteOrigem;
    const double fracao = hora / kFracoesDoDia;
    return dia >= 0 ? dia + fracao : dia - fracao;
}
