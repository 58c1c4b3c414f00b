#include "net/DecisoesTls.h"

#include "net/EnderecoIp.h"
#include "net/PedidoHTTP.h"
#include "net/ResumoCertificado.h"
#include "util/OrvUtils.h"

#include <openssl/x509v3.h>

namespace {

using TPedido = TOrvHTTPClient::TPedido;

// Index of our request pointer among the SSL_CTX's extra data.
int IndiceCtx() {
    static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return indice;
}

TX509 Referencia(X509* Certificado) {
    if (Certificado)
        X509_up_ref(Certificado);
    return TX509(Certificado);
}

int VerificaCertificado(int Valido, X509_STORE_CTX* Contexto) {
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(Contexto, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* pedido = static_cast<TPedido*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), IndiceCtx()));
    if (!pedido)
        return Valido;
    const bool folha = X509_STORE_CTX_get_error_depth(Contexto) == 0;
    if (folha) {
        pedido->CertificadoAtual = Referencia(X509_STORE_CTX_get_current_cert(Contexto));
        pedido->LeConexao(ssl);
    }
    if (pedido->ServerCertificateAccepted) {
        // The caller accepted one certificate, not whatever this server
        // presents from now on.
        return !folha || X509_cmp(pedido->CertificadoAtual.get(), pedido->CertificadoAceito.get()) == 0;
    }
    if (!Valido)
        pedido->Razoes().Inclui(RazaoDaFalha(X509_STORE_CTX_get_error(Contexto)));
    // Go on to collect every reason; libcurl refuses the connection at the
    // end of the handshake because the verification failed.
    return 1;
}

// The server asks for a client certificate. Without one to give (and
// without the decision to go on without), the handshake stops here and the
// request cycle decides, as it does for a server certificate.
int CertificadoDoCliente(SSL* Ssl, X509** Certificado, EVP_PKEY** Chave) {
    auto* pedido = static_cast<TPedido*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(Ssl), IndiceCtx()));
    if (!pedido)
        return 0;
    return pedido->Protege(
        [&]() -> int {
            pedido->CertificadoPedido = true;
            if (pedido->SemCertificadoCliente)
                return 0;
            if (!pedido->CarregaCredencialCliente()) {
                pedido->FaltaCertificadoCliente = true;
                return -1;
            }
            // OpenSSL takes over one reference of each.
            X509_up_ref(pedido->CredencialCliente->Certificado.get());
            EVP_PKEY_up_ref(pedido->CredencialCliente->Chave.get());
            *Certificado = pedido->CredencialCliente->Certificado.get();
            *Chave = pedido->CredencialCliente->Chave.get();
            return 1;
        },
        -1);
}

} // namespace

CURLcode PreparaTls(CURL*, void* Ctx, void* Dados) {
    auto* ctx = static_cast<SSL_CTX*>(Ctx);
    auto* pedido = static_cast<TPedido*>(Dados);
    SSL_CTX_set_ex_data(ctx, IndiceCtx(), pedido);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &VerificaCertificado);
    // The host name is checked in the chain verification itself, so that a
    // name mismatch reaches us as a reason like any other.
    X509_VERIFY_PARAM* parametros = SSL_CTX_get0_param(ctx);
    const QByteArray host = pedido->Url.host().toUtf8();
    if (!EnderecoIp(pedido->Url.host()))
        X509_VERIFY_PARAM_set1_host(parametros, host.constData(), static_cast<size_t>(host.size()));
    else
        X509_VERIFY_PARAM_set1_ip_asc(parametros, host.constData());
    // The client certificate is looked for only when a server asks for one,
    // so a token is not asked for its PIN by servers that never want it.
    SSL_CTX_set_client_cert_cb(ctx, &CertificadoDoCliente);
    return CURLE_OK;
}

// --- Decisions of the request cycle ------------------------------------------------

void TOrvHTTPClient::ValidaCertificado(TPedido& p) {
    if (!OnValidateServerCertificate)
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate Invalid or not present"),
                                           p.FalhaDoCertificado());
    if (!p.CertificadoAtual)
        throw ENetHTTPCertificateException(QStringLiteral("Error getting Server Certificate"),
                                           p.FalhaDoCertificado());
    p.ServerCertificateValidated = true;
    bool aceito = false;
    OnValidateServerCertificate(p.ReadServerCertificate(), aceito);
    if (!aceito)
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate not accepted"),
                                           p.FalhaDoCertificado(true));
    p.ServerCertificateAccepted = true;
    p.CertificadoAceito = Referencia(p.CertificadoAtual.get());
}

void TOrvHTTPClient::PedeCertificadoCliente(TPedido& p) {
    if (!OnNeedClientCertificate) {
        ProceedWithoutClientCertificate(p, QStringLiteral("Unspecified certificate from client"));
        return;
    }
    QList<TCertificate> certificados;
    ListClientCertificates(certificados);
    if (certificados.isEmpty()) {
        ProceedWithoutClientCertificate(p, QStringLiteral("Empty certificate list"));
        return;
    }
    int indice = -1;
    OnNeedClientCertificate(certificados, indice);
    if (indice < 0)
        ProceedWithoutClientCertificate(p, QStringLiteral("Unspecified certificate from client"));
    else if (!UseClientCertificate(p, indice))
        throw ENetHTTPCertificateException(QStringLiteral("Client rejected the certificate"));
}

void TOrvHTTPClient::ProceedWithoutClientCertificate(TPedido& p, const QString& Mensagem) {
    // Whether the server accepts a handshake without a certificate shows only
    // in the next attempt; its refusal raises Mensagem there.
    p.SemCertificadoCliente = true;
    p.MensagemSemCertificado = Mensagem;
}

bool TOrvHTTPClient::UseClientCertificate(TPedido& p, int) {
    // The index of the list is not used: the certificate presented is always
    // Certificado, which the event may have set.
    return p.CarregaCredencialCliente();
}

void TOrvHTTPClient::ListClientCertificates(QList<TCertificate>& List) {
    List.clear();
    const TCertificados certificados;
    for (int i = 0; i < certificados.Count(); ++i) {
        const TCertificado* cert = certificados.Items(i);
        TCertificate resumo;
        resumo.CertName = cert->Descricao();
        resumo.Subject = cert->Descricao();
        resumo.SerialNum = cert->Serial();
        resumo.Expiry = DeTDateTime(cert->ValidoFim());
        resumo.Start = DeTDateTime(cert->ValidoIni());
        resumo.Issuer = cert->Emissor();
        resumo.KeySize = 20;
        List.append(resumo);
    }
}

void TOrvHTTPClient::SetCertificado(TCertificado* Cert) noexcept {
    FCertificadoProprio.reset();
    FCertificado = Cert;
}

void TOrvHTTPClient::SetCertificado(std::unique_ptr<TCertificado> Cert) noexcept {
    FCertificado = Cert.get();
    FCertificadoProprio = std::move(Cert);
}
