/*
 * The libcurl callbacks of one attempt, each taking the request record back from its user-data
 * pointer. RecebeCabecalho gathers the answer's head in Bloco until it is complete, then builds
 * the response, runs the caller's events and checks the announced length against the client's
 * bound. RecebeCorpo and EnviaCorpo move body bytes between libcurl and the content and source
 * streams. AntesDoEnvio marks the connection as standing, which turns on Acompanha's check for a
 * silent peer. Any return other than what libcurl asked for stops the transfer, and flags such as
 * CabecalhoExcedido, FalhaEscrita and TempoEsgotado record why.
 */
#include "net/RetornosTentativa.h"

#include "net/PedidoHTTP.h"

#include <algorithm>

using TPedido = TOrvHTTPClient::TPedido;

namespace {

// Refuses a body of Tamanho bytes past the client's bound: raised inside a
// callback, it ends the attempt before anything past the bound is stored.
void ExigeLimiteDoCorpo(const TPedido& p, qint64 Tamanho) {
    const qint64 limite = p.Cliente.TamanhoMaximoCorpo;
    // A bound of zero or less means no bound. With a bound of 1000, a total of 1000 passes and
    // 1001 raises.
    if (limite <= 0 || Tamanho <= limite)
        return;
    TFalhaTransferencia falha = FalhaDoServidor(TCausaFalha::TamanhoExcedido, p.Url.toString());
    // The failure carries the bound, not the size that broke it.
    falha.Bytes = limite;
    throw ENetHTTPResponseException(falha.Texto(), falha);
}

} // namespace

size_t RecebeCabecalho(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario) {
    auto* p = static_cast<TPedido*>(Usuario);
    // libcurl counts any return other than this byte total as a failure and ends the transfer.
    const size_t total = Tamanho * Quantos;
    return p->Protege(
        [&]() -> size_t {
            // A head too large for Bloco stops the transfer. The flag lets FalhaDaTentativa report
            // it as a malformed server reply.
            if (!p->Bloco.Acrescenta(QByteArray(Dados, static_cast<qsizetype>(total)))) {
                p->CabecalhoExcedido = true;
                return 0;
            }
            // The head is still incomplete, so the bytes are taken and nothing is shown yet.
            if (!p->Bloco.Completo())
                return total;
            long status = 0;
            curl_easy_getinfo(p->Curl(), CURLINFO_RESPONSE_CODE, &status);
            long versao = 0;
            curl_easy_getinfo(p->Curl(), CURLINFO_HTTP_VERSION, &versao);
            TOrvHTTPResponse resposta;
            resposta.StatusCode = static_cast<int>(status);
            resposta.StatusText = p->Bloco.StatusText();
            resposta.Version = versao == CURL_HTTP_VERSION_1_0   ? THTTPProtocolVersion::HTTP_1_0
                               : versao == CURL_HTTP_VERSION_1_1 ? THTTPProtocolVersion::HTTP_1_1
                               : versao == CURL_HTTP_VERSION_2_0 ? THTTPProtocolVersion::HTTP_2_0
                                                                 : THTTPProtocolVersion::UNKNOWN_HTTP;
            ParseRawHeaders(p->Bloco.Texto(), resposta.Headers, &resposta.SetCookies);
            p->Resposta = std::move(resposta);
            // The caller's event may still move the bound (a continued
            // transfer answered with the whole file).
            if (!p->AvisaCabecalhos())
                return 0;
            // A HEAD answer announces the length of a body that never comes, so it is not held to
            // the bound.
            if (p->Metodo != QLatin1String("HEAD"))
                ExigeLimiteDoCorpo(*p, p->Resposta.ContentLength());
            // Progress of zero bytes received lets the caller see the transfer start and stop it.
            return p->AvisaRecebimento(0) ? total : 0;
        },
        0);
}

size_t RecebeCorpo(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario) {
    auto* p = static_cast<TPedido*>(Usuario);
    const size_t total = Tamanho * Quantos;
    return p->Protege(
        [&]() -> size_t {
            // Returning 0, short of the total, makes libcurl end the transfer at the next block
            // after a cancel.
            if (p->Cancelado())
                return 0;
            // The bound is checked on the running total before the block is written. With a bound
            // of 1000, 900 already received and a block of 200, the sum 1100 raises and those 200
            // bytes are never stored.
            ExigeLimiteDoCorpo(*p, p->Recebidos + static_cast<qint64>(total));
            // With no content stream the body is counted but not kept.
            if (p->Conteudo &&
                p->Conteudo->write(Dados, static_cast<qint64>(total)) != static_cast<qint64>(total)) {
                p->FalhaEscrita = true;
                return 0;
            }
            p->Recebidos += static_cast<qint64>(total);
            return p->AvisaRecebimento(p->Recebidos) ? total : 0;
        },
        0);
}

size_t EnviaCorpo(char* Destino, size_t Tamanho, size_t Quantos, void* Usuario) {
    auto* p = static_cast<TPedido*>(Usuario);
    return p->Protege(
        [&]() -> size_t {
            if (p->Cancelado())
                return CURL_READFUNC_ABORT;
            // The piece is the smallest of libcurl's buffer, TamanhoBloco and what is left. With a
            // body of 100000 and 65536 already sent, 34464 go out. Returning 0 tells libcurl the
            // body has ended.
            const qint64 maximo = std::min(
                {static_cast<qint64>(Tamanho * Quantos), TamanhoBloco, p->TamanhoCorpo - p->Enviados});
            if (maximo <= 0)
                return 0;
            const qint64 lidos = p->Fonte->read(Destino, maximo);
            if (lidos < 0)
                return CURL_READFUNC_ABORT;
            p->Enviados += lidos;
            if (p->Cliente.OnSendData) {
                bool abortar = false;
                // The caller may ask to stop after any piece. Cancela marks it, and the next
                // callback returns the abort.
                p->Cliente.OnSendData(p->TamanhoCorpo, p->Enviados, abortar);
                if (abortar)
                    p->Cancela();
            }
            return static_cast<size_t>(lidos);
        },
        CURL_READFUNC_ABORT);
}

// Called by libcurl about once a second and on every transfer of data: the
// place to notice a cancel from another thread and a peer that went quiet.
int Acompanha(void* Usuario, curl_off_t, curl_off_t Recebido, curl_off_t, curl_off_t Enviado) {
    auto* p = static_cast<TPedido*>(Usuario);
    if (p->Cancelado())
        return 1;
    // Before the connection stands, libcurl's own connect timeout applies.
    if (!p->Conectado)
        return 0;
    const Relogio::time_point agora = Relogio::now();
    // Any change in either count restarts the silence clock.
    if (Recebido != p->UltimoRecebido || Enviado != p->UltimoEnviado) {
        p->UltimoRecebido = Recebido;
        p->UltimoEnviado = Enviado;
        p->UltimaAtividade = agora;
        return 0;
    }
    // The send timeout applies while the body is still going out and the response timeout after.
    // With a response timeout of 30000 ms and no change for 31 s, the flag is set and the transfer
    // ends.
    const int limite = p->Enviados < p->TamanhoCorpo ? p->Cliente.SendTimeout : p->Cliente.ResponseTimeout;
    if (agora - p->UltimaAtividade > std::chrono::milliseconds(limite)) {
        p->TempoEsgotado = true;
        return 1;
    }
    return 0;
}

// Runs once the connection stands and before the request goes out.
int AntesDoEnvio(void* Usuario, char*, char*, int, int) {
    auto* p = static_cast<TPedido*>(Usuario);
    return p->Protege(
        [&]() -> int {
            p->Conectado = true;
            p->UltimaAtividade = Relogio::now();
            // A plain HTTP connection has no certificate to decide on.
            if (!p->Seguro())
                return CURL_PREREQFUNC_OK;
            const TOrvHTTPClient& cliente = p->Cliente;
            // A connection taken again from the cache ran no verification now:
            // read its certificate from the connection itself.
            curl_tlssessioninfo* sessao = nullptr;
            // The certificate can only be read when the backend is OpenSSL.
            if (curl_easy_getinfo(p->Curl(), CURLINFO_TLS_SSL_PTR, &sessao) == CURLE_OK && sessao &&
                sessao->backend == CURLSSLBACKEND_OPENSSL && sessao->internals) {
                auto* ssl = static_cast<SSL*>(sessao->internals);
                p->CertificadoAtual.reset(SSL_get1_peer_certificate(ssl));
                p->LeConexao(ssl);
            }
            // Reasons already recorded that the caller has not accepted end the attempt before the
            // request is sent.
            if (!p->Razoes().Vazio() && !p->ServerCertificateAccepted)
                return CURL_PREREQFUNC_ABORT;
            if (p->Razoes().Vazio() && !p->ServerCertificateValidated &&
                cliente.OnValidateServerCertificate) {
                // The caller's validation event runs at most once per request, and only for a
                // certificate with no recorded reasons.
                p->ServerCertificateValidated = true;
                bool aceito = true;
                cliente.OnValidateServerCertificate(p->ReadServerCertificate(), aceito);
                if (!aceito) {
                    // A refusal becomes the one and only reason, so it is not confused with a
                    // verification failure.
                    p->Razoes() = {THTTPSecureFailureReason::CertNotAccepted};
                    return CURL_PREREQFUNC_ABORT;
                }
            }
            return CURL_PREREQFUNC_OK;
        },
        CURL_PREREQFUNC_ABORT);
}
