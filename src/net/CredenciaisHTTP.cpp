// Credential rotation of the HTTP client: which credential answers the next
// 401 or 407, and how it is handed over.
#include "net/DesafioAutenticacao.h"
#include "net/PedidoHTTP.h"

namespace {

// Whether a stored server credential is for the origin of Url: the one its
// address names (and a path under the address's path), or, for one without
// an address, the origin the request cycle started at.
bool CredencialDaOrigem(const TCredentialsStorageItem& Item, const QUrl& Url, const QString& OrigemInicial) {
    if (Item.URL.isEmpty())
        return OrigemDaUrl(Url) == OrigemInicial;
    const QUrl dada(Item.URL);
    return dada.isValid() && OrigemDaUrl(dada) == OrigemDaUrl(Url) && Url.path().startsWith(dada.path());
}

} // namespace

std::optional<TCredentialsStorageItem> TOrvHTTPClient::ProximaCredencial(TPedido& p, TAuthTargetType Alvo) {
    const bool servidor = Alvo == TAuthTargetType::Server;
    const QString origem = OrigemDaUrl(p.Url);
    // Credentials are offered in this order: the URL's own user info (once, server only, same
    // origin), then the proxy settings (once), then stored items in list order, then OnAuthEvent.
    if (servidor && !p.CredencialUrlUsada && !p.UsuarioUrl.isEmpty() && origem == p.OrigemCredencialUrl) {
        p.CredencialUrlUsada = true;
        return TCredentialsStorageItem{Alvo, QString(), QString(), p.UsuarioUrl, p.SenhaUrl};
    }
    if (!servidor && !p.CredencialProxyDasConfiguracoesUsada) {
        p.CredencialProxyDasConfiguracoesUsada = true;
        if (p.ProxyExplicito && !ProxySettings.UserName.isEmpty())
            return TCredentialsStorageItem{Alvo, QString(), QString(), ProxySettings.UserName,
                                           ProxySettings.Password};
    }
    const QString desafio = p.Resposta.HeaderValue(servidor ? QStringLiteral("WWW-Authenticate")
                                                            : QStringLiteral("Proxy-Authenticate"));
    const QString realm = ParametroDoDesafio(desafio, QStringLiteral("realm"));
    const QString url = p.Url.toString(QUrl::RemoveUserInfo);
    // This is a reference into p, so each new challenge resumes past the items already tried. No
    // stored item is offered twice in one Execute.
    qsizetype& proxima = servidor ? p.ProximaArmazenadaServidor : p.ProximaArmazenadaProxy;
    while (proxima < CredentialsStorage.size()) {
        const TCredentialsStorageItem& item = CredentialsStorage.at(proxima++);
        // An item must have the same target and an empty or equal realm. A proxy item also needs
        // an empty URL or a case-insensitive prefix of the request URL.
        if (item.AuthTarget == Alvo && (item.Realm.isEmpty() || item.Realm == realm) &&
            (servidor ? CredencialDaOrigem(item, p.Url, p.OrigemInicial)
                      : item.URL.isEmpty() || url.startsWith(item.URL, Qt::CaseInsensitive)))
            return item;
    }
    if (OnAuthEvent) {
        TCredentialsStorageItem item{Alvo, realm, url, QString(), QString()};
        bool abortar = false;
        OnAuthEvent(Alvo, realm, url, item.UserName, item.Password, abortar);
        // The callback's answer counts only when the callback did not abort and a user name was
        // filled in.
        if (!abortar && !item.UserName.isEmpty())
            return item;
    }
    return std::nullopt;
}

bool TOrvHTTPClient::ApplyCredential(TPedido& p, TAuthTargetType Alvo) {
    // Returning false ends the request cycle with the challenge answer.
    const std::optional<TCredentialsStorageItem> credencial = ProximaCredencial(p, Alvo);
    if (!credencial)
        return false;
    const bool servidor = Alvo == TAuthTargetType::Server;
    const QString desafio = p.Resposta.HeaderValue(servidor ? QStringLiteral("WWW-Authenticate")
                                                            : QStringLiteral("Proxy-Authenticate"));
    // The scheme chosen from the first challenge is stored through this reference and reused on
    // later attempts. With no challenge, Basic is used but not remembered. A 0 from
    // EsquemaEscolhido means no usable scheme, and the method returns false.
    unsigned long& esquema = servidor ? p.LastServerAuthScheme : p.LastProxyAuthScheme;
    unsigned long usado = esquema;
    if (usado == 0) {
        if (desafio.isEmpty()) {
            usado = CURLAUTH_BASIC;
        } else {
            usado = EsquemaEscolhido(desafio);
            esquema = usado;
        }
    }
    if (usado == 0)
        return false;
    // For Basic with charset=UTF-8, the header is built here from the UTF-8 bytes of
    // "user:password" in Base64, instead of handing the credential to the transfer.
    if (servidor && usado == CURLAUTH_BASIC && !credencial->UserName.isEmpty() &&
        ParametroDoDesafio(desafio, QStringLiteral("charset"))
                .compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        const QByteArray par = (credencial->UserName + QLatin1Char(':') + credencial->Password).toUtf8();
        DefineCabecalho(p.Cabecalhos, QStringLiteral("Authorization"),
                        QStringLiteral("Basic ") + QString::fromLatin1(par.toBase64()));
        return true;
    }
    // Otherwise the credential and its scheme go into p for the attempt to apply.
    const TCredencialAplicada aplicada{usado, credencial->UserName, credencial->Password};
    if (servidor)
        p.CredencialServidor = aplicada;
    else
        p.CredencialProxy = aplicada;
    return true;
}
