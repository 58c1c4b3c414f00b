#include "certs/OrvCodificacaoXML.h"

#include "platform/OrvExcecoes.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QByteArray MarcaUtf8 = QByteArrayLiteral("\xEF\xBB\xBF");

// The encoding a declaration at the start names, as written; empty without
// one. The declaration is ASCII whatever follows, and short.
QString EncodingDeclarado(QByteArrayView Bytes) {
    // One per thread: documents are read on every core.
    thread_local const QRegularExpression declaracao(QStringLiteral(
        R"(^<\?xml\s+version\s*=\s*(["'])[^"']*\1\s+encoding\s*=\s*(["'])([A-Za-z][A-Za-z0-9._-]*)\2)"));
    const QString inicio = QString::fromLatin1(Bytes.first(std::min<qsizetype>(Bytes.size(), 200)));
    return declaracao.match(inicio).captured(3);
}

// The decoders' name of an encoding a declaration may give, by its common
// spellings; empty for one not taken.
QByteArray NomeConhecido(const QString& Declarado) {
    const QString nome = Declarado.toUpper();
    if (nome.isEmpty() || nome == u"UTF-8" || nome == u"UTF8")
        return "UTF-8";
    if (nome == u"ISO-8859-1" || nome == u"ISO8859-1" || nome == u"ISO_8859-1" || nome == u"LATIN1")
        return "ISO-8859-1";
    if (nome == u"WINDOWS-1252" || nome == u"CP1252")
        return "windows-1252";
    return {};
}

bool EUtf8(const TCodificacaoXML& Codificacao) {
    return Codificacao.Nome == "UTF-8";
}

} // namespace

TDocumentoXML DecodificaXML(const QByteArray& Bytes) {
    const QByteArrayView conteudo =
        Bytes.startsWith(MarcaUtf8) ? QByteArrayView(Bytes).sliced(MarcaUtf8.size()) : QByteArrayView(Bytes);
    const QString declarado = EncodingDeclarado(conteudo);
    TDocumentoXML documento;
    documento.Codificacao.Nome = NomeConhecido(declarado);
    if (documento.Codificacao.Nome.isEmpty())
        throw EOrvErro(QStringLiteral("Codificação %1 não suportada: o documento deve estar em UTF-8, "
                                      "ISO-8859-1 ou Windows-1252.")
                           .arg(declarado));
    const auto invalido = [&] {
        return EOrvErro(QStringLiteral("O documento não está em %1, como declara: há bytes inválidos nessa "
                                       "codificação.")
                            .arg(QString::fromLatin1(documento.Codificacao.Nome)));
    };
    // The mark was taken off above; a second one is text, and stays.
    if (EUtf8(documento.Codificacao)) {
        if (!conteudo.isValidUtf8())
            throw invalido();
        documento.Utf8 = conteudo.size() == Bytes.size() ? Bytes : conteudo.toByteArray();
        return documento;
    }
    QStringDecoder decodificador(documento.Codificacao.Nome.constData(),
                                 QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    documento.Utf8 = QString(decodificador.decode(conteudo)).toUtf8();
    if (decodificador.hasError())
        throw invalido();
    return documento;
}

QByteArray CodificaXML(const QByteArray& Utf8, const TCodificacaoXML& Codificacao) {
    if (EUtf8(Codificacao))
        return Utf8;
    QStringEncoder codificador(Codificacao.Nome.constData(), QStringEncoder::Flag::Stateless);
    QByteArray bytes = codificador.encode(QString::fromUtf8(Utf8));
    if (codificador.hasError() || !codificador.isValid())
        throw EOrvErro(QStringLiteral("O documento assinado tem caracteres que não existem em %1.")
                           .arg(QString::fromLatin1(Codificacao.Nome)));
    return bytes;
}
