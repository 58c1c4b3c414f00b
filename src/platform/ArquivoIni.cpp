/*
 * Reads, edits and writes INI-style configuration text, keeping every line it does not change as
 * it was. Interpreta decodes the bytes as UTF-8, or as Windows-1252 when they are not valid UTF-8.
 * It then splits the text into a preamble and sections, each holding its header line and its
 * parsed lines. Lookups match names without regard to case and take the first match. GravaTexto
 * and the Apaga methods edit those lines, and Serializa joins them with the file's own line end,
 * as UTF-8.
 */
#include "platform/ArquivoIni.h"

#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <utility>

namespace plataforma {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five codes it
// leaves undefined map to the control character of the same number, as
// Windows itself converts them.
constexpr std::array<char16_t, 32> Cp1252Altos = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString DecodificaWindows1252(const QByteArray& bytes) {
    QString texto(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        texto[i] = QChar(byte >= 0x80 && byte <= 0x9F ? Cp1252Altos[byte - 0x80] : char16_t(byte));
    }
    return texto;
}

const QByteArray BomUtf8("\xEF\xBB\xBF");

// Removes one pair of matching quotes around a value, as the profile
// functions do.
QString SemAspas(const QString& valor) {
    // Both ends must hold the same quote: 'abc' gives abc, while "abc' or a lone quote is left as
    // it is.
    if (valor.size() >= 2 && (valor.front() == u'"' || valor.front() == u'\'') &&
        valor.back() == valor.front())
        return valor.mid(1, valor.size() - 2);
    return valor;
}

bool MesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool QuebraLinha(const QString& texto) {
    return texto.contains(u'\n') || texto.contains(u'\r');
}

// The text of valid UTF-8 bytes without their BOM; nothing when they are not UTF-8.
std::optional<QString> DecodificaUtf8(const QByteArray& bytes) {
    const QByteArray semBom = bytes.startsWith(BomUtf8) ? bytes.mid(BomUtf8.size()) : bytes;
    // Only the one BOM is dropped: a second one is text of the file, kept
    // (the decoder would otherwise swallow it as if it were the first).
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString texto = utf8.decode(semBom);
    // One invalid sequence rejects the whole input, and the caller falls back to Windows-1252;
    // empty input is valid.
    if (utf8.hasError())
        return std::nullopt;
    return texto;
}

} // namespace

QString DecodificaUtf8OuWindows1252(const QByteArray& bytes) {
    std::optional<QString> utf8 = DecodificaUtf8(bytes);
    return utf8 ? *std::move(utf8) : DecodificaWindows1252(bytes);
}

ArquivoIni::Linha ArquivoIni::InterpretaLinha(const QString& texto) {
    Linha linha{texto, false, {}, {}};
    const QString limpo = texto.trimmed();
    if (limpo.startsWith(u';'))
        return linha;
    const qsizetype igual = limpo.indexOf(u'=');
    // igual is -1 when there is no '=', and 0 when the line starts with one, as in "=x".
    if (igual <= 0)
        return linha; // blank or broken: kept, never looked up
    linha.chave = limpo.left(igual).trimmed();
    if (linha.chave.isEmpty())
        return linha;
    linha.ehValor = true;
    // The value is trimmed before its quotes are removed, so spaces inside the quotes stay: Nome =
    // "  b  " keeps both pairs of spaces.
    linha.valor = SemAspas(limpo.mid(igual + 1).trimmed());
    return linha;
}

ArquivoIni ArquivoIni::Interpreta(const QByteArray& conteudo) {
    if (conteudo.size() > TamanhoMaximo)
        throw EFormatoInvalido(
            QStringLiteral("O arquivo de configuração é grande demais (%1 bytes).").arg(conteudo.size()));
    ArquivoIni ini;
    const std::optional<QString> utf8 = DecodificaUtf8(conteudo);
    // The BOM is remembered only for bytes that decoded as UTF-8, so a Windows-1252 file never
    // gets one on writing.
    ini.FBom = utf8 && conteudo.startsWith(BomUtf8);
    // The file's line end is that of its first line. A carriage return is
    // taken off the end of a line only in a CRLF file: in an LF file it is part
    // of the line, so that writing the file back gives the same bytes.
    const qsizetype primeiraQuebra = conteudo.indexOf('\n');
    // In "a\r\nb" the first '\n' is at 2 and follows '\r', so the file is CRLF; a file with no
    // '\n' counts as CRLF, and one starting with '\n' as LF.
    ini.FCrLf = primeiraQuebra < 0 || (primeiraQuebra > 0 && conteudo[primeiraQuebra - 1] == '\r');
    QString texto = utf8 ? *utf8 : DecodificaWindows1252(conteudo);
    // A final line end is dropped so that split yields no extra empty line; Serializa ends every
    // line, which restores it and adds one where the last line had none.
    if (texto.endsWith(u'\n'))
        texto.chop(1);
    // Empty input yields no lines, while "\n" alone gives one empty preamble line and is written
    // back as "\n".
    if (texto.isEmpty() && !conteudo.contains('\n'))
        return ini;
    for (QString linha : texto.split(u'\n')) {
        if (ini.FCrLf && linha.endsWith(u'\r'))
            linha.chop(1);
        const QString limpo = linha.trimmed();
        const qsizetype fecha = limpo.indexOf(u']');
        // A header needs '[' first and a ']' later; text after the ']' stays only in the kept
        // header line.
        if (limpo.startsWith(u'[') && fecha > 0) {
            ini.FSecoes.push_back({limpo.mid(1, fecha - 1).trimmed(), {}, linha});
        } else if (ini.FSecoes.empty()) {
            ini.FPreambulo.push_back(linha);
        } else {
            ini.FSecoes.back().linhas.push_back(InterpretaLinha(linha));
        }
    }
    return ini;
}

ArquivoIni ArquivoIni::Le(const QString& arquivo) {
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw EInOutError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, entrada.errorString()),
            static_cast<int>(entrada.error()));
    // One byte over the limit is enough to refuse the file without reading it whole.
    const QByteArray conteudo = entrada.read(TamanhoMaximo + 1);
    if (entrada.error() != QFileDevice::NoError)
        throw EInOutError(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(arquivo, entrada.errorString()),
            static_cast<int>(entrada.error()));
    return Interpreta(conteudo);
}

QByteArray ArquivoIni::Serializa() const {
    const QString fim = FCrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QString texto;
    for (const QString& linha : FPreambulo)
        texto += linha + fim;
    for (const Secao& secao : FSecoes) {
        texto += secao.cabecalho + fim;
        for (const Linha& linha : secao.linhas)
            texto += linha.texto + fim;
    }
    // Output is always UTF-8, so a file read as Windows-1252 changes encoding when it is written
    // back.
    QByteArray bytes = texto.toUtf8();
    if (FBom)
        bytes.prepend(BomUtf8);
    return bytes;
}

const ArquivoIni::Secao* ArquivoIni::AchaSecao(const QString& secao) const {
    const auto achada = std::find_if(FSecoes.begin(), FSecoes.end(),
                                     [&](const Secao& s) { return MesmoNome(s.nome, secao); });
    return achada == FSecoes.end() ? nullptr : &*achada;
}

ArquivoIni::Secao* ArquivoIni::AchaSecao(const QString& secao) {
    return const_cast<Secao*>(std::as_const(*this).AchaSecao(secao));
}

bool ArquivoIni::TemSecao(const QString& secao) const {
    return AchaSecao(secao) != nullptr;
}

QStringList ArquivoIni::Secoes() const {
    QStringList nomes;
    for (const Secao& secao : FSecoes) {
        if (!std::any_of(nomes.begin(), nomes.end(),
                         [&](const QString& n) { return MesmoNome(n, secao.nome); }))
            nomes << secao.nome;
    }
    return nomes;
}

QStringList ArquivoIni::Chaves(const QString& secao) const {
    QStringList chaves;
    if (const Secao* achada = AchaSecao(secao)) {
        for (const Linha& linha : achada->linhas) {
            if (linha.ehValor && !std::any_of(chaves.begin(), chaves.end(),
                                              [&](const QString& c) { return MesmoNome(c, linha.chave); }))
                chaves << linha.chave;
        }
    }
    return chaves;
}

std::optional<QString> ArquivoIni::Valor(const QString& secao, const QString& chave) const {
    // Only the first section with this name is searched, and the first matching key in it wins.
    const Secao* achada = AchaSecao(secao);
    if (!achada)
        return std::nullopt;
    for (const Linha& linha : achada->linhas) {
        if (linha.ehValor && MesmoNome(linha.chave, chave))
            return linha.valor;
    }
    return std::nullopt;
}

QString ArquivoIni::LeTexto(const QString& secao, const QString& chave, const QString& padrao) const {
    return Valor(secao, chave).value_or(padrao);
}

void ArquivoIni::GravaTexto(const QString& secao, const QString& chave, const QString& valor) {
    const QString nomeChave = chave.trimmed();
    // A key starting with '[' or ';', a key holding '=', or a line break anywhere would read back
    // as a header, a comment, another key or extra lines, so these are refused.
    if (QuebraLinha(secao) || secao.contains(u']') || QuebraLinha(chave) || QuebraLinha(valor) ||
        nomeChave.isEmpty() || nomeChave.contains(u'=') || nomeChave.startsWith(u'[') ||
        nomeChave.startsWith(u';'))
        throw EFormatoInvalido(
            QStringLiteral("Nome ou valor inválido para o arquivo de configuração: [%1] %2")
                .arg(secao, chave));
    Secao* alvo = AchaSecao(secao);
    if (!alvo) {
        // A new section goes at the end, with its name trimmed and a header built from it.
        FSecoes.push_back({secao.trimmed(), {}, QLatin1Char('[') + secao.trimmed() + QLatin1Char(']')});
        alvo = &FSecoes.back();
    }
    auto& linhas = alvo->linhas;
    const auto existente = std::find_if(linhas.begin(), linhas.end(), [&](const Linha& l) {
        return l.ehValor && MesmoNome(l.chave, nomeChave);
    });
    if (existente != linhas.end()) {
        *existente = InterpretaLinha(existente->chave + QLatin1Char('=') + valor);
        return;
    }
    // The new key goes after the last non-blank line, so trailing blank lines still separate the
    // sections: with a=1 followed by two blank lines, it lands at index 1.
    const auto ultimaCheia = std::find_if(linhas.rbegin(), linhas.rend(),
                                          [](const Linha& l) { return !l.texto.trimmed().isEmpty(); });
    linhas.insert(ultimaCheia.base(), InterpretaLinha(nomeChave + QLatin1Char('=') + valor));
}

bool ArquivoIni::ApagaChave(const QString& secao, const QString& chave) {
    Secao* alvo = AchaSecao(secao);
    if (!alvo)
        return false;
    const auto removidas =
        std::erase_if(alvo->linhas, [&](const Linha& l) { return l.ehValor && MesmoNome(l.chave, chave); });
    return removidas > 0;
}

bool ArquivoIni::ApagaSecao(const QString& secao) {
    return std::erase_if(FSecoes, [&](const Secao& s) { return MesmoNome(s.nome, secao); }) > 0;
}

} // namespace plataforma
