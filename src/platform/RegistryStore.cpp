/*
 * Keeps a Windows-style registry in a .reg text file. The parser reads UTF-8 or UTF-16LE text into
 * an ArvoreRegistro, a map from case-folded key path to ChaveRegistro, whose values are a type
 * plus raw little-endian bytes. Serializa writes the tree back as UTF-8. RegistryStore ties one
 * tree to one file: a reading is reused while the file's stat identity stays the same, and each
 * change takes an flock on a ".lock" file beside the store, re-reads it, applies a callback to a
 * copy and writes the result atomically only when it differs. The bounds in limites are checked
 * both while parsing and before writing.
 */
#include "platform/RegistryStore.h"

#include "platform/Descritor.h"
#include "platform/GravaArquivo.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plataforma {

namespace {

const QString kCabecalho = QStringLiteral("Windows Registry Editor Version 5.00");
const QString kCabecalhoAntigo = QStringLiteral("REGEDIT4");
constexpr QChar kSeparador = QLatin1Char('\\');
// Hex lists are wrapped as the registry editor wraps them, so exported files
// stay readable in a text editor.
constexpr qsizetype kColunasHex = 77;

// ---------------------------------------------------------------- values

void AcrescentaUtf16(QByteArray& destino, const QString& texto) {
    // Each code unit is stored little-endian, so a surrogate pair goes out as two units, and a
    // zero unit follows the text: "A" gives 41 00 00 00.
    for (const QChar c : texto) {
        const quint16 u = qToLittleEndian(c.unicode());
        destino.append(reinterpret_cast<const char*>(&u), sizeof u);
    }
    destino.append(2, '\0');
}

template <typename T> QByteArray BytesLittleEndian(T valor) {
    // The bytes of the value, least significant first: Dword(1) gives 01 00 00 00.
    const T le = qToLittleEndian(valor);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

// The UTF-16 code units of the data; an odd last byte is not part of any.
std::vector<char16_t> UnidadesUtf16(const QByteArray& dados) {
    // Integer division drops an odd last byte, so 5 bytes give 2 units.
    std::vector<char16_t> unidades(static_cast<size_t>(dados.size() / 2));
    for (size_t i = 0; i < unidades.size(); ++i) {
        unidades[i] = qFromLittleEndian<quint16>(dados.constData() + 2 * i);
    }
    return unidades;
}

// ---------------------------------------------------------------- names

QString Dobra(const QString& nome) {
    // Key paths are stored in FChaves under this folded form, so every lookup ignores case.
    return nome.toCaseFolded();
}

// A name the .reg text can hold on one line.
bool NomeValido(const QString& nome) {
    return !nome.contains(QLatin1Char('\n')) && !nome.contains(QLatin1Char('\r'));
}

// One leading and one trailing "\" are allowed around a key path.
QStringView SemSeparadoresNasPontas(QStringView caminho) {
    // Only one separator is taken from each end. "\a\" becomes "a", and "\\a" becomes "\a", which
    // ProblemaDoCaminho then refuses because its first level is empty.
    if (caminho.startsWith(kSeparador)) {
        caminho = caminho.sliced(1);
    }
    if (caminho.endsWith(kSeparador)) {
        caminho.chop(1);
    }
    return caminho;
}

// Why a key path (without "\" at its ends) cannot be stored; nothing when it
// can. The bounds are checked before the path is split, so a huge one costs
// nothing but this scan.
std::optional<QString> ProblemaDoCaminho(QStringView caminho) {
    // n separators make n+1 levels, so a count equal to NiveisDeChave already means one level too
    // many.
    if (caminho.count(kSeparador) >= limites::NiveisDeChave) {
        return QStringLiteral("chave com mais de %1 níveis").arg(limites::NiveisDeChave);
    }
    if (caminho.size() > limites::CaminhoDeChave) {
        return QStringLiteral("caminho de chave com mais de %1 caracteres").arg(limites::CaminhoDeChave);
    }
    // An empty level, as in "a\\b", is refused, and so is a line break, which would split the
    // one-line key header.
    for (const QStringView nivel : caminho.split(kSeparador)) {
        if (nivel.isEmpty() || nivel.contains(QLatin1Char('\n')) || nivel.contains(QLatin1Char('\r'))) {
            return QStringLiteral("nome de chave inválido");
        }
        if (nivel.size() > limites::NomeDeChave) {
            return QStringLiteral("nome de chave com mais de %1 caracteres").arg(limites::NomeDeChave);
        }
    }
    return std::nullopt;
}

std::optional<QString> ProblemaDoNomeDeValor(const QString& nome) {
    if (!NomeValido(nome)) {
        return QStringLiteral("nome de valor inválido");
    }
    if (nome.size() > limites::NomeDeValor) {
        return QStringLiteral("nome de valor com mais de %1 caracteres").arg(limites::NomeDeValor);
    }
    return std::nullopt;
}

QString ProblemaDosDados() {
    return QStringLiteral("dado de valor com mais de %1 bytes").arg(limites::DadosDeValor);
}

// The levels of a key path; nothing when the path cannot be stored.
std::optional<QStringList> Niveis(const QString& caminho) {
    // A path that is empty after trimming names the root. It yields an empty list, which is
    // distinct from the nullopt of a path that cannot be stored.
    const QStringView util = SemSeparadoresNasPontas(caminho);
    if (util.isEmpty()) {
        return QStringList();
    }
    if (ProblemaDoCaminho(util)) {
        return std::nullopt;
    }
    return util.toString().split(kSeparador);
}

// The start of a long name, for messages.
QString Resumo(const QString& nome) {
    constexpr qsizetype Mostrados = 80;
    // A name of more than 80 characters becomes its first 80 followed by "...".
    return nome.size() <= Mostrados ? nome : nome.left(Mostrados) + QStringLiteral("...");
}

QString NomeDoUltimoNivel(const QString& caminho) {
    // With no separator, lastIndexOf gives -1, so the whole path is returned.
    return caminho.mid(caminho.lastIndexOf(kSeparador) + 1);
}

// ---------------------------------------------------------------- .reg text

struct Linha {
    int numero; // of its first physical line
    QString texto;
};

[[noreturn]] void Falha(int linha, const QString& motivo) {
    throw EFormatoInvalido(
        QStringLiteral("Arquivo de registro inválido na linha %1: %2.").arg(linha).arg(motivo));
}

QString Decodifica(const QByteArray& conteudo) {
    // Only the leading bytes FF FE select UTF-16LE; any other content is decoded as UTF-8.
    const bool utf16 = conteudo.startsWith("\xFF\xFE");
    // UTF-16 needs whole two-byte units, so an odd size cannot be a complete text.
    if (utf16 && conteudo.size() % 2 != 0) {
        throw EFormatoInvalido(QStringLiteral("Arquivo de registro inválido: texto UTF-16 incompleto."));
    }
    QStringDecoder decodificador(utf16 ? QStringDecoder::Utf16LE : QStringDecoder::Utf8);
    const QString texto = decodificador.decode(conteudo);
    // isValidUtf16 also refuses text that holds unpaired surrogates.
    if (decodificador.hasError() || !texto.isValidUtf16()) {
        throw EFormatoInvalido(utf16 ? QStringLiteral("Arquivo de registro inválido: texto UTF-16 inválido.")
                                     : QStringLiteral("Arquivo de registro inválido: texto UTF-8 inválido."));
    }
    return texto;
}

QString Apara(QStringView linha) {
    const auto branco = [](QChar c) {
        // "\r" is trimmed, so CRLF lines compare equal to LF lines.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
    };
    qsizetype inicio = 0;
    qsizetype fim = linha.size();
    while (inicio < fim && branco(linha[inicio])) {
        ++inicio;
    }
    while (fim > inicio && branco(linha[fim - 1])) {
        --fim;
    }
    return linha.sliced(inicio, fim - inicio).toString();
}

// The lines of a .reg text one at a time, without blanks and comments, a
// trailing "\" joining the next line.
class LinhasLogicas {
public:
    explicit LinhasLogicas(const QString& texto) : FTexto(texto) {}

    std::optional<Linha> Proxima() {
        // Blank lines and ";" comments are skipped after trimming. numero is taken before any
        // joining, so an error in a joined line points at its first physical line.
        while (const auto fisica = ProximaFisica()) {
            Linha linha{FNumero, Apara(*fisica)};
            if (linha.texto.isEmpty() || linha.texto.startsWith(QLatin1Char(';'))) {
                continue;
            }
            // A trailing backslash joins the next line: "hex:01,\" followed by "  02" becomes
            // "hex:01,02". On the last physical line the backslash is kept, because nothing
            // follows it.
            while (linha.texto.endsWith(kSeparador) && !FFim) {
                linha.texto.chop(1);
                // FFim was false, so another physical line exists and the optional holds a value.
                linha.texto += Apara(*ProximaFisica());
            }
            return linha;
        }
        return std::nullopt;
    }

private:
    std::optional<QStringView> ProximaFisica() {
        if (FFim) {
            return std::nullopt;
        }
        ++FNumero;
        // A line runs to the next "\n", or to the end of the text when none is left. In that case
        // FPosicao becomes 0 (fim + 1 with fim = -1), but FFim stops any further read.
        const qsizetype fim = FTexto.indexOf(QLatin1Char('\n'), FPosicao);
        const qsizetype inicio = std::exchange(FPosicao, fim + 1);
        FFim = fim < 0;
        return FTexto.sliced(inicio, (FFim ? FTexto.size() : fim) - inicio);
    }

    // A view, so the text given to the constructor must outlive this object; both callers keep it
    // in a local QString.
    QStringView FTexto;
    qsizetype FPosicao = 0;
    int FNumero = 0;
    bool FFim = false;
};

// Accepts 1 to maximoDigitos hex digits of either case, with no sign or prefix. With 8 digits the
// result cannot overflow: "FFFFFFFF" gives 4294967295.
std::optional<quint32> Hexadecimal(QStringView texto, qsizetype maximoDigitos) {
    if (texto.isEmpty() || texto.size() > maximoDigitos) {
        return std::nullopt;
    }
    quint32 valor = 0;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        quint32 digito = 0;
        if (u >= u'0' && u <= u'9') {
            digito = u - u'0';
        } else if (u >= u'a' && u <= u'f') {
            digito = u - u'a' + 10;
        } else if (u >= u'A' && u <= u'F') {
            digito = u - u'A' + 10;
        } else {
            return std::nullopt;
        }
        valor = valor * 16 + digito;
    }
    return valor;
}

// A quoted text starting at pos; pos ends after the closing quote.
QString LeEntreAspas(const Linha& linha, qsizetype& pos) {
    const QString& s = linha.texto;
    QString texto;
    for (++pos; pos < s.size(); ++pos) {
        const QChar c = s[pos];
        if (c == QLatin1Char('"')) {
            ++pos;
            return texto;
        }
        if (c == kSeparador) {
            if (pos + 1 >= s.size() || (s[pos + 1] != kSeparador && s[pos + 1] != QLatin1Char('"'))) {
                Falha(linha.numero, QStringLiteral("sequência de escape inválida"));
            }
            ++pos;
        }
        // After an escape, pos points at the escaped character, which is added as it is.
        texto += s[pos];
    }
    Falha(linha.numero, QStringLiteral("aspas não fechadas"));
}

QString EntreAspas(const QString& texto) {
    QString escapado = texto;
    // Backslashes are doubled first, so the backslashes added to escape quotes are not doubled
    // again.
    escapado.replace(kSeparador, QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escapado + QLatin1Char('"');
}

QByteArray ListaHex(const Linha& linha, QStringView lista) {
    QByteArray bytes;
    // "hex:" with nothing, or only blanks, after it gives empty data.
    if (lista.trimmed().isEmpty()) {
        return bytes;
    }
    // The loop also runs for inicio == size, so a trailing comma produces an empty item, which
    // Hexadecimal refuses: "01," fails.
    for (qsizetype inicio = 0; inicio <= lista.size();) {
        const qsizetype virgula = lista.indexOf(QLatin1Char(','), inicio);
        const qsizetype fim = virgula < 0 ? lista.size() : virgula;
        const QStringView item = lista.sliced(inicio, fim - inicio).trimmed();
        const auto byte = Hexadecimal(item, 2);
        if (!byte) {
            Falha(linha.numero,
                  QStringLiteral("byte hexadecimal inválido \"%1\"").arg(Resumo(item.toString())));
        }
        // Checked before appending, so parsing stops at the first byte past DadosDeValor instead
        // of building the whole list.
        if (bytes.size() == limites::DadosDeValor) {
            Falha(linha.numero, ProblemaDosDados());
        }
        bytes.append(static_cast<char>(*byte));
        inicio = fim + 1;
    }
    return bytes;
}

// The data part of a value line: "text", dword:XXXXXXXX, hex:.., hex(N):..
ValorRegistro LeDado(const Linha& linha, qsizetype pos) {
    const QStringView resto = QStringView(linha.texto).sliced(pos);
    if (resto.startsWith(QLatin1Char('"'))) {
        const QString texto = LeEntreAspas(linha, pos);
        // LeEntreAspas has moved pos past the closing quote; only blanks may follow it.
        if (!Apara(QStringView(linha.texto).sliced(pos)).isEmpty()) {
            Falha(linha.numero, QStringLiteral("texto após as aspas"));
        }
        return ValorRegistro::Texto(texto);
    }
    if (resto.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        // "dword:" takes six characters; after it come 1 to 8 hex digits.
        const auto valor = Hexadecimal(resto.sliced(6).trimmed(), 8);
        if (!valor) {
            Falha(linha.numero, QStringLiteral("valor DWORD inválido"));
        }
        return ValorRegistro::Dword(*valor);
    }
    if (resto.startsWith(QLatin1String("hex"), Qt::CaseInsensitive)) {
        const qsizetype doisPontos = resto.indexOf(QLatin1Char(':'));
        // The type text lies between "hex" and ":": "hex:" leaves it empty, which means Binary,
        // and "hex(7):" gives "(7)". Anything else, or a missing colon, fails.
        const QStringView tipoTexto = doisPontos < 0 ? QStringView() : resto.sliced(3, doisPontos - 3);
        std::optional<quint32> tipo = static_cast<quint32>(TipoValor::Binary);
        if (!tipoTexto.isEmpty()) {
            tipo = tipoTexto.startsWith(QLatin1Char('(')) && tipoTexto.endsWith(QLatin1Char(')'))
                       ? Hexadecimal(tipoTexto.sliced(1, tipoTexto.size() - 2), 8)
                       : std::nullopt;
        }
        if (doisPontos < 0 || !tipo) {
            Falha(linha.numero, QStringLiteral("tipo de valor inválido"));
        }
        // Any type number of up to 8 hex digits is cast to TipoValor, so numbers outside the named
        // types are kept as they are.
        return ValorRegistro{static_cast<TipoValor>(*tipo), ListaHex(linha, resto.sliced(doisPontos + 1))};
    }
    Falha(linha.numero, QStringLiteral("dado de valor não reconhecido"));
}

// The text data can be written between quotes and read back unchanged.
std::optional<QString> TextoEscrevivel(const ValorRegistro& valor) {
    // The quoted form is used only when encoding the text again reproduces the exact bytes. Data
    // with an inner zero, a missing terminator or an odd length differs and goes out as hex
    // instead, and so does text holding a line break.
    const auto texto = valor.ComoTexto();
    if (!texto || !NomeValido(*texto) || !texto->isValidUtf16() ||
        ValorRegistro::Texto(*texto).dados != valor.dados) {
        return std::nullopt;
    }
    return texto;
}

QString LinhaDoValor(const QString& nome, const ValorRegistro& valor) {
    // "@" stands for the default value, whose name is empty.
    QString linha = nome.isEmpty() ? QStringLiteral("@=") : EntreAspas(nome) + QLatin1Char('=');
    if (valor.tipo == TipoValor::Sz) {
        if (const auto texto = TextoEscrevivel(valor)) {
            return linha + EntreAspas(*texto) + QStringLiteral("\r\n");
        }
    }
    // ComoDword answers only for the Dword type with exactly 4 bytes; every other value is written
    // as a hex list.
    if (const auto dword = valor.ComoDword()) {
        return linha + QStringLiteral("dword:%1\r\n").arg(*dword, 8, 16, QLatin1Char('0'));
    }
    // Binary is written as "hex:"; every other type as "hex(N):", with N in lowercase hex and no
    // padding.
    linha += valor.tipo == TipoValor::Binary
                 ? QStringLiteral("hex:")
                 : QStringLiteral("hex(%1):").arg(static_cast<quint32>(valor.tipo), 0, 16);
    qsizetype coluna = linha.size();
    for (qsizetype i = 0; i < valor.dados.size(); ++i) {
        const QString byte =
            QStringLiteral("%1").arg(static_cast<quint8>(valor.dados[i]), 2, 16, QLatin1Char('0'));
        // Wraps before a byte whose comma and two digits would go past column 77. The continuation
        // line starts with two spaces, so the column restarts at 2; the "\" that ends the broken
        // line is joined again by LinhasLogicas.
        if (i > 0 && coluna + 3 > kColunasHex) {
            linha += QStringLiteral(",\\\r\n  ");
            coluna = 2;
        } else if (i > 0) {
            linha += QLatin1Char(',');
            ++coluna;
        }
        linha += byte;
        coluna += 2;
    }
    return linha + QStringLiteral("\r\n");
}

bool MesmaRaiz(const QString& escrita, const QString& raiz) {
    const auto a = RegistryStore::RaizPeloNome(escrita);
    const auto b = RegistryStore::RaizPeloNome(raiz);
    // When either name is a known root, both must map to the same one, so "HKCU" matches
    // "HKEY_CURRENT_USER". Otherwise the names are compared ignoring case.
    return a || b ? a == b : escrita.compare(raiz, Qt::CaseInsensitive) == 0;
}

// ---------------------------------------------------------------- files

[[noreturn]] void FalhaArquivo(const QString& acao, const QString& caminho, int erro) {
    throw ERegistryException(
        QStringLiteral("Não foi possível %1 \"%2\": %3.").arg(acao, caminho, qt_error_string(erro)));
}

void CriaPasta(const QString& pasta, mode_t modo) {
    const QByteArray caminho = QFile::encodeName(pasta);
    // Creates each ancestor in turn: for "/a/b", it makes "/a" and then "/a/b". A folder that
    // already exists (EEXIST) is not an error.
    for (qsizetype fim = 1; fim <= caminho.size(); ++fim) {
        if (fim == caminho.size() || caminho[fim] == '/') {
            if (::mkdir(caminho.left(fim).constData(), modo) != 0 && errno != EEXIST) {
                FalhaArquivo(QStringLiteral("criar a pasta do registro"), pasta, errno);
            }
        }
    }
}

// Tells one state of a file from another without reading it: a write renames
// a new file into place or, done in place, changes its times.
struct Identidade {
    // The default value, with existe false, stands for a file that is missing or cannot be
    // stat'ed, so two such states compare equal.
    bool existe = false;
    dev_t dispositivo = 0;
    ino_t inode = 0;
    off_t tamanho = 0;
    qint64 modificacao = 0; // nanoseconds
    qint64 mudanca = 0;     // nanoseconds
    bool operator==(const Identidade&) const = default;
};

qint64 Nanossegundos(const timespec& instante) {
    // 2 s and 5 ns give 2000000005.
    return qint64(instante.tv_sec) * 1000000000 + instante.tv_nsec;
}

Identidade IdentidadeDe(const struct stat& info) {
    return {true,
            info.st_dev,
            info.st_ino,
            info.st_size,
            Nanossegundos(info.st_mtim),
            Nanossegundos(info.st_ctim)};
}

Identidade IdentidadeDoCaminho(const QString& arquivo) {
    struct stat info {};
    // A failure of stat of any kind gives the identity of a missing file.
    return ::stat(QFile::encodeName(arquivo).constData(), &info) == 0 ? IdentidadeDe(info) : Identidade{};
}

[[noreturn]] void FalhaDeLeitura(const QString& arquivo, int erro) {
    throw EInOutError(QStringLiteral("Não foi possível ler \"%1\": %2.").arg(arquivo, qt_error_string(erro)),
                      erro);
}

// The whole content of an open file, refused before it is read whole when it
// is larger than a .reg file may be.
QByteArray LeLimitado(int fd, const QString& arquivo) {
    const auto grandeDemais = [&] {
        throw EFormatoInvalido(QStringLiteral("O arquivo de registro \"%1\" tem mais de %2 bytes.")
                                   .arg(arquivo)
                                   .arg(limites::Arquivo));
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        FalhaDeLeitura(arquivo, errno);
    }
    // The size from fstat refuses an oversized file before any of it is read; the loop checks
    // again because the file can grow during the read.
    if (info.st_size > limites::Arquivo) {
        grandeDemais();
    }
    QByteArray conteudo;
    conteudo.reserve(static_cast<qsizetype>(info.st_size));
    char bloco[64 * 1024];
    while (true) {
        const ssize_t lidos = ::read(fd, bloco, sizeof bloco);
        // A read interrupted by a signal returns -1 with EINTR, which is neither 0 nor positive,
        // so the loop simply reads again.
        if (lidos < 0 && errno != EINTR) {
            FalhaDeLeitura(arquivo, errno);
        }
        if (lidos == 0) {
            return conteudo;
        }
        if (lidos > 0) {
            if (conteudo.size() + lidos > limites::Arquivo) {
                grandeDemais(); // it grew while being read
            }
            conteudo.append(bloco, lidos);
        }
    }
}

// A "[KEY]" line creates the key and answers it; a "[-KEY]" line deletes it
// with its subkeys and answers nothing.
ChaveRegistro* AplicaLinhaDeChave(ArvoreRegistro& arvore, const Linha& linha, const QString& raiz) {
    const QString& texto = linha.texto;
    if (!texto.endsWith(QLatin1Char(']'))) {
        Falha(linha.numero, QStringLiteral("linha de chave sem \"]\""));
    }
    const bool apagar = texto.startsWith(QLatin1String("[-"));
    // Strips "[" or "[-" and the closing "]": "[-HKCU\a]" gives "HKCU\a".
    const QString completo = texto.mid(apagar ? 2 : 1, texto.size() - (apagar ? 3 : 2));
    const qsizetype separador = completo.indexOf(kSeparador);
    // A line with no separator names the root itself, and its path is empty.
    const QString caminho = separador < 0 ? QString() : completo.mid(separador + 1);
    // left(-1) returns the whole string, so a line without a separator compares its whole name
    // with the root.
    if (!MesmaRaiz(completo.left(separador), raiz)) {
        Falha(linha.numero, QStringLiteral("a chave não pertence a %1").arg(raiz));
    }
    // Below the root, every level is named: no "\\" at either end, none empty.
    if (separador >= 0) {
        if (caminho.isEmpty() || caminho.startsWith(kSeparador) || caminho.endsWith(kSeparador)) {
            Falha(linha.numero, QStringLiteral("nome de chave inválido"));
        }
        if (const auto problema = ProblemaDoCaminho(caminho)) {
            Falha(linha.numero, *problema);
        }
    }
    if (apagar) {
        // Returning nullptr makes the value lines that follow fail with "valor fora de uma chave"
        // until the next key line.
        arvore.ApagaChave(caminho);
        return nullptr;
    }
    return &arvore.CriaChave(caminho);
}

// A value line: "Name"=data or @=data, and "Name"=- to delete.
void AplicaLinhaDeValor(ChaveRegistro* chave, const Linha& linha) {
    const QString& texto = linha.texto;
    // Checked before chave, so an unknown line is reported as such even outside any key.
    if (!texto.startsWith(QLatin1Char('"')) && !texto.startsWith(QLatin1Char('@'))) {
        Falha(linha.numero, QStringLiteral("linha não reconhecida"));
    }
    if (chave == nullptr) {
        Falha(linha.numero, QStringLiteral("valor fora de uma chave"));
    }
    // @ names the default value, whose name is empty.
    qsizetype pos = 1;
    QString nome;
    if (texto.startsWith(QLatin1Char('"'))) {
        // LeEntreAspas expects pos on the opening quote.
        pos = 0;
        nome = LeEntreAspas(linha, pos);
    }
    const auto pulaBrancos = [&] {
        while (pos < texto.size() && (texto[pos] == QLatin1Char(' ') || texto[pos] == QLatin1Char('\t'))) {
            ++pos;
        }
    };
    pulaBrancos();
    if (pos >= texto.size() || texto[pos] != QLatin1Char('=')) {
        Falha(linha.numero, QStringLiteral("falta \"=\" após o nome do valor"));
    }
    ++pos;
    pulaBrancos();
    if (const auto problema = ProblemaDoNomeDeValor(nome)) {
        Falha(linha.numero, *problema);
    }
    // The line end is already trimmed, so only "=-" with optional blanks after "=" deletes the
    // value.
    if (QStringView(texto).sliced(pos) == QLatin1String("-")) {
        chave->Apaga(nome);
        return;
    }
    const ValorRegistro valor = LeDado(linha, pos);
    // ListaHex already bounds hex lists; this check also covers quoted texts.
    if (valor.dados.size() > limites::DadosDeValor) {
        Falha(linha.numero, ProblemaDosDados());
    }
    chave->Grava(nome, valor);
}

} // namespace

// ==================================================================== ValorRegistro

ValorRegistro ValorRegistro::Texto(const QString& texto, TipoValor tipo) {
    ValorRegistro valor{tipo, {}};
    // Texto("") gives two zero bytes.
    AcrescentaUtf16(valor.dados, texto);
    return valor;
}

ValorRegistro ValorRegistro::Dword(quint32 valor) {
    return {TipoValor::Dword, BytesLittleEndian(valor)};
}

ValorRegistro ValorRegistro::Qword(quint64 valor) {
    return {TipoValor::Qword, BytesLittleEndian(valor)};
}

ValorRegistro ValorRegistro::Binario(const QByteArray& bytes) {
    return {TipoValor::Binary, bytes};
}

ValorRegistro ValorRegistro::MultiTexto(const QStringList& textos) {
    ValorRegistro valor{TipoValor::MultiSz, {}};
    for (const QString& texto : textos) {
        AcrescentaUtf16(valor.dados, texto);
    }
    // The empty text that closes the list: ["a", "b"] gives a\0 b\0 \0, and an empty list gives
    // only 00 00.
    valor.dados.append(2, '\0');
    return valor;
}

std::optional<QString> ValorRegistro::ComoTexto() const {
    if (tipo != TipoValor::Sz && tipo != TipoValor::ExpandSz) {
        return std::nullopt;
    }
    // The stored text ends at its first zero, as the registry hands it out.
    const auto unidades = UnidadesUtf16(dados);
    // Text with no zero unit is read to the end of the data.
    const auto fim = std::find(unidades.begin(), unidades.end(), u'\0');
    return QString(reinterpret_cast<const QChar*>(unidades.data()), std::distance(unidades.begin(), fim));
}

std::optional<quint32> ValorRegistro::ComoDword() const {
    if (tipo != TipoValor::Dword || dados.size() != sizeof(quint32)) {
        return std::nullopt;
    }
    return qFromLittleEndian<quint32>(dados.constData());
}

std::optional<quint64> ValorRegistro::ComoQword() const {
    if (tipo != TipoValor::Qword || dados.size() != sizeof(quint64)) {
        return std::nullopt;
    }
    return qFromLittleEndian<quint64>(dados.constData());
}

std::optional<QStringList> ValorRegistro::ComoMultiTexto() const {
    if (tipo != TipoValor::MultiSz) {
        return std::nullopt;
    }
    QStringList textos;
    QString atual;
    // A zero right after another zero, or at the start, ends the list, and any text after it is
    // dropped. A last text without a closing zero is still kept.
    for (const char16_t unidade : UnidadesUtf16(dados)) {
        if (unidade != u'\0') {
            atual += QChar(unidade);
        } else if (atual.isEmpty()) {
            return textos; // the empty text that closes the list
        } else {
            textos << std::exchange(atual, QString());
        }
    }
    if (!atual.isEmpty()) {
        textos << atual;
    }
    return textos;
}

// ==================================================================== ChaveRegistro

const ValorRegistro* ChaveRegistro::Valor(const QString& nome) const {
    for (const auto& [existente, valor] : valores) {
        // Names are compared ignoring case, so "Path" finds "PATH".
        if (existente.compare(nome, Qt::CaseInsensitive) == 0) {
            return &valor;
        }
    }
    return nullptr;
}

void ChaveRegistro::Grava(const QString& nome, const ValorRegistro& valor) {
    auto problema = ProblemaDoNomeDeValor(nome);
    // A problem with the name is reported before one with the data size.
    if (!problema && valor.dados.size() > limites::DadosDeValor) {
        problema = ProblemaDosDados();
    }
    if (problema) {
        throw ERegistryException(
            QStringLiteral("Não foi possível gravar o valor \"%1\": %2.").arg(Resumo(nome), *problema));
    }
    // An existing name keeps its stored spelling and takes the new value. A new name is appended,
    // so values are written in the order they were first stored.
    for (auto& [existente, atual] : valores) {
        if (existente.compare(nome, Qt::CaseInsensitive) == 0) {
            atual = valor;
            return;
        }
    }
    valores.emplace_back(nome, valor);
}

bool ChaveRegistro::Apaga(const QString& nome) {
    // True only when at least one value was removed.
    return std::erase_if(valores, [&](const auto& par) {
               return par.first.compare(nome, Qt::CaseInsensitive) == 0;
           }) > 0;
}

// ==================================================================== ArvoreRegistro

ArvoreRegistro ArvoreRegistro::Interpreta(const QByteArray& conteudo, const QString& raiz) {
    ArvoreRegistro arvore;
    arvore.Importa(conteudo, raiz);
    return arvore;
}

void ArvoreRegistro::Importa(const QByteArray& conteudo, const QString& raiz) {
    // Checked before decoding, so an oversized text is never turned into a QString.
    if (conteudo.size() > limites::Arquivo) {
        throw EFormatoInvalido(
            QStringLiteral("Arquivo de registro inválido: mais de %1 bytes.").arg(limites::Arquivo));
    }
    const QString texto = Decodifica(conteudo);
    LinhasLogicas linhas(texto);
    const auto cabecalho = linhas.Proxima();
    // The first line that is neither blank nor a comment must equal one of the two headers exactly
    // after trimming.
    if (!cabecalho || (cabecalho->texto != kCabecalho && cabecalho->texto != kCabecalhoAntigo)) {
        Falha(cabecalho ? cabecalho->numero : 1, QStringLiteral("falta o cabeçalho \"%1\"").arg(kCabecalho));
    }
    ChaveRegistro* chave = nullptr;
    while (const auto linha = linhas.Proxima()) {
        if (linha->texto.startsWith(QLatin1Char('['))) {
            chave = AplicaLinhaDeChave(*this, *linha, raiz);
        } else {
            AplicaLinhaDeValor(chave, *linha);
        }
    }
}

// Answers the root name of the first key line, or an empty string when there is none or the text
// cannot be decoded: "[-HKLM\x]" gives "HKLM".
QString ArvoreRegistro::RaizDoArquivo(const QByteArray& conteudo) {
    try {
        const QString texto = Decodifica(conteudo);
        LinhasLogicas linhas(texto);
        while (const auto linha = linhas.Proxima()) {
            if (linha->texto.startsWith(QLatin1Char('['))) {
                const QString completo =
                    linha->texto.mid(linha->texto.startsWith(QLatin1String("[-")) ? 2 : 1);
                // With no separator, left(-1) keeps everything, and removing "]" turns "HKCU]"
                // into "HKCU".
                return completo.left(completo.indexOf(kSeparador)).remove(QLatin1Char(']'));
            }
        }
    } catch (const EFormatoInvalido&) {
        // Not a text the parser reads; the import reports why.
    }
    return {};
}

QByteArray ArvoreRegistro::Serializa(const QString& raiz) const {
    QString texto = kCabecalho + QStringLiteral("\r\n\r\n");
    // Keys come in folded-path order; a parent's path is a prefix of its children's, so each
    // parent is written before them.
    for (const auto& [dobrado, chave] : FChaves) {
        // The root key, whose path is empty, is written as "[raiz]".
        texto += QLatin1Char('[') + raiz;
        if (!chave.caminho.isEmpty()) {
            texto += kSeparador + chave.caminho;
        }
        texto += QStringLiteral("]\r\n");
        for (const auto& [nome, valor] : chave.valores) {
            texto += LinhaDoValor(nome, valor);
        }
        texto += QStringLiteral("\r\n");
    }
    // Written as UTF-8, which Decodifica reads back.
    return texto.toUtf8();
}

const ChaveRegistro* ArvoreRegistro::Chave(const QString& caminho) const {
    const auto niveis = Niveis(caminho);
    if (!niveis) {
        return nullptr;
    }
    // The levels are joined again and folded, so "\A\b\" finds the key stored for "a\b".
    const auto it = FChaves.find(Dobra(niveis->join(kSeparador)));
    return it == FChaves.end() ? nullptr : &it->second;
}

ChaveRegistro& ArvoreRegistro::CriaChave(const QString& caminho) {
    const QStringView util = SemSeparadoresNasPontas(caminho);
    if (util.isEmpty()) {
        // The root lives under the empty path.
        return FChaves[QString()]; // the root itself
    }
    if (const auto problema = ProblemaDoCaminho(util)) {
        throw ERegistryException(
            QStringLiteral("Não foi possível criar a chave \"%1\": %2.").arg(Resumo(caminho), *problema));
    }
    const QStringList niveis = util.toString().split(kSeparador);
    // The folded path of every level, built once: looking a level up costs
    // its length, so the deepest existing parent is searched from the bottom
    // (a file written parents first finds it at once) and only the levels
    // below it are created, each below its parent, whose spelling it keeps.
    QString dobrado;
    std::vector<qsizetype> fins;
    for (const QString& nivel : niveis) {
        dobrado += (dobrado.isEmpty() ? QString() : QString(kSeparador)) + Dobra(nivel);
        fins.push_back(dobrado.size());
    }
    // A key that already exists is returned at once, keeping its stored spelling.
    if (const auto existente = FChaves.find(dobrado); existente != FChaves.end()) {
        return existente->second;
    }
    // Searches up from the deepest parent. If "a" exists and "a\b\c" is asked for, fins is [1, 3,
    // 5]: criar 2 misses "a\b", criar 1 finds "a", so levels 1 and 2 are created.
    qsizetype criar = static_cast<qsizetype>(niveis.size()) - 1;
    auto pai = FChaves.end();
    for (; criar > 0; --criar) {
        pai = FChaves.find(dobrado.left(fins[criar - 1]));
        if (pai != FChaves.end()) {
            break;
        }
    }
    // The existing parent's spelling is kept: with "A" stored, creating "a\B" stores "A\B".
    QString caminhoPai = pai == FChaves.end() ? QString() : pai->second.caminho;
    ChaveRegistro* chave = nullptr;
    for (; criar < niveis.size(); ++criar) {
        chave = &FChaves[dobrado.left(fins[criar])];
        chave->caminho = caminhoPai.isEmpty() ? niveis[criar] : caminhoPai + kSeparador + niveis[criar];
        caminhoPai = chave->caminho;
    }
    // The full path was not found, so criar is at most the last index, the loop runs at least
    // once, and chave is set.
    return *chave;
}

bool ArvoreRegistro::ApagaChave(const QString& caminho) {
    const auto niveis = Niveis(caminho);
    // The root cannot be deleted; an empty path or one that cannot be stored gives false.
    if (!niveis || niveis->isEmpty()) {
        return false;
    }
    const QString dobrado = Dobra(niveis->join(kSeparador));
    const bool existia = FChaves.erase(dobrado) > 0;
    const QString prefixo = dobrado + kSeparador;
    // Subkeys are the sorted run of entries starting with "key\". They are removed even when the
    // key itself was missing, but the result reports only the key itself.
    for (auto it = FChaves.lower_bound(prefixo); it != FChaves.end() && it->first.startsWith(prefixo);) {
        it = FChaves.erase(it);
    }
    return existia;
}

QStringList ArvoreRegistro::SubChaves(const QString& caminho) const {
    const auto niveis = Niveis(caminho);
    if (!niveis) {
        return {};
    }
    // For the root the prefix is empty and matches every key.
    const QString prefixo = niveis->isEmpty() ? QString() : Dobra(niveis->join(kSeparador)) + kSeparador;
    QStringList nomes;
    for (auto it = FChaves.lower_bound(prefixo); it != FChaves.end() && it->first.startsWith(prefixo); ++it) {
        const QStringView resto = QStringView(it->first).sliced(prefixo.size());
        // Keeps only direct children (no further separator), named with their stored spelling; an
        // empty rest is the key itself.
        if (!resto.isEmpty() && !resto.contains(kSeparador)) {
            nomes << NomeDoUltimoNivel(it->second.caminho);
        }
    }
    return nomes;
}

// A copy of the key and all its subkeys; a path that cannot be stored gives an empty tree.
ArvoreRegistro ArvoreRegistro::Ramo(const QString& caminho) const {
    ArvoreRegistro ramo;
    const auto niveis = Niveis(caminho);
    if (!niveis) {
        return ramo;
    }
    const QString dobrado = Dobra(niveis->join(kSeparador));
    if (const auto chave = FChaves.find(dobrado); chave != FChaves.end()) {
        ramo.FChaves.insert(*chave);
    }
    // Names such as "a b" sort between "a" and "a\b", so the subkeys are the
    // run that starts at the prefix, not the one after the key.
    const QString prefixo = dobrado.isEmpty() ? QString() : dobrado + kSeparador;
    for (auto it = FChaves.lower_bound(prefixo); it != FChaves.end() && it->first.startsWith(prefixo); ++it) {
        ramo.FChaves.insert(*it);
    }
    return ramo;
}

// Pointers into this tree, in folded-path order.
std::vector<const ChaveRegistro*> ArvoreRegistro::Chaves() const {
    std::vector<const ChaveRegistro*> chaves;
    for (const auto& [dobrado, chave] : FChaves) {
        chaves.push_back(&chave);
    }
    return chaves;
}

// ==================================================================== RegistryStore

RegistryStore::RegistryStore(RaizRegistro raiz)
    : FArquivo(ArquivoDaRaiz(raiz)), FNomeRaiz(NomeDaRaiz(raiz)),
      FPrivado(raiz == RaizRegistro::CurrentUser) {}

RegistryStore::RegistryStore(QString arquivo, QString nomeRaiz)
    : FArquivo(std::move(arquivo)), FNomeRaiz(std::move(nomeRaiz)) {}

QString RegistryStore::ArquivoDaRaiz(RaizRegistro raiz) {
    const QString nome =
        raiz == RaizRegistro::CurrentUser ? QStringLiteral("HKCU.reg") : QStringLiteral("HKLM.reg");
    // ORVANTA_REGISTRY_DIR, when set, holds the files of both roots.
    const QString pastaMovida = qEnvironmentVariable("ORVANTA_REGISTRY_DIR");
    if (!pastaMovida.isEmpty()) {
        return pastaMovida + QLatin1Char('/') + nome;
    }
    if (raiz == RaizRegistro::LocalMachine) {
        return QStringLiteral("/etc/orvanta/") + nome;
    }
    QString configuracao = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME counts only when it is absolute; an empty or relative value falls back to
    // HOME/.config.
    if (!QFileInfo(configuracao).isAbsolute()) {
        configuracao = qEnvironmentVariable("HOME") + QStringLiteral("/.config");
    }
    return configuracao + QStringLiteral("/orvanta/") + nome;
}

QString RegistryStore::NomeDaRaiz(RaizRegistro raiz) {
    return raiz == RaizRegistro::CurrentUser ? QStringLiteral("HKEY_CURRENT_USER")
                                             : QStringLiteral("HKEY_LOCAL_MACHINE");
}

std::optional<RaizRegistro> RegistryStore::RaizPeloNome(const QString& nome) {
    // Short and long names both match, ignoring case: "hkcu" and "HKEY_CURRENT_USER" give
    // CurrentUser.
    for (const auto& [curto, raiz] : {std::pair{QStringLiteral("HKCU"), RaizRegistro::CurrentUser},
                                      std::pair{QStringLiteral("HKLM"), RaizRegistro::LocalMachine}}) {
        if (nome.compare(curto, Qt::CaseInsensitive) == 0 ||
            nome.compare(NomeDaRaiz(raiz), Qt::CaseInsensitive) == 0) {
            return raiz;
        }
    }
    return std::nullopt;
}

QByteArray LeArquivoReg(const QString& arquivo) {
    const Descritor fd(::open(QFile::encodeName(arquivo).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        FalhaDeLeitura(arquivo, errno);
    }
    return LeLimitado(fd.Fd(), arquivo);
}

struct RegistryStore::Leitura {
    Identidade identidade;
    // Changed within the current tick of the clock that stamps files: one
    // more change in that tick, of the same size, would not show in the
    // identity, so such a reading is not reused.
    bool recente = false;
    ArvoreRegistro arvore;
    QString problema; // why the file cannot be changed; its tree then reads empty
};

std::shared_ptr<const RegistryStore::Leitura> RegistryStore::LeituraAtual() const {
    // Reads again when nothing was read yet, when the last reading was recente, or when the file's
    // identity has changed.
    if (!FLeitura || FLeitura->recente || FLeitura->identidade != IdentidadeDoCaminho(FArquivo)) {
        FLeitura = LeArquivo();
    }
    return FLeitura;
}

std::shared_ptr<const RegistryStore::Leitura> RegistryStore::LeArquivo() const {
    auto leitura = std::make_shared<Leitura>();
    // The time is taken before opening. A file whose modification time is at or after it may still
    // change within the same coarse tick.
    timespec agora{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &agora);
    const Descritor fd(::open(QFile::encodeName(FArquivo).constData(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        // A missing file is an empty store with no problem. Its identity stays "absent", so a file
        // created later differs from it.
        if (errno != ENOENT) {
            leitura->problema = QStringLiteral("Não foi possível ler o registro \"%1\": %2.")
                                    .arg(FArquivo, qt_error_string(errno));
        }
        return leitura;
    }
    // What was read is told apart by the file it came from, not by the
    // path, which another process may have renamed something over meanwhile.
    struct stat info {};
    if (::fstat(fd.Fd(), &info) == 0) {
        leitura->identidade = IdentidadeDe(info);
        leitura->recente = leitura->identidade.modificacao >= Nanossegundos(agora);
    }
    try {
        // Reads through the descriptor that was just fstat'ed, so the identity and the tree
        // describe the same file.
        leitura->arvore = ArvoreRegistro::Interpreta(LeLimitado(fd.Fd(), FArquivo), FNomeRaiz);
    } catch (const EFormatoInvalido& erro) {
        // A damaged store reads as empty, so every read answers its default;
        // writes refuse to touch it (Altera).
        leitura->problema =
            QStringLiteral(
                "O registro \"%1\" está danificado e não foi alterado. Corrija ou remova o arquivo. %2")
                .arg(FArquivo, erro.Mensagem());
    } catch (const EInOutError& erro) {
        leitura->problema = erro.Mensagem();
    }
    return leitura;
}

ArvoreRegistro RegistryStore::Le() const {
    return LeituraAtual()->arvore;
}

std::optional<ValorRegistro> RegistryStore::LeValor(const QString& chave, const QString& nome) const {
    const auto leitura = LeituraAtual();
    const ChaveRegistro* encontrada = leitura->arvore.Chave(chave);
    const ValorRegistro* valor = encontrada ? encontrada->Valor(nome) : nullptr;
    return valor ? std::optional(*valor) : std::nullopt;
}

bool RegistryStore::ExisteChave(const QString& chave) const {
    return LeituraAtual()->arvore.Chave(chave) != nullptr;
}

void RegistryStore::Altera(const std::function<void(ArvoreRegistro&)>& alteracao) {
    const QString pasta = QFileInfo(FArquivo).absolutePath();
    // The CurrentUser store gets a private folder (0700); missing ancestors are created with the
    // same mode, and the umask also applies.
    CriaPasta(pasta, FPrivado ? 0700 : 0755);

    // Other processes write the same store: the lock beside it makes each
    // read-modify-write whole, so no process loses another's values.
    const QString nomeTrava = FArquivo + QStringLiteral(".lock");
    // The lock file is never removed. flock on it makes each change whole across processes.
    Descritor trava(::open(QFile::encodeName(nomeTrava).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (trava.Fd() < 0) {
        FalhaArquivo(QStringLiteral("abrir a trava do registro"), nomeTrava, errno);
    }
    // A wait interrupted by a signal is retried; any other failure throws.
    while (::flock(trava.Fd(), LOCK_EX) != 0) {
        if (errno != EINTR) {
            FalhaArquivo(QStringLiteral("travar o registro"), nomeTrava, errno);
        }
    }

    // Under the lock the file is read afresh, whatever this object saw before.
    FLeitura = LeArquivo();
    const std::shared_ptr<const Leitura> atual = FLeitura;
    // A damaged or unreadable store refuses every change, so its content is never overwritten.
    if (!atual->problema.isEmpty()) {
        throw ERegistryException(atual->problema);
    }
    ArvoreRegistro arvore = atual->arvore;
    // The callback works on a copy. If it throws, as Grava does for a bad name, nothing is
    // written.
    alteracao(arvore);
    // No write happens when nothing changed, but a missing file is written even then, so CriaChave
    // on an absent store creates the file.
    if (atual->identidade.existe && arvore == atual->arvore) {
        return;
    }
    const QByteArray novo = arvore.Serializa(FNomeRaiz);
    if (novo.size() > limites::Arquivo) {
        throw ERegistryException(
            QStringLiteral("O registro \"%1\" não foi alterado: ficaria com mais de %2 bytes.")
                .arg(FArquivo)
                .arg(limites::Arquivo));
    }

    // Written beside the store and renamed over it, so a reader or a crash
    // sees either the old content or the new one, never a part.
    try {
        // The CurrentUser file is readable only by its owner (0600).
        GravaArquivoAtomico(FArquivo, novo, FPrivado ? 0600 : 0644);
    } catch (const EInOutError& erro) {
        throw ERegistryException(erro.Mensagem());
    }
    // Just written, so changed within this tick: the next read reads it.
    FLeitura.reset();
}

void RegistryStore::GravaValor(const QString& chave, const QString& nome, const ValorRegistro& valor) {
    // Creates any missing levels of chave. Grava may still refuse the name or the size, and then
    // nothing is written.
    Altera([&](ArvoreRegistro& arvore) { arvore.CriaChave(chave).Grava(nome, valor); });
}

void RegistryStore::CriaChave(const QString& chave) {
    Altera([&](ArvoreRegistro& arvore) { arvore.CriaChave(chave); });
}

bool RegistryStore::ApagaValor(const QString& chave, const QString& nome) {
    bool apagado = false;
    Altera([&](ArvoreRegistro& arvore) {
        const ChaveRegistro* existente = arvore.Chave(chave);
        // Checks that the key exists first, because CriaChave alone would create it. A missing key
        // or value leaves the tree equal, so nothing is written and the result is false.
        apagado = existente && arvore.CriaChave(chave).Apaga(nome);
    });
    return apagado;
}

bool RegistryStore::ApagaChave(const QString& chave) {
    bool apagada = false;
    // Subkeys go too; the result tells only whether the key itself existed.
    Altera([&](ArvoreRegistro& arvore) { apagada = arvore.ApagaChave(chave); });
    return apagada;
}

} // namespace plataforma
