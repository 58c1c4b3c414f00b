#include "net/OrvHTTPClient.h"

#include "net/CurlRaii.h"
#include "net/DesafioAutenticacao.h"
#include "net/ResumoCertificado.h"
#include "util/OrvUtils.h"

#include <QBuffer>
#include <QFileDevice>
#include <QHostAddress>
#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <mutex>
#include <openssl/asn1.h>
#include <openssl/bn.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>
#include <proxy.h>

namespace {

using Relogio = std::chrono::steady_clock;

// Request bodies go out in pieces of at most this size.
constexpr qint64 TamanhoBloco = 65536;
// Response bodies come in blocks of up to this size.
constexpr long BlocoRecebimento = 256 * 1024;

// A named proxy given without a port is reached on the HTTP port, as the
// system's proxy settings have always meant it (libcurl would take 1080).
constexpr long PortaProxyPadrao = 80;

QString Formata(const char* Formato, int Codigo, const QString& Texto) {
    return QString::fromLatin1(Formato).arg(Codigo).arg(Texto);
}

// "https://host:443": scheme, host and port, what credentials are given for.
QString Origem(const QUrl& Url) {
    const QString esquema = Url.scheme().toLower();
    const int portaPadrao = esquema == QLatin1String("https") ? 443 : 80;
    return esquema + QStringLiteral("://") + Url.host().toLower() + QLatin1Char(':') +
           QString::number(Url.port(portaPadrao));
}

bool Redirecionamento(int Status) {
    return (Status >= 300 && Status <= 303) || Status == 307 || Status == 308;
}

// --- Process-wide state ------------------------------------------------------

struct TEstadoProxy {
    std::mutex Trava;
    bool Lida = false;
    std::shared_ptr<pxProxyFactory> Fabrica;
};

TEstadoProxy& EstadoProxy() {
    static TEstadoProxy estado;
    return estado;
}

struct LiberaListaProxy {
    void operator()(char** lista) const noexcept { px_proxy_factory_free_proxies(lista); }
};

// --- Certificates --------------------------------------------------------------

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

// --- Streams -------------------------------------------------------------------

// Puts a content stream back to where the cycle found it, so a repeated
// attempt rewrites the body from its start.
void RestauraConteudo(QIODevice* Conteudo, qint64 Posicao, qint64 Tamanho) {
    if (!Conteudo)
        return;
    if (auto* arquivo = qobject_cast<QFileDevice*>(Conteudo)) {
        arquivo->flush();
        arquivo->resize(Tamanho);
    } else if (auto* buffer = qobject_cast<QBuffer*>(Conteudo)) {
        buffer->buffer().truncate(Tamanho);
    }
    Conteudo->seek(Posicao);
}

} // namespace

// --- TOrvHTTPResponse ------------------------------------------------------------

qint64 TOrvHTTPResponse::ContentLength() const {
    bool ok = false;
    const qint64 tamanho = HeaderValue(QStringLiteral("Content-Length")).toLongLong(&ok);
    return ok && tamanho > 0 ? tamanho : -1;
}

// --- TOrvHTTPLib -----------------------------------------------------------------

void TOrvHTTPLib::Inicia() {
    static std::once_flag unica;
    std::call_once(unica, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void TOrvHTTPLib::Reset() {
    TEstadoProxy& estado = EstadoProxy();
    const std::lock_guard trava(estado.Trava);
    estado.Fabrica.reset();
    estado.Lida = false;
}

std::optional<QString> TOrvHTTPLib::FindSystemProxy(const QString& URL) {
    TEstadoProxy& estado = EstadoProxy();
    std::shared_ptr<pxProxyFactory> fabrica;
    {
        const std::lock_guard trava(estado.Trava);
        if (!estado.Lida) {
            if (pxProxyFactory* nova = px_proxy_factory_new())
                estado.Fabrica.reset(nova, &px_proxy_factory_free);
            estado.Lida = true;
        }
        fabrica = estado.Fabrica;
    }
    if (!fabrica)
        return std::nullopt;
    const std::unique_ptr<char*, LiberaListaProxy> proxies(
        px_proxy_factory_get_proxies(fabrica.get(), URL.toUtf8().constData()));
    if (!proxies || !proxies.get()[0])
        return std::nullopt;
    const QString primeiro = QString::fromUtf8(proxies.get()[0]);
    if (primeiro.startsWith(QLatin1String("direct://")))
        return QString();
    return primeiro;
}

// --- The request -----------------------------------------------------------------

struct TOrvHTTPClient::TSessao {
    TCurl Curl;
    std::array<char, CURL_ERROR_SIZE> Erro = {};
};

namespace {

// A credential handed to libcurl for the next attempt.
struct TCredencialAplicada {
    unsigned long Esquema = CURLAUTH_BASIC;
    QString Usuario;
    QString Senha;
};

} // namespace

struct TOrvHTTPClient::TPedido {
    TOrvHTTPClient& Cliente;
    QString Metodo;
    QUrl Url;
    QIODevice* Fonte;
    QIODevice* Conteudo;
    qint64 PosicaoFonte = 0;
    qint64 PosicaoConteudo = 0;
    qint64 TamanhoConteudo = 0;

    // Headers of the current handle, and those every new handle starts with.
    TNetHeaders Cabecalhos;
    TNetHeaders Modelo;
    bool PrimeiraTentativa = true;

    // Credentials: where the next one comes from, and what is in use. Each
    // is handed only to the origin it was given for: those of an address to
    // that address's origin, those of the store without an address to the
    // origin the cycle started at.
    QString OrigemInicial;
    QString OrigemCredencialUrl;
    QString UsuarioUrl;
    QString SenhaUrl;
    bool CredencialUrlUsada = false;
    qsizetype ProximaArmazenadaServidor = 0;
    qsizetype ProximaArmazenadaProxy = 0;
    bool CredencialProxyDasConfiguracoesUsada = false;
    unsigned long LastServerAuthScheme = 0;
    unsigned long LastProxyAuthScheme = 0;
    bool QuerAuthServidor = false;
    bool QuerAuthProxy = false;
    std::optional<TCredencialAplicada> CredencialServidor;
    std::optional<TCredencialAplicada> CredencialProxy;
    std::optional<QString> Proxy;
    bool ProxyExplicito = false;

    // Server certificate of the current handle.
    bool ServerCertificateValidated = false;
    bool ServerCertificateAccepted = false;
    TX509 CertificadoAceito;
    TX509 CertificadoAtual;
    int VersaoSsl = 0;
    int CifraNid = NID_undef;

    // Client certificate: what the handshake presents when the server asks
    // for one, made once from the client's certificate; or the decision to go
    // on without one, with the message that a refusal of the server raises.
    std::optional<TCredencialTls> CredencialCliente;
    const TCertificado* CertificadoCarregado = nullptr;
    bool SemCertificadoCliente = false;
    QString MensagemSemCertificado;

    // State of one attempt.
    TBlocoCabecalhos Bloco;
    TOrvHTTPResponse Resposta;
    qint64 TamanhoCorpo = 0;
    qint64 Enviados = 0;
    qint64 Recebidos = 0;
    bool Conectado = false;
    curl_off_t UltimoRecebido = 0;
    curl_off_t UltimoEnviado = 0;
    Relogio::time_point UltimaAtividade;
    bool TempoEsgotado = false;
    bool CabecalhoExcedido = false;
    bool FalhaEscrita = false;
    bool CertificadoPedido = false;
    bool FaltaCertificadoCliente = false;
    std::exception_ptr Excecao;

    TPedido(TOrvHTTPClient& C, const QString& M, const QString& U, QIODevice* F, QIODevice* Cont)
        : Cliente(C), Metodo(M.toUpper()), Fonte(F), Conteudo(Cont) {
        Define(U);
        OrigemInicial = Origem(Url);
    }

    // Points the request at a URL: a new handle for it, with the headers
    // every handle starts with and a certificate still to be checked.
    void Define(const QString& Endereco) {
        QUrl url(Endereco, QUrl::StrictMode);
        const QString esquema = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() ||
            (esquema != QLatin1String("http") && esquema != QLatin1String("https")))
            throw ENetHTTPClientException(QStringLiteral("Error connecting to server: %1").arg(url.host()));
        // Credentials in the address are offered only when the server asks
        // for them, like any other credential.
        if (!url.userName().isEmpty()) {
            UsuarioUrl = url.userName();
            OrigemCredencialUrl = Origem(url);
            SenhaUrl = url.password();
            CredencialUrlUsada = false;
        }
        url.setUserInfo(QString());
        Url = url;
        Cabecalhos = Modelo;
        CredencialServidor.reset();
        SemCertificadoCliente = false;
        ServerCertificateValidated = false;
        ServerCertificateAccepted = false;
        CertificadoAceito.reset();
    }

    bool Cancelado() const noexcept { return Cliente.FCancelado; }
    void Cancela() noexcept { Cliente.FCancelado = true; }
    THTTPSecureFailureReasons& Razoes() noexcept { return Cliente.FSecureFailureReasons; }
    CURL* Curl() const noexcept { return Cliente.FSessao->Curl.get(); }

    bool Seguro() const { return Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

    void IniciaTentativa() {
        if (PrimeiraTentativa) {
            // What a new handle starts with after a redirect: the request's own
            // headers, never the cookies or the credentials of the old address.
            Modelo = Cabecalhos;
            RemoveCabecalho(Modelo, QStringLiteral("Cookie"));
            RemoveCabecalho(Modelo, QStringLiteral("Authorization"));
            PrimeiraTentativa = false;
        }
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

    // Makes the handshake's credential of the client's certificate, once per
    // certificate; false when there is no certificate or its key cannot be
    // used (not found, PIN refused, not RSA).
    bool CarregaCredencialCliente() {
        const TCertificado* cert = Cliente.FCertificado;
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

    bool EventoDeRecebimento() const {
        return Resposta.StatusCode >= 200 && Resposta.StatusCode < 300 && Metodo != QLatin1String("HEAD") &&
               !Cancelado();
    }

    // Shows the head of an answer to the caller's event; false when the
    // event asked to abort, which cancels the request.
    bool AvisaCabecalhos() {
        if (Resposta.StatusCode < 200 || !Cliente.OnReceiveHeaders)
            return true;
        bool abortar = false;
        Cliente.OnReceiveHeaders(Resposta, abortar);
        if (abortar)
            Cancela();
        return !abortar;
    }

    // Tells the receive event how far the body has come; false when the
    // event asked to abort, which cancels the request.
    bool AvisaRecebimento(qint64 Lidos) {
        if (!EventoDeRecebimento() || !Cliente.OnReceiveData)
            return true;
        bool abortar = false;
        Cliente.OnReceiveData(Resposta.ContentLength(), Lidos, abortar);
        if (abortar)
            Cancela();
        return !abortar;
    }

    TCertificate ReadServerCertificate() const {
        return ResumoDoCertificado(CertificadoAtual.get(), VersaoSsl, CifraNid);
    }

    // Notes the protocol, the cipher and the server's certificate of a
    // connection, for the certificate summary.
    void LeConexao(const SSL* Ssl) {
        VersaoSsl = SSL_version(Ssl);
        const SSL_CIPHER* cifra = SSL_get_current_cipher(Ssl);
        if (!cifra)
            cifra = SSL_get_pending_cipher(Ssl);
        CifraNid = cifra ? SSL_CIPHER_get_cipher_nid(cifra) : NID_undef;
    }

    // Runs a piece of our code inside a libcurl callback: an exception must
    // not cross libcurl's C frames, so it is kept and raised after the call.
    template <typename F> auto Protege(F&& Corpo, decltype(Corpo()) SeFalhar) noexcept -> decltype(Corpo()) {
        try {
            return Corpo();
        } catch (...) {
            Excecao = std::current_exception();
            return SeFalhar;
        }
    }
};

namespace {

using TPedido = TOrvHTTPClient::TPedido;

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

CURLcode PreparaTls(CURL*, void* Ctx, void* Dados) {
    auto* ctx = static_cast<SSL_CTX*>(Ctx);
    auto* pedido = static_cast<TPedido*>(Dados);
    SSL_CTX_set_ex_data(ctx, IndiceCtx(), pedido);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &VerificaCertificado);
    // The host name is checked in the chain verification itself, so that a
    // name mismatch reaches us as a reason like any other.
    X509_VERIFY_PARAM* parametros = SSL_CTX_get0_param(ctx);
    const QByteArray host = pedido->Url.host().toUtf8();
    if (QHostAddress(pedido->Url.host()).isNull())
        X509_VERIFY_PARAM_set1_host(parametros, host.constData(), static_cast<size_t>(host.size()));
    else
        X509_VERIFY_PARAM_set1_ip_asc(parametros, host.constData());
    // The client certificate is looked for only when a server asks for one,
    // so a token is not asked for its PIN by servers that never want it.
    SSL_CTX_set_client_cert_cb(ctx, &CertificadoDoCliente);
    return CURLE_OK;
}

size_t RecebeCabecalho(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario) {
    auto* p = static_cast<TPedido*>(Usuario);
    const size_t total = Tamanho * Quantos;
    return p->Protege(
        [&]() -> size_t {
            if (!p->Bloco.Acrescenta(QByteArray(Dados, static_cast<qsizetype>(total)))) {
                p->CabecalhoExcedido = true;
                return 0;
            }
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
            return p->AvisaCabecalhos() && p->AvisaRecebimento(0) ? total : 0;
        },
        0);
}

size_t RecebeCorpo(char* Dados, size_t Tamanho, size_t Quantos, void* Usuario) {
    auto* p = static_cast<TPedido*>(Usuario);
    const size_t total = Tamanho * Quantos;
    return p->Protege(
        [&]() -> size_t {
            if (p->Cancelado())
                return 0;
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
    if (!p->Conectado)
        return 0;
    const Relogio::time_point agora = Relogio::now();
    if (Recebido != p->UltimoRecebido || Enviado != p->UltimoEnviado) {
        p->UltimoRecebido = Recebido;
        p->UltimoEnviado = Enviado;
        p->UltimaAtividade = agora;
        return 0;
    }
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
            if (!p->Seguro())
                return CURL_PREREQFUNC_OK;
            const TOrvHTTPClient& cliente = p->Cliente;
            // A connection taken again from the cache ran no verification now:
            // read its certificate from the connection itself.
            curl_tlssessioninfo* sessao = nullptr;
            if (curl_easy_getinfo(p->Curl(), CURLINFO_TLS_SSL_PTR, &sessao) == CURLE_OK && sessao &&
                sessao->backend == CURLSSLBACKEND_OPENSSL && sessao->internals) {
                auto* ssl = static_cast<SSL*>(sessao->internals);
                p->CertificadoAtual.reset(SSL_get1_peer_certificate(ssl));
                p->LeConexao(ssl);
            }
            if (!p->Razoes().Vazio() && !p->ServerCertificateAccepted)
                return CURL_PREREQFUNC_ABORT;
            if (p->Razoes().Vazio() && !p->ServerCertificateValidated &&
                cliente.OnValidateServerCertificate) {
                p->ServerCertificateValidated = true;
                bool aceito = true;
                cliente.OnValidateServerCertificate(p->ReadServerCertificate(), aceito);
                if (!aceito) {
                    p->Razoes() = {THTTPSecureFailureReason::CertNotAccepted};
                    return CURL_PREREQFUNC_ABORT;
                }
            }
            return CURL_PREREQFUNC_OK;
        },
        CURL_PREREQFUNC_ABORT);
}

// Sets one option; a refusal raises the message of that step.
template <typename T> void Opcao(CURL* Curl, CURLoption Opcao, T Valor, const char* Formato) {
    const CURLcode codigo = curl_easy_setopt(Curl, Opcao, Valor);
    if (codigo != CURLE_OK)
        throw ENetHTTPRequestException(
            Formata(Formato, codigo, QString::fromUtf8(curl_easy_strerror(codigo))));
}

constexpr const char* ErroAbertura = "Error opening request: (%1) %2";
constexpr const char* ErroTempo = "Error setting timeout for the request: (%1) %2";

// --- Options of one attempt ----------------------------------------------------

void ConfiguraEndereco(CURL* h, const TPedido& p) {
    const QByteArray url = p.Url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    Opcao(h, CURLOPT_URL, url.constData(), ErroAbertura);
    Opcao(h, CURLOPT_PROTOCOLS_STR, "http,https", ErroAbertura);
    Opcao(h, CURLOPT_FOLLOWLOCATION, 0L, ErroAbertura);
    Opcao(h, CURLOPT_NOSIGNAL, 1L, ErroAbertura);
    // Packages run to hundreds of megabytes: larger blocks than libcurl's
    // 16 KiB mean far fewer writes and progress calls for the same bytes.
    Opcao(h, CURLOPT_BUFFERSIZE, BlocoRecebimento, ErroAbertura);
}

void ConfiguraMetodo(CURL* h, TPedido& p) {
    const QByteArray metodo = p.Metodo.toUtf8();
    if (p.Metodo == QLatin1String("HEAD")) {
        Opcao(h, CURLOPT_NOBODY, 1L, ErroAbertura);
    } else if (p.Metodo == QLatin1String("GET") && p.TamanhoCorpo == 0) {
        Opcao(h, CURLOPT_HTTPGET, 1L, ErroAbertura);
    } else if (p.Metodo == QLatin1String("POST")) {
        Opcao(h, CURLOPT_POST, 1L, ErroAbertura);
        Opcao(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(p.TamanhoCorpo), ErroAbertura);
    } else {
        Opcao(h, CURLOPT_CUSTOMREQUEST, metodo.constData(), ErroAbertura);
        if (p.TamanhoCorpo > 0) {
            Opcao(h, CURLOPT_UPLOAD, 1L, ErroAbertura);
            Opcao(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(p.TamanhoCorpo), ErroAbertura);
        }
    }
    if (p.TamanhoCorpo > 0) {
        Opcao(h, CURLOPT_READFUNCTION, &EnviaCorpo, ErroAbertura);
        Opcao(h, CURLOPT_READDATA, &p, ErroAbertura);
        Opcao(h, CURLOPT_UPLOAD_BUFFERSIZE, static_cast<long>(TamanhoBloco), ErroAbertura);
    }
}

TListaCurl ConfiguraCabecalhos(CURL* h, const TPedido& p, const QString& Referer) {
    TListaCurl cabecalhos;
    TNetHeaders enviados = p.Cabecalhos;
    // The body goes out at once, without waiting for "100 Continue".
    if (p.TamanhoCorpo > 0 && IndiceCabecalho(enviados, QStringLiteral("Expect")) < 0)
        enviados.append({QStringLiteral("Expect"), QString()});
    for (const TNetHeader& cabecalho : std::as_const(enviados)) {
        const QByteArray linha = cabecalho.Value.isEmpty()
                                     ? cabecalho.Name.toUtf8() + ';'
                                     : (cabecalho.Name + QStringLiteral(": ") + cabecalho.Value).toUtf8();
        if (!cabecalhos.Acrescenta(linha))
            throw ENetHTTPRequestException(
                Formata("Error adding header: (%1) %2", CURLE_OUT_OF_MEMORY,
                        QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY))));
    }
    Opcao(h, CURLOPT_HTTPHEADER, cabecalhos.get(), ErroAbertura);
    const QByteArray referer = Referer.toUtf8();
    if (!Referer.isEmpty())
        Opcao(h, CURLOPT_REFERER, referer.constData(), ErroAbertura);
    return cabecalhos;
}

// A credential for the server or the proxy, under the three options of that
// target.
void ConfiguraCredencial(CURL* h, const std::optional<TCredencialAplicada>& Credencial,
                         CURLoption OpcaoEsquema, CURLoption OpcaoUsuario, CURLoption OpcaoSenha) {
    if (!Credencial)
        return;
    const QByteArray usuario = Credencial->Usuario.toUtf8();
    const QByteArray senha = Credencial->Senha.toUtf8();
    Opcao(h, OpcaoEsquema, Credencial->Esquema, ErroAbertura);
    Opcao(h, OpcaoUsuario, usuario.constData(), ErroAbertura);
    Opcao(h, OpcaoSenha, senha.constData(), ErroAbertura);
}

void ConfiguraProxy(CURL* h, const TPedido& p) {
    const QByteArray proxy = p.Proxy.value_or(QString()).toUtf8();
    if (p.Proxy)
        Opcao(h, CURLOPT_PROXY, proxy.constData(), ErroAbertura);
    if (p.ProxyExplicito)
        Opcao(h, CURLOPT_PROXYPORT, PortaProxyPadrao, ErroAbertura);
    Opcao(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L, ErroAbertura);
    ConfiguraCredencial(h, p.CredencialProxy, CURLOPT_PROXYAUTH, CURLOPT_PROXYUSERNAME,
                        CURLOPT_PROXYPASSWORD);
}

void ConfiguraProtocolo(CURL* h, THTTPProtocolVersion Versao, const QList<THTTPSecureProtocol>& Protocolos,
                        const QList<THTTPCompressionMethod>& Descompressao) {
    Opcao(h, CURLOPT_HTTP_VERSION,
          Versao == THTTPProtocolVersion::HTTP_2_0 ? static_cast<long>(CURL_HTTP_VERSION_2TLS)
                                                   : static_cast<long>(CURL_HTTP_VERSION_1_1),
          ErroAbertura);
    if (!Protocolos.isEmpty()) {
        // SSL 2 and 3 are gone from the TLS library; the TLS members give the
        // lowest and highest version to allow.
        static const std::array<std::pair<THTTPSecureProtocol, long>, 4> Versoes = {
            {{THTTPSecureProtocol::TLS1, CURL_SSLVERSION_TLSv1_0},
             {THTTPSecureProtocol::TLS11, CURL_SSLVERSION_TLSv1_1},
             {THTTPSecureProtocol::TLS12, CURL_SSLVERSION_TLSv1_2},
             {THTTPSecureProtocol::TLS13, CURL_SSLVERSION_TLSv1_3}}};
        long minima = 0;
        long maxima = 0;
        for (const auto& [protocolo, versao] : Versoes) {
            if (Protocolos.contains(protocolo)) {
                minima = minima == 0 ? versao : minima;
                maxima = versao;
            }
        }
        if (minima != 0)
            Opcao(h, CURLOPT_SSLVERSION, minima | (maxima << 16), ErroAbertura);
    }
    if (!Descompressao.isEmpty()) {
        const bool todos = Descompressao.contains(THTTPCompressionMethod::Any);
        QStringList metodos;
        if (todos || Descompressao.contains(THTTPCompressionMethod::GZip))
            metodos.append(QStringLiteral("gzip"));
        if (todos || Descompressao.contains(THTTPCompressionMethod::Deflate))
            metodos.append(QStringLiteral("deflate"));
        const QByteArray aceita = metodos.join(QStringLiteral(", ")).toLatin1();
        if (!metodos.isEmpty())
            Opcao(h, CURLOPT_ACCEPT_ENCODING, aceita.constData(), ErroAbertura);
    }
}

void ConfiguraTls(CURL* h, TPedido& p) {
    Opcao(h, CURLOPT_SSL_VERIFYPEER, p.ServerCertificateAccepted ? 0L : 1L, ErroAbertura);
    Opcao(h, CURLOPT_SSL_VERIFYHOST, p.ServerCertificateAccepted ? 0L : 2L, ErroAbertura);
    // A connection whose certificate was accepted by a decision of the
    // caller is never kept for later requests.
    Opcao(h, CURLOPT_FORBID_REUSE, p.ServerCertificateAccepted ? 1L : 0L, ErroAbertura);
    Opcao(h, CURLOPT_SSL_CTX_FUNCTION, &PreparaTls, ErroAbertura);
    Opcao(h, CURLOPT_SSL_CTX_DATA, &p, ErroAbertura);
}

void LigaRetornos(CURL* h, TPedido& p) {
    Opcao(h, CURLOPT_HEADERFUNCTION, &RecebeCabecalho, ErroAbertura);
    Opcao(h, CURLOPT_HEADERDATA, &p, ErroAbertura);
    Opcao(h, CURLOPT_WRITEFUNCTION, &RecebeCorpo, ErroAbertura);
    Opcao(h, CURLOPT_WRITEDATA, &p, ErroAbertura);
    Opcao(h, CURLOPT_XFERINFOFUNCTION, &Acompanha, ErroAbertura);
    Opcao(h, CURLOPT_XFERINFODATA, &p, ErroAbertura);
    Opcao(h, CURLOPT_NOPROGRESS, 0L, ErroAbertura);
    Opcao(h, CURLOPT_PREREQFUNCTION, &AntesDoEnvio, ErroAbertura);
    Opcao(h, CURLOPT_PREREQDATA, &p, ErroAbertura);
}

// Every option of one attempt; the header list it answers must live until
// the transfer has ended.
TListaCurl ConfiguraTentativa(CURL* h, TPedido& p) {
    const TOrvHTTPClient& cliente = p.Cliente;
    ConfiguraEndereco(h, p);
    ConfiguraMetodo(h, p);
    TListaCurl cabecalhos = ConfiguraCabecalhos(h, p, cliente.Referer);
    Opcao(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(cliente.ConnectionTimeout), ErroTempo);
    ConfiguraProxy(h, p);
    ConfiguraCredencial(h, p.CredencialServidor, CURLOPT_HTTPAUTH, CURLOPT_USERNAME, CURLOPT_PASSWORD);
    ConfiguraProtocolo(h, cliente.ProtocolVersion, cliente.SecureProtocols, cliente.AutomaticDecompression);
    ConfiguraTls(h, p);
    LigaRetornos(h, p);
    return cabecalhos;
}

// --- Outcome of one attempt ----------------------------------------------------

// Raises the failure of an attempt that went wrong. The step that failed
// names the message: nothing sent yet, the answer's head not complete, or
// its body.
[[noreturn]] void FalhaDaTentativa(const TPedido& p, CURLcode Codigo, const char* TextoDoErro) {
    const CURLcode motivo = p.TempoEsgotado       ? CURLE_OPERATION_TIMEDOUT
                            : p.CabecalhoExcedido ? CURLE_WEIRD_SERVER_REPLY
                                                  : Codigo;
    const QString texto = motivo == Codigo && TextoDoErro[0] != 0
                              ? QString::fromUtf8(TextoDoErro)
                              : QString::fromUtf8(curl_easy_strerror(motivo));
    curl_off_t tamanhoPedido = 0;
    curl_easy_getinfo(p.Curl(), CURLINFO_REQUEST_SIZE, &tamanhoPedido);
    if (p.Bloco.Completo() && p.Resposta.StatusCode >= 200)
        throw ENetHTTPResponseException(Formata("Error reading data: (%1) %2", motivo, texto));
    if (tamanhoPedido > 0 || p.CabecalhoExcedido)
        throw ENetHTTPResponseException(Formata("Error receiving data: (%1) %2", motivo, texto));
    throw ENetHTTPRequestException(Formata("Error sending data: (%1) %2", motivo, texto));
}

// Whether a stored server credential is for the origin of Url: the one its
// address names (and a path under the address's path), or, for one without
// an address, the origin the request cycle started at.
bool CredencialDaOrigem(const TCredentialsStorageItem& Item, const QUrl& Url, const QString& OrigemInicial) {
    if (Item.URL.isEmpty())
        return Origem(Url) == OrigemInicial;
    const QUrl dada(Item.URL);
    return dada.isValid() && Origem(dada) == Origem(Url) && Url.path().startsWith(dada.path());
}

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

// --- TOrvHTTPClient ----------------------------------------------------------------

TOrvHTTPClient::TOrvHTTPClient() : FSessao(std::make_unique<TSessao>()) {
    TOrvHTTPLib::Inicia();
    FSessao->Curl.reset(curl_easy_init());
    if (!FSessao->Curl)
        throw ENetHTTPClientException(QStringLiteral("Error obtaining session handle"));
    SetUserAgent(QStringLiteral("Orvanta URI Client/1.0"));
}

TOrvHTTPClient::~TOrvHTTPClient() = default;

void TOrvHTTPClient::SetCustomHeader(const QString& Name, const QString& Value) {
    DefineCabecalho(FCustomHeaders, Name, Value);
}

TOrvHTTPResponse TOrvHTTPClient::Get(const QString& URL, QIODevice* Content, const TNetHeaders& Headers) {
    return Execute(QStringLiteral("GET"), URL, nullptr, Content, Headers);
}

TOrvHTTPResponse TOrvHTTPClient::Head(const QString& URL, const TNetHeaders& Headers) {
    return Execute(QStringLiteral("HEAD"), URL, nullptr, nullptr, Headers);
}

TOrvHTTPResponse TOrvHTTPClient::Execute(const QString& Method, const QString& URL, QIODevice* Source,
                                         QIODevice* Content, const TNetHeaders& Headers) {
    FSecureFailureReasons = {};
    FCancelado = false;
    FRedirLocation.clear();
    TPedido p(*this, Method, URL, Source, Content);
    p.Cabecalhos = FCustomHeaders;
    for (const TNetHeader& cabecalho : Headers)
        DefineCabecalho(p.Cabecalhos, cabecalho.Name, cabecalho.Value);
    p.PosicaoFonte = Source ? Source->pos() : 0;
    p.PosicaoConteudo = Content ? Content->pos() : 0;
    p.TamanhoConteudo = Content ? Content->size() : 0;

    int redirecionamentos = 0;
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
                if (++redirecionamentos > MaxRedirects)
                    throw ENetHTTPRequestException(
                        QStringLiteral("Maximum number of redirections (%1) exceeded").arg(MaxRedirects));
            }
            if (HandleResponseStatus(p))
                break;
        }
        GuardaCookies(p.Resposta, urlDaResposta);
    }
    GuardaCookies(p.Resposta, urlDaResposta);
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
        p.Proxy = TOrvHTTPLib::FindSystemProxy(p.Url.toString(QUrl::RemoveUserInfo | QUrl::RemoveFragment));
    }
    if (AllowCookies) {
        EscopaCookies(FCookieManager, FInvalidCookies, p.Url);
        if (FCookieManager.Cookies().isEmpty())
            RemoveCabecalho(p.Cabecalhos, QStringLiteral("Cookie"));
    }
}

TOrvHTTPClient::TResultadoTentativa TOrvHTTPClient::SendAttempt(TPedido& p) {
    FRedirLocation.clear();
    if (FCancelado)
        return TResultadoTentativa::Concluida;
    p.IniciaTentativa();
    CURL* h = FSessao->Curl.get();
    curl_easy_reset(h);
    FSessao->Erro.fill(0);
    Opcao(h, CURLOPT_ERRORBUFFER, FSessao->Erro.data(), ErroAbertura);
    // libcurl reads the header list during the transfer: it lives until then.
    const TListaCurl cabecalhos = ConfiguraTentativa(h, p);

    if (p.TamanhoCorpo > 0 && OnSendData) {
        bool abortar = false;
        OnSendData(p.TamanhoCorpo, 0, abortar);
        if (abortar)
            FCancelado = true;
    }
    const CURLcode codigo = curl_easy_perform(h);
    if (p.Excecao)
        std::rethrow_exception(p.Excecao);
    return ResultadoDaTentativa(p, codigo);
}

TOrvHTTPClient::TResultadoTentativa TOrvHTTPClient::ResultadoDaTentativa(TPedido& p, int CodigoCurl) {
    const auto Codigo = static_cast<CURLcode>(CodigoCurl);
    if (Codigo == CURLE_OK)
        return TResultadoTentativa::Concluida;
    const THTTPSecureFailureReasons recusado = {THTTPSecureFailureReason::CertNotAccepted};
    if (FSecureFailureReasons == recusado)
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate not accepted"));
    if (FCancelado)
        return TResultadoTentativa::Concluida;
    const THTTPSecureFailureReasons canal = {THTTPSecureFailureReason::SecurityChannelError};
    if (!FSecureFailureReasons.Vazio() && FSecureFailureReasons != canal && !p.ServerCertificateAccepted)
        return TResultadoTentativa::ValidarCertificado;
    if (p.FaltaCertificadoCliente)
        return TResultadoTentativa::CertificadoCliente;
    // The server asked for a certificate, was given none, and ended the
    // connection before answering: going on without one failed.
    if (p.SemCertificadoCliente && p.CertificadoPedido && !p.TempoEsgotado && !p.Bloco.Completo())
        throw ENetHTTPCertificateException(p.MensagemSemCertificado);
    if (Codigo == CURLE_SSL_CONNECT_ERROR || Codigo == CURLE_PEER_FAILED_VERIFICATION)
        FSecureFailureReasons.Inclui(THTTPSecureFailureReason::SecurityChannelError);
    FalhaDaTentativa(p, Codigo, FSessao->Erro.data());
}

void TOrvHTTPClient::ValidaCertificado(TPedido& p) {
    if (!OnValidateServerCertificate)
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate Invalid or not present"));
    if (!p.CertificadoAtual)
        throw ENetHTTPCertificateException(QStringLiteral("Error getting Server Certificate"));
    p.ServerCertificateValidated = true;
    bool aceito = false;
    OnValidateServerCertificate(p.ReadServerCertificate(), aceito);
    if (!aceito)
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate not accepted"));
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

std::optional<TCredentialsStorageItem> TOrvHTTPClient::ProximaCredencial(TPedido& p, TAuthTargetType Alvo) {
    const bool servidor = Alvo == TAuthTargetType::Server;
    const QString origem = Origem(p.Url);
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
    qsizetype& proxima = servidor ? p.ProximaArmazenadaServidor : p.ProximaArmazenadaProxy;
    while (proxima < CredentialsStorage.size()) {
        const TCredentialsStorageItem& item = CredentialsStorage.at(proxima++);
        if (item.AuthTarget == Alvo && (item.Realm.isEmpty() || item.Realm == realm) &&
            (servidor ? CredencialDaOrigem(item, p.Url, p.OrigemInicial)
                      : item.URL.isEmpty() || url.startsWith(item.URL, Qt::CaseInsensitive)))
            return item;
    }
    if (OnAuthEvent) {
        TCredentialsStorageItem item{Alvo, realm, url, QString(), QString()};
        bool abortar = false;
        OnAuthEvent(Alvo, realm, url, item.UserName, item.Password, abortar);
        if (!abortar && !item.UserName.isEmpty())
            return item;
    }
    return std::nullopt;
}

bool TOrvHTTPClient::ApplyCredential(TPedido& p, TAuthTargetType Alvo) {
    const std::optional<TCredentialsStorageItem> credencial = ProximaCredencial(p, Alvo);
    if (!credencial)
        return false;
    const bool servidor = Alvo == TAuthTargetType::Server;
    const QString desafio = p.Resposta.HeaderValue(servidor ? QStringLiteral("WWW-Authenticate")
                                                            : QStringLiteral("Proxy-Authenticate"));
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
    if (servidor && usado == CURLAUTH_BASIC && !credencial->UserName.isEmpty() &&
        ParametroDoDesafio(desafio, QStringLiteral("charset"))
                .compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0) {
        const QByteArray par = (credencial->UserName + QLatin1Char(':') + credencial->Password).toUtf8();
        DefineCabecalho(p.Cabecalhos, QStringLiteral("Authorization"),
                        QStringLiteral("Basic ") + QString::fromLatin1(par.toBase64()));
        return true;
    }
    const TCredencialAplicada aplicada{usado, credencial->UserName, credencial->Password};
    if (servidor)
        p.CredencialServidor = aplicada;
    else
        p.CredencialProxy = aplicada;
    return true;
}

bool TOrvHTTPClient::HandleResponseStatus(TPedido& p) {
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
            QStringLiteral("Redirect from HTTPS to HTTP refused: %1").arg(Origem(novo)));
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
    p.Define(FRedirLocation);
    return false;
}
