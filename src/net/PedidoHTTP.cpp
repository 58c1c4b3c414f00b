/*
 * Keeps the per-request state of the HTTP client across retries and redirects. Define points the
 * request at a URL and resets what belongs to one address. IniciaTentativa clears what belongs to
 * one attempt. The Avisa methods relay progress to the client's events, and an abort there cancels
 * the whole client. It also derives the origin that credentials are tied to, loads the TLS client
 * credential and summarises the server certificate for failures.
 */
#include "net/PedidoHTTP.h"

#include "net/ResumoCertificado.h"

#include <algorithm>

QString OrigemDaUrl(const QUrl& Url) {
    const QString esquema = Url.scheme().toLower();
    const int portaPadrao = esquema == QLatin1String("https") ? 443 : 80;
    return esquema + QStringLiteral("://") + Url.host().toLower() + QLatin1Char(':') +
           QString::number(Url.port(portaPadrao));
}

using TPedido = TOrvHTTPClient::TPedido;

void TPedido::Define(const QString& Endereco) {
    QUrl url(Endereco, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    // Only absolute http or https addresses with a host are taken. The error message shows only
    // the host.
    if (!url.isValid() || url.host().isEmpty() ||
        (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
        throw ENetHTTPClientException(QStringLiteral("Error connecting to server: %1").arg(url.host()));
    // Credentials in the address are offered only when the server asks
    // for them, like any other credential.
    if (!url.userName().isEmpty()) {
        // A new address with credentials replaces the earlier ones and ties them to its own
        // origin. An address without any keeps those of an earlier address, still tied to that
        // earlier origin.
        UsuarioUrl = url.userName();
        OrigemCredencialUrl = OrigemDaUrl(url);
        SenhaUrl = url.password();
        CredencialUrlUsada = false;
    }
    // The user info is stripped before storing, so Url itself holds no credentials.
    url.setUserInfo(QString());
    Url = url;
    // Cabecalhos restart from Modelo, which IniciaTentativa fills only on the first attempt, so a
    // redirect drops Cookie and Authorization. The server credential and the certificate checks
    // belong to one address and start over.
    Cabecalhos = Modelo;
    CredencialServidor.reset();
    SemCertificadoCliente = false;
    ServerCertificateValidated = false;
    ServerCertificateAccepted = false;
    CertificadoAceito.reset();
}

void TPedido::IniciaTentativa() {
    if (PrimeiraTentativa) {
        // What a new handle starts with after a redirect: the request's own
        // headers, never the cookies or the credentials of the old address.
        Modelo = Cabecalhos;
        RemoveCabecalho(Modelo, QStringLiteral("Cookie"));
        RemoveCabecalho(Modelo, QStringLiteral("Authorization"));
        PrimeiraTentativa = false;
    }
    // Only the bytes from the source's current position onward are sent. For example, size 100 at
    // position 30 gives 70, and a source already past its end gives 0 rather than a negative size.
    TamanhoCorpo = Fonte ? std::max<qint64>(0, Fonte->size() - Fonte->pos()) : 0;
    Bloco = TBlocoCabecalhos();
    Resposta = TOrvHTTPResponse();
    CertificadoAtual.reset();
    VersaoSsl = 0;
    CifraNid = NID_undef;
    Enviados = 0;
    Recebidos = 0;
    Conectado = false;
    UltimoRecebido = 0;
    UltimoEnviado = 0;
    TempoEsgotado = false;
    CabecalhoExcedido = false;
    FalhaEscrita = false;
    CertificadoPedido = false;
    FaltaCertificadoCliente = false;
    Excecao = nullptr;
}

bool TPedido::CarregaCredencialCliente() {
    const TCertificado* cert = Cliente.FCertificado;
    // A credential is rebuilt only when the client's certificate object changes. A failed build
    // leaves CertificadoCarregado set and CredencialCliente empty, so later calls with the same
    // certificate return false without asking for the PIN again.
    if (cert && cert != CertificadoCarregado) {
        CertificadoCarregado = cert;
        CredencialCliente.reset();
        try {
            CredencialCliente = CredencialTls(*cert, Cliente.OnPedePin);
        } catch (const EOrvErro&) {
            return false;
        }
    }
    return cert && CredencialCliente;
}

bool TPedido::EventoDeRecebimento() const {
    // Only 2xx answers with a body count, and none after cancellation. For example, a 206 to GET
    // counts, while a 200 to HEAD or a 304 does not.
    return Resposta.StatusCode >= 200 && Resposta.StatusCode < 300 && Metodo != QLatin1String("HEAD") &&
           !Cancelado();
}

bool TPedido::AvisaCabecalhos() {
    // Informational answers below 200 are not shown. Without an event nothing can abort, so the
    // request goes on.
    if (Resposta.StatusCode < 200 || !Cliente.OnReceiveHeaders)
        return true;
    bool abortar = false;
    Cliente.OnReceiveHeaders(Resposta, abortar);
    if (abortar)
        Cancela();
    return !abortar;
}

bool TPedido::AvisaRecebimento(qint64 Lidos) {
    if (!EventoDeRecebimento() || !Cliente.OnReceiveData)
        return true;
    bool abortar = false;
    Cliente.OnReceiveData(Resposta.ContentLength(), Lidos, abortar);
    if (abortar)
        Cancela();
    return !abortar;
}

TCertificate TPedido::ReadServerCertificate() const {
    return ResumoDoCertificado(CertificadoAtual.get(), VersaoSsl, CifraNid);
}

TFalhaTransferencia TPedido::FalhaDoCertificado(bool Recusado) const {
    // Starts from the reasons the client gathered during verification, and Recusado adds the
    // event's refusal. The detail passes the certificate's common name so that a name mismatch can
    // quote it.
    THTTPSecureFailureReasons razoes = Cliente.FSecureFailureReasons;
    if (Recusado)
        razoes.Inclui(THTTPSecureFailureReason::CertNotAccepted);
    TFalhaTransferencia falha = FalhaDoServidor(TCausaFalha::CertificadoNaoConfiavel, Url.toString());
    falha.Detalhe = TextoDasRazoes(razoes, ReadServerCertificate().CertName);
    return falha;
}

void TPedido::LeConexao(const SSL* Ssl) {
    // While no cipher is current yet, the one being negotiated is taken. When neither exists the
    // NID is NID_undef, which the summary shows as "<unencrypted>".
    VersaoSsl = SSL_version(Ssl);
    const SSL_CIPHER* cifra = SSL_get_current_cipher(Ssl);
    if (!cifra)
        cifra = SSL_get_pending_cipher(Ssl);
    CifraNid = cifra ? SSL_CIPHER_get_cipher_nid(cifra) : NID_undef;
}
