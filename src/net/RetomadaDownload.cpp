#include "net/RetomadaDownload.h"

#include "net/OrvHTTPClient.h"
#include "platform/OrvExcecoes.h"
#include "platform/Pastas.h"
#include "util/OrvUtils.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

namespace {

// Files are created like any other file the user saves (the umask decides).
constexpr unsigned ModoArquivo = 0666;
// The note is the program's own business.
constexpr unsigned ModoNota = 0600;

const QByteArray CabecaNota = QByteArrayLiteral("Renovex retomada 1");
const QByteArray ChaveEndereco = QByteArrayLiteral("URL-SHA256: ");
// A note is a few lines; anything larger is no note of ours.
constexpr qint64 TamanhoMaximoNota = 4096;
// Validators of real servers are short; a longer one is not kept.
constexpr qsizetype TamanhoMaximoValidador = 512;

const QString NomeETag = QStringLiteral("ETag");
const QString NomeLastModified = QStringLiteral("Last-Modified");

bool TextoDeCabecalho(const QString& Valor) {
    return !Valor.isEmpty() && Valor.size() <= TamanhoMaximoValidador &&
           std::none_of(Valor.begin(), Valor.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool AceitaFaixas(const TOrvHTTPResponse& Resposta) {
    const QStringList unidades =
        Resposta.HeaderValue(QStringLiteral("Accept-Ranges")).split(QLatin1Char(','));
    return std::any_of(unidades.begin(), unidades.end(), [](const QString& unidade) {
        return unidade.trimmed().compare(QLatin1String("bytes"), Qt::CaseInsensitive) == 0;
    });
}

QByteArray DigestoDoEndereco(const QString& URL) {
    return QCryptographicHash::hash(URL.toUtf8(), QCryptographicHash::Sha256).toHex();
}

// The system's text with its code, as every failure of a file shows.
[[noreturn]] void FalhaDeArquivo(const EInOutError& Erro) {
    throw EInOutError(ErroSistemaCodigo(static_cast<quint32>(Erro.Codigo())), Erro.Codigo());
}

// Hands a descriptor over to Arquivo for unbuffered writing.
void EntregaDescritor(QFile& Arquivo, plataforma::Descritor& Fd) {
    if (!Arquivo.open(Fd.Fd(), QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle))
        throw EInOutError(Arquivo.errorString(), 0);
    Fd.Solta();
}

} // namespace

std::optional<TFaixaConteudo> LeContentRange(const QString& Valor) {
    static const QRegularExpression Faixa(QStringLiteral("^bytes\\s+(\\d{1,18})-(\\d{1,18})/(\\d{1,18})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch achado = Faixa.match(Valor.trimmed());
    if (!achado.hasMatch())
        return std::nullopt;
    const TFaixaConteudo faixa{achado.captured(1).toLongLong(), achado.captured(2).toLongLong(),
                               achado.captured(3).toLongLong()};
    if (faixa.Inicio > faixa.Fim || faixa.Fim >= faixa.Total)
        return std::nullopt;
    return faixa;
}

quint8 PercentualDe(qint64 Atual, qint64 Tamanho) {
    if (Tamanho <= 0 || Atual <= 0)
        return 0;
    if (Atual >= Tamanho)
        return 100;
    // Atual * 100 passes the 64-bit range for the largest counts.
    return static_cast<quint8>(static_cast<__int128>(Atual) * 100 / Tamanho);
}

std::optional<TValidador> ValidadorDaResposta(const TOrvHTTPResponse& Resposta) {
    if (!AceitaFaixas(Resposta))
        return std::nullopt;
    // A weak tag only says two files mean the same, not that their bytes
    // are the same: it cannot vouch for a continued range.
    const QString etag = Resposta.HeaderValue(NomeETag);
    if (etag.startsWith(QLatin1Char('"')) && etag.endsWith(QLatin1Char('"')) && etag.size() >= 2 &&
        TextoDeCabecalho(etag))
        return TValidador{NomeETag, etag};
    const QString data = Resposta.HeaderValue(NomeLastModified);
    if (TextoDeCabecalho(data))
        return TValidador{NomeLastModified, data};
    return std::nullopt;
}

bool MesmoArquivo(const TOrvHTTPResponse& Resposta, const TValidador& Validador) {
    const QString valor = Resposta.HeaderValue(Validador.Nome);
    return valor.isEmpty() || valor == Validador.Valor;
}

QByteArray TextoDaNota(const QString& URL, const TValidador& Validador) {
    return CabecaNota + '\n' + ChaveEndereco + DigestoDoEndereco(URL) + '\n' + Validador.Nome.toUtf8() +
           ": " + Validador.Valor.toUtf8() + '\n';
}

std::optional<TValidador> LeNota(const QByteArray& Texto, const QString& URL) {
    if (Texto.size() > TamanhoMaximoNota)
        return std::nullopt;
    const QList<QByteArray> linhas = Texto.split('\n');
    if (linhas.size() != 4 || linhas[0] != CabecaNota || !linhas[3].isEmpty() ||
        linhas[1] != ChaveEndereco + DigestoDoEndereco(URL))
        return std::nullopt;
    const QString validador = QString::fromUtf8(linhas[2]);
    // Only what TextoDaNota writes: valid UTF-8.
    if (validador.toUtf8() != linhas[2])
        return std::nullopt;
    for (const QString& nome : {NomeETag, NomeLastModified}) {
        const QString prefixo = nome + QStringLiteral(": ");
        if (validador.startsWith(prefixo) && TextoDeCabecalho(validador.mid(prefixo.size())))
            return TValidador{nome, validador.mid(prefixo.size())};
    }
    return std::nullopt;
}

// --- TArquivoParcial ---------------------------------------------------------------

TArquivoParcial::TArquivoParcial(QString Arquivo, QString URL)
    : FArquivo(std::move(Arquivo)), FNota(FArquivo + QStringLiteral(".retomada")), FURL(std::move(URL)) {}

std::optional<TRetomada> TArquivoParcial::AbreParaContinuar(QFile& Arquivo) const {
    try {
        plataforma::Descritor nota = plataforma::AbreArquivoExistente(FNota, false);
        if (!nota)
            return std::nullopt;
        QFile leitura;
        if (!leitura.open(nota.Solta(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            return std::nullopt;
        const std::optional<TValidador> validador = LeNota(leitura.read(TamanhoMaximoNota + 1), FURL);
        if (!validador)
            return std::nullopt;
        plataforma::Descritor parcial = plataforma::AbreArquivoExistente(FArquivo, true);
        if (!parcial)
            return std::nullopt;
        EntregaDescritor(Arquivo, parcial);
        const qint64 inicio = Arquivo.size();
        if (inicio > 0 && Arquivo.seek(inicio))
            return TRetomada{inicio, *validador};
    } catch (const EInOutError&) {
        // Whatever keeps the partial file from being continued, starting
        // anew either works or says why.
    }
    Arquivo.close();
    return std::nullopt;
}

void TArquivoParcial::AbreNovo(QFile& Arquivo) const {
    plataforma::Descritor fd;
    try {
        plataforma::ApagaArquivo(FNota);
        plataforma::ApagaArquivo(FArquivo);
        fd = plataforma::AbreArquivoNovo(FArquivo, ModoArquivo);
    } catch (const EInOutError& e) {
        FalhaDeArquivo(e);
    }
    // Something took the name between the two steps.
    if (!fd)
        throw EInOutError(ErroSistemaCodigo(EEXIST), EEXIST);
    EntregaDescritor(Arquivo, fd);
}

void TArquivoParcial::AnotaInicio(const std::optional<TValidador>& Validador) const {
    try {
        plataforma::ApagaArquivo(FNota);
        if (!Validador)
            return;
        plataforma::Descritor fd = plataforma::AbreArquivoNovo(FNota, ModoNota);
        QFile nota;
        if (!fd || !nota.open(fd.Solta(), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
            return;
        const QByteArray texto = TextoDaNota(FURL, *Validador);
        if (nota.write(texto) != texto.size() || !nota.flush()) {
            nota.close();
            plataforma::ApagaArquivo(FNota);
        }
    } catch (const EInOutError&) {
        // Without the note a later attempt starts from the first byte: the
        // transfer itself goes on.
    }
}

void TArquivoParcial::Conclui() const {
    try {
        plataforma::ApagaArquivo(FNota);
    } catch (const EInOutError&) {
        // A note left behind costs nothing: a later transfer to this name
        // asks for the bytes past the end, is refused and starts anew.
    }
}

void TArquivoParcial::Descarta() const {
    try {
        plataforma::ApagaArquivo(FNota);
        plataforma::ApagaArquivo(FArquivo);
    } catch (const EInOutError&) {
        // The transfer has failed already, with the reason that matters.
    }
}
