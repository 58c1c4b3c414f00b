/*
 * Keeps HTTP headers as an ordered list of name and value pairs, with names matched
 * case-insensitively and the first match winning. ParseRawHeaders turns raw header text into that
 * list: it skips request lines, merges a repeated name into one value separated by ", ", and moves
 * Set-Cookie values into a separate list when one is given. TBlocoCabecalhos gathers a response's
 * lines one at a time: a status line starts a new block, a blank line completes it, and a block
 * larger than MaxBytes is dropped.
 */
#include "net/CabecalhosHTTP.h"

#include <array>

namespace {

// A line that starts a request ("GET /x HTTP/1.1") is no header, even
// when its target holds a ":".
bool LinhaDePedido(const QString& Linha) {
    // A method matches only when a space follows it directly, in any case. "GET /a:b HTTP/1.1" is
    // skipped, while "Getaway: x" is parsed as a header because 'a' follows "GET".
    static const std::array<QLatin1StringView, 10> Metodos = {
        QLatin1StringView("GET"),     QLatin1StringView("POST"),  QLatin1StringView("PUT"),
        QLatin1StringView("DELETE"),  QLatin1StringView("HEAD"),  QLatin1StringView("CONNECT"),
        QLatin1StringView("OPTIONS"), QLatin1StringView("TRACE"), QLatin1StringView("MERGE"),
        QLatin1StringView("PATCH")};
    for (const QLatin1StringView metodo : Metodos) {
        if (Linha.size() > metodo.size() && Linha.startsWith(metodo, Qt::CaseInsensitive) &&
            Linha.at(metodo.size()) == QLatin1Char(' '))
            return true;
    }
    return false;
}

} // namespace

// Returns the index of the first match, or -1 when none matches.
qsizetype IndiceCabecalho(const TNetHeaders& Headers, const QString& Name) {
    for (qsizetype i = 0; i < Headers.size(); ++i) {
        if (Headers.at(i).Name.compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ValorCabecalho(const TNetHeaders& Headers, const QString& Name) {
    const qsizetype i = IndiceCabecalho(Headers, Name);
    return i < 0 ? QString() : Headers.at(i).Value;
}

// Only the first match is changed. A new name goes at the end, so the existing order is kept.
void DefineCabecalho(TNetHeaders& Headers, const QString& Name, const QString& Value) {
    const qsizetype i = IndiceCabecalho(Headers, Name);
    if (i < 0)
        Headers.append({Name, Value});
    else
        Headers[i].Value = Value;
}

bool RemoveCabecalho(TNetHeaders& Headers, const QString& Name) {
    const qsizetype i = IndiceCabecalho(Headers, Name);
    if (i < 0)
        return false;
    Headers.removeAt(i);
    return true;
}

// Headers already in the list are merged into, not cleared. Example: "Accept: a" and then "accept:
// b" give one entry, Accept = "a, b", keeping the first spelling. Set-Cookie is merged the same
// way when Cookies is null.
void ParseRawHeaders(const QByteArray& Text, TNetHeaders& Headers, QStringList* Cookies) {
    const QString texto = QString::fromUtf8(Text);
    for (const QString& linha : texto.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (LinhaDePedido(linha))
            continue;
        // Searching from index 1 skips a colon at the start. For example, ":authority: x" yields
        // the name ":authority".
        const qsizetype doisPontos = linha.indexOf(QLatin1Char(':'), 1);
        if (doisPontos < 0)
            continue;
        const QString nome = linha.left(doisPontos).trimmed();
        if (nome.isEmpty())
            continue;
        const QString valor = linha.mid(doisPontos + 1).trimmed();
        if (Cookies && nome.compare(QLatin1String("Set-Cookie"), Qt::CaseInsensitive) == 0) {
            Cookies->append(valor);
            continue;
        }
        const qsizetype i = IndiceCabecalho(Headers, nome);
        if (i < 0)
            Headers.append({nome, valor});
        else
            Headers[i].Value += QStringLiteral(", ") + valor;
    }
}

// Once the limit has been passed, every later line is refused until the object is replaced. A
// blank line completes the block without counting toward the limit.
bool TBlocoCabecalhos::Acrescenta(const QByteArray& Linha) {
    if (FExcedido)
        return false;
    // Servers that end their lines with LF alone are read as if they had
    // sent CR LF, so the block always splits the same way.
    QByteArray linha = Linha;
    while (linha.endsWith('\n') || linha.endsWith('\r'))
        linha.chop(1);
    // A new status line, such as the one after an interim response, discards the headers gathered
    // so far.
    if (linha.startsWith("HTTP/")) {
        FStatus = linha;
        FTexto.clear();
        FCompleto = false;
    } else if (linha.isEmpty()) {
        FCompleto = true;
        return true;
    } else {
        FTexto += linha + "\r\n";
    }
    // The size counts the status line plus the header text with its added CR LF pairs.
    if (FStatus.size() + FTexto.size() > MaxBytes) {
        FExcedido = true;
        FTexto.clear();
        FStatus.clear();
        return false;
    }
    return true;
}

// "HTTP/1.1 200" has no second blank, so its reason is empty.
QString TBlocoCabecalhos::StatusText() const {
    // "HTTP/1.1 404 Not Found": the reason follows the second blank.
    const qsizetype primeiro = FStatus.indexOf(' ');
    if (primeiro < 0)
        return QString();
    const qsizetype segundo = FStatus.indexOf(' ', primeiro + 1);
    if (segundo < 0)
        return QString();
    return QString::fromUtf8(FStatus.mid(segundo + 1)).trimmed();
}
