// The request cycle of the HTTP client: attempts one after the other until
// an answer ends it, following redirects and scoping cookies on the way.
#include "net/PedidoHTTP.h"

#include <QBuffer>
#include <QFileDevice>
#include <array>

namespace {

using TPedido = TOrvHTTPClient::TPedido;

// The statuses the cycle treats as redirects are 300 to 303, 307 and 308. A 304, 305 or 306 is not
// one of them, so HandleResponseStatus returns true for it and that answer becomes the result.
bool Redirecionamento(int Status) {
    return (Status >= 300 && Status <= 303) || Status == 307 || Status == 308;
}

// Puts a content stream back to where the cycle found it, so a repeated
// attempt rewrites the body from its start.
void RestauraConteudo(QIODevice* Conteudo, qint64 Posicao, qint64 Tamanho) {
    if (!Conteudo)
        return;
    // A file or buffer is cut back to the size it had when Execute began, which drops the body
    // bytes a failed attempt wrote. If it held 100 bytes and the attempt wrote 40 more, it goes
    // back to 100. Other devices are only repositioned.
    if (auto* arquivo = qobject_cast<QFileDevice*>(Conteudo)) {
        arquivo->flush();
        arquivo->resize(Tamanho);
    } else if (auto* buffer = qobject_cast<QBuffer*>(Conteudo)) {
        buffer->buffer().truncate(Tamanho);
    }
    Conteudo->seek(Posicao);
}

// The status's index in Codigos is added to the method's 301 member, so POST with 303 gives
// Post301 plus 2. Status 300, and any method other than POST, PUT or DELETE, give nothing, so no
// GET switch happens.
std::optional<THTTPRedirectWithGET> MembroDoRedirecionamento(const QString& Metodo, int Status) {
    static const std::array<int, 5> Codigos = {301, 302, 303, 307, 308};
    const auto posicao = std::find(Codigos.begin(), Codigos.end(), Status);
    if (posicao == Codigos.end())
        return std::nullopt;
    int base = 0;
    if (Metodo == QLatin1String("POST"))
        base = static_cast<int>(THTTPRedirectWithGET::Post301);
    else if (Metodo == QLatin1String("PUT"))
        base = static_cast<int>(THTTPRedirectWithGET::Put301);
    else if (Metodo == QLatin1String("DELETE"))
        base = static_cast<int>(THTTPRedirectWithGET::Delete301);
    else
        return std::nullopt;
    return static_cast<THTTPRedirectWithGET>(base + (posicao - Codigos.begin()));
}

} // namespace

TOrvHTTPResponse TOrvHTTPClient::Execute(const QString& Method, const QString& URL, QIODevice* Source,
                                         QIODevice* Content, const TNetHeaders& Headers) {
    // Per-call state is cleared so that failure reasons, cancellation and the redirect target of
    // an earlier call do not leak into this one. The headers given to this call replace same-named
    // custom headers.
    FSecureFailureReasons = {};
    FCancelado = false;
    FRedirLocation.clear();
    TPedido p(*this, Method, URL, Source, Content);
    p.Cabecalhos = FCustomHeaders;
    for (const TNetHeader& cabecalho : Headers)
        DefineCabecalho(p.Cabecalhos, cabecalho.Name, cabecalho.Value);
    // The positions and the size are taken once, so every attempt rewinds to the same place,
    // including attempts after redirects and authentication.
    p.PosicaoFonte = Source ? Source->pos() : 0;
    p.PosicaoConteudo = Content ? Content->pos() : 0;
    p.TamanhoConteudo = Content ? Content->size() : 0;

    int redirecionamentos = 0;
    // This holds the URL the current answer came from. HandleResponseStatus may already have moved
    // p.Url to the redirect target before that answer's cookies are stored.
    QUrl urlDaResposta = p.Url;
    for (;;) {
        if (FCancelado)
            break;
        PrepareRequest(p);
        if (AllowCookies) {
            const QString cookies = FCookieManager.CookieHeaders(p.Url);
            if (!cookies.isEmpty())
                DefineCabecalho(p.Cabecalhos, QStringLiteral("Cookie"), cookies);
        }
        // A 401 or 407 from the previous answer is consumed here. The flags are cleared first, so
        // only a new challenge sets them again. When no credential is left, the loop ends with the
        // challenge answer as the result.
        if (p.QuerAuthServidor || p.QuerAuthProxy) {
            const TAuthTargetType alvo =
                p.QuerAuthServidor ? TAuthTargetType::Server : TAuthTargetType::Proxy;
            p.QuerAuthServidor = p.QuerAuthProxy = false;
            if (!ApplyCredential(p, alvo))
                break;
        }
        if (p.Fonte)
            p.Fonte->seek(p.PosicaoFonte);
        RestauraConteudo(p.Conteudo, p.PosicaoConteudo, p.TamanhoConteudo);

        urlDaResposta = p.Url;
        const TResultadoTentativa resultado = SendAttempt(p);
        // After certificate handling the same request is sent again, without looking at the
        // status.
        if (resultado == TResultadoTentativa::ValidarCertificado) {
            ValidaCertificado(p);
            continue;
        }
        if (resultado == TResultadoTentativa::CertificadoCliente) {
            PedeCertificadoCliente(p);
            continue;
        }
        if (FCancelado)
            break;
        const int status = p.Resposta.StatusCode;
        // Only 200 ends the loop at once. Other statuses that are not redirects end it through
        // HandleResponseStatus returning true.
        if (status == 200)
            break;
        if (status == 401) {
            p.QuerAuthServidor = true;
        } else if (status == 407) {
            p.QuerAuthProxy = true;
        } else {
            if (Redirecionamento(status)) {
                FSecureFailureReasons = {};
                if (!HandleRedirects)
                    break;
                // The count is checked after incrementing. With MaxRedirects at 5, the sixth
                // redirect throws.
                if (++redirecionamentos > MaxRedirects)
                    throw ENetHTTPRequestException(
                        QStringLiteral("Maximum number of redirections (%1) exceeded").arg(MaxRedirects));
            }
            if (HandleResponseStatus(p))
                break;
        }
        // The cookies of each intermediate answer are stored against the URL that answered, before
        // the next attempt scopes the store to the new URL.
        GuardaCookies(p.Resposta, urlDaResposta);
    }
    GuardaCookies(p.Resposta, urlDaResposta);
    // The content stream goes back to where the caller had it, so the caller reads the body from
    // its own start.
    if (Content)
        Content->seek(p.PosicaoConteudo);
    return p.Resposta;
}

void TOrvHTTPClient::GuardaCookies(const TOrvHTTPResponse& Resposta, const QUrl& URL) {
    if (!AllowCookies)
        return;
    for (const QString& cookie : std::as_const(Resposta.SetCookies))
        FCookieManager.AddServerCookie(cookie, URL);
}

void TOrvHTTPClient::PrepareRequest(TPedido& p) {
    p.ProxyExplicito = !ProxySettings.Host.isEmpty();
    if (p.ProxyExplicito) {
        QString texto =
            ProxySettings.Scheme.isEmpty() ? QString() : ProxySettings.Scheme + QStringLiteral("://");
        texto += ProxySettings.Host;
        if (ProxySettings.Port != 0)
            texto += QLatin1Char(':') + QString::number(ProxySettings.Port);
        texto = texto.trimmed();
        // "http://direct:80" is how a configuration says "no proxy at all".
        if (texto.compare(QLatin1String("http://direct:80"), Qt::CaseInsensitive) == 0) {
            p.Proxy = QString();
            p.CredencialProxy.reset();
        } else {
            p.Proxy = texto;
            if (!ProxySettings.UserName.isEmpty())
                p.CredencialProxy =
                    TCredencialAplicada{CURLAUTH_BASIC, ProxySettings.UserName, ProxySettings.Password};
        }
    } else {
        // Without a configured host, the system proxy is looked up for the URL minus its user info
        // and fragment.
        p.Proxy = TOrvHTTPLib::FindSystemProxy(p.Url.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    }
    if (AllowCookies) {
        // The store is narrowed to the cookies of p.Url. If none remain, a Cookie header left from
        // an earlier URL is dropped, and Execute sets a new one only when one applies.
        EscopaCookies(FCookieManager, FInvalidCookies, p.Url);
        if (FCookieManager.Cookies().isEmpty())
            RemoveCabecalho(p.Cabecalhos, QStringLiteral("Cookie"));
    }
}

bool TOrvHTTPClient::HandleResponseStatus(TPedido& p) {
    // Cookies that this answer set for other URLs wait in the side list until a URL they apply to.
    if (AllowCookies)
        GuardaCookiesAlheios(p.Resposta.SetCookies, p.Url, FInvalidCookies);
    const QString location = p.Resposta.HeaderValue(QStringLiteral("Location")).trimmed();
    if (!HandleRedirects || !Redirecionamento(p.Resposta.StatusCode) || location.isEmpty())
        return true;
    QUrl novo = p.Url.resolved(QUrl(location));
    if (!novo.hasFragment() && p.Url.hasFragment())
        novo.setFragment(p.Url.fragment());
    // What went encrypted is never asked for again in the clear.
    if (p.Seguro() && novo.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        throw ENetHTTPRequestException(
            QStringLiteral("Redirect from HTTPS to HTTP refused: %1").arg(OrigemDaUrl(novo)));
    // The method becomes GET only when the mapped member is in RedirectsWithGET. The body source
    // and the body headers are then dropped from both header sets.
    if (const std::optional<THTTPRedirectWithGET> membro =
            MembroDoRedirecionamento(p.Metodo, p.Resposta.StatusCode);
        membro && RedirectsWithGET.contains(*membro)) {
        p.Metodo = QStringLiteral("GET");
        p.Fonte = nullptr;
        for (const QString& nome : {QStringLiteral("Content-Length"), QStringLiteral("Content-Type")}) {
            RemoveCabecalho(p.Modelo, nome);
            RemoveCabecalho(p.Cabecalhos, nome);
        }
    }
    FRedirLocation = novo.toString();
    // FRedirLocation keeps the last target, and p.Define points the next attempt at it.
    p.Define(FRedirLocation);
    return false;
}
