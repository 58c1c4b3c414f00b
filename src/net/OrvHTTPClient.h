#pragma once

#include "certs/OrvChaveTls.h"
#include "net/CabecalhosHTTP.h"
#include "net/CookiesHTTP.h"
#include "net/FalhaTransferencia.h"
#include "net/VelocidadeMinima.h"
#include "platform/OrvExcecoes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QIODevice;

// Failures of the client. Their messages are the client's own texts (in
// English, as the rest of the system knows them), with libcurl's error code
// and text where a transfer failed; their cause is what the log tells.
class ENetHTTPClientException : public EOrvErro {
public:
    // A failure of no particular cause: the message is all there is to say.
    explicit ENetHTTPClientException(const QString& Mensagem)
        : EOrvErro(Mensagem), FFalha(FalhaSemCausa(Mensagem)) {}
    ENetHTTPClientException(const QString& Mensagem, TFalhaTransferencia Falha)
        : EOrvErro(Mensagem), FFalha(std::move(Falha)) {}
    const TFalhaTransferencia& Falha() const noexcept { return FFalha; }

private:
    TFalhaTransferencia FFalha;
};
class ENetHTTPRequestException : public ENetHTTPClientException {
public:
    using ENetHTTPClientException::ENetHTTPClientException;
};
class ENetHTTPResponseException : public ENetHTTPClientException {
public:
    using ENetHTTPClientException::ENetHTTPClientException;
};
class ENetHTTPCertificateException : public ENetHTTPClientException {
public:
    using ENetHTTPClientException::ENetHTTPClientException;
};

// Why a server certificate failed, in the order of their bits.
enum class THTTPSecureFailureReason : uint8_t {
    CertRevFailed,
    InvalidCert,
    CertRevoked,
    InvalidCA,
    CertCNInvalid,
    CertDateInvalid,
    CertWrongUsage,
    SecurityChannelError,
    CertNotAccepted
};

// A set of THTTPSecureFailureReason, 16 bits wide.
class THTTPSecureFailureReasons {
public:
    THTTPSecureFailureReasons() = default;
    THTTPSecureFailureReasons(std::initializer_list<THTTPSecureFailureReason> Razoes) {
        for (const THTTPSecureFailureReason r : Razoes)
            Inclui(r);
    }
    void Inclui(THTTPSecureFailureReason R) noexcept { FBits |= Bit(R); }
    bool Contem(THTTPSecureFailureReason R) const noexcept { return (FBits & Bit(R)) != 0; }
    bool Vazio() const noexcept { return FBits == 0; }
    bool operator==(const THTTPSecureFailureReasons&) const = default;

private:
    static uint16_t Bit(THTTPSecureFailureReason R) noexcept {
        return static_cast<uint16_t>(1u << static_cast<unsigned>(R));
    }
    uint16_t FBits = 0;
};

enum class THTTPSecureProtocol { SSL2, SSL3, TLS1, TLS11, TLS12, TLS13 };
enum class THTTPCompressionMethod { Deflate, GZip, Brotli, Any };
enum class THTTPProtocolVersion { UNKNOWN_HTTP, HTTP_1_0, HTTP_1_1, HTTP_2_0 };

// Which redirects turn a request into a GET.
enum class THTTPRedirectWithGET {
    Post301,
    Post302,
    Post303,
    Post307,
    Post308,
    Put301,
    Put302,
    Put303,
    Put307,
    Put308,
    Delete301,
    Delete302,
    Delete303,
    Delete307,
    Delete308
};
using THTTPRedirectsWithGET = QList<THTTPRedirectWithGET>;

enum class TAuthTargetType { Server, Proxy };

// Explicit proxy of a client; an empty host means the system's proxy
// configuration.
struct TProxySettings {
    QString Scheme;
    QString Host;
    int Port = 0;
    QString UserName;
    QString Password;
};

// Credentials kept by a client for a server or a proxy. An empty URL or
// realm matches every request.
struct TCredentialsStorageItem {
    TAuthTargetType AuthTarget = TAuthTargetType::Server;
    QString Realm;
    QString URL;
    QString UserName;
    QString Password;
};

// Summary of a certificate, as the validation events see it.
struct TCertificate {
    QString CertName;
    QString SerialNum;
    QDateTime Expiry;
    QDateTime Start;
    QString Subject;
    QString Issuer;
    QString ProtocolName;
    QString AlgSignature;
    QString AlgEncryption;
    int KeySize = 0;
    QString PublicKey; // never filled by this client
};

// The answer that ended a request cycle.
struct TOrvHTTPResponse {
    int StatusCode = 0;
    QString StatusText;
    THTTPProtocolVersion Version = THTTPProtocolVersion::UNKNOWN_HTTP;
    TNetHeaders Headers;
    QStringList SetCookies;

    QString HeaderValue(const QString& Name) const { return ValorCabecalho(Headers, Name); }
    // Announced length; -1 when the server gave none (or 0).
    qint64 ContentLength() const;
};

// Process-wide state of the HTTP client: libcurl's global set-up and the
// system proxy configuration, read once and kept until Reset.
class TOrvHTTPLib {
public:
    // Forgets the system proxy configuration; the next request reads it again.
    static void Reset();
    // Proxy for URL from the user's system configuration: "" to go direct,
    // nothing when the configuration cannot be read (libcurl then follows
    // http_proxy, https_proxy and no_proxy itself).
    static std::optional<QString> FindSystemProxy(const QString& URL);
    // Sets libcurl up once per process.
    static void Inicia();
};

// HTTP and HTTPS client. libcurl performs one attempt per call; the cycle
// around it (redirects, cookies, credentials, certificate decisions,
// progress and cancel) is this class's own. A client serves one thread;
// only Cancela may be called from another one.
class TOrvHTTPClient {
public:
    // Accepted starts True; setting it False refuses the certificate.
    using TValidateServerCertificateEvent =
        std::function<void(const TCertificate& Certificate, bool& Accepted)>;
    using TAuthEvent = std::function<void(TAuthTargetType Target, const QString& Realm, const QString& URL,
                                          QString& UserName, QString& Password, bool& Abort)>;
    // Received (or sent) bytes so far of ContentLength (-1 when unknown).
    using TDataEvent = std::function<void(qint64 ContentLength, qint64 Count, bool& Abort)>;
    // The head of an answer (after any interim one), before any of its body.
    using TResponseEvent = std::function<void(const TOrvHTTPResponse& Response, bool& Abort)>;
    // A server asks for a client certificate and none is set: Index (preset
    // to -1) picks one of Certificates, or stays negative to go on without.
    using TNeedClientCertificateEvent =
        std::function<void(const QList<TCertificate>& Certificates, int& Index)>;

    TOrvHTTPClient();
    ~TOrvHTTPClient();
    TOrvHTTPClient(const TOrvHTTPClient&) = delete;
    TOrvHTTPClient& operator=(const TOrvHTTPClient&) = delete;

    // One request cycle. The body of the final answer (and of an HTTP error
    // answer) goes to Content from its current position; a repeated attempt
    // rewrites it from there. Source, when given, is the request body.
    TOrvHTTPResponse Execute(const QString& Method, const QString& URL, QIODevice* Source, QIODevice* Content,
                             const TNetHeaders& Headers = {});
    TOrvHTTPResponse Get(const QString& URL, QIODevice* Content, const TNetHeaders& Headers = {});
    // Headers only: no body is read.
    TOrvHTTPResponse Head(const QString& URL, const TNetHeaders& Headers = {});
    // Stops the running request at its next step; may be called from any
    // thread. The request then ends normally with what it had received.
    void Cancela() noexcept { FCancelado = true; }

    int ConnectionTimeout = 60000;
    int SendTimeout = 60000;
    int ResponseTimeout = 60000;
    // Bytes of one answer's body stored at most; 0 sets no bound. An answer
    // that announces more, or brings more, fails with TamanhoExcedido before
    // the excess reaches Content.
    qint64 TamanhoMaximoCorpo = 0;
    // libcurl's low-speed limit; a transfer below it fails with
    // TransferenciaLenta.
    TVelocidadeMinima VelocidadeMinima;
    TProxySettings ProxySettings;
    bool AllowCookies = true;
    bool HandleRedirects = true;
    int MaxRedirects = 5;
    THTTPRedirectsWithGET RedirectsWithGET = {THTTPRedirectWithGET::Post301, THTTPRedirectWithGET::Post302,
                                              THTTPRedirectWithGET::Post303, THTTPRedirectWithGET::Put303,
                                              THTTPRedirectWithGET::Delete303};
    QList<THTTPSecureProtocol> SecureProtocols;
    QList<THTTPCompressionMethod> AutomaticDecompression;
    THTTPProtocolVersion ProtocolVersion = THTTPProtocolVersion::UNKNOWN_HTTP;
    // Referrer sent with every request; empty sends none.
    QString Referer;
    QList<TCredentialsStorageItem> CredentialsStorage;

    TValidateServerCertificateEvent OnValidateServerCertificate;
    TAuthEvent OnAuthEvent;
    TDataEvent OnReceiveData;
    // Raised for every answer of the cycle (redirects and authentication
    // answers too) once its head is complete; an abort cancels the request,
    // which then ends normally with that answer.
    TResponseEvent OnReceiveHeaders;
    TDataEvent OnSendData;
    TNeedClientCertificateEvent OnNeedClientCertificate;
    // Asked for the PIN of the token that keeps the key of Certificado (A3);
    // without it such a key cannot be used. The PIN is handed to the token
    // and kept nowhere.
    TPedePin OnPedePin;

    // Client certificate presented when a server asks for one; none by
    // default. The client uses it without owning it, unless it was given
    // with ownership (ReleaseCert), and then frees it with itself.
    TCertificado* Certificado() const noexcept { return FCertificado; }
    void SetCertificado(TCertificado* Cert) noexcept;
    void SetCertificado(std::unique_ptr<TCertificado> Cert) noexcept;
    bool ReleaseCert() const noexcept { return FCertificadoProprio != nullptr; }

    // One summary per certificate of the user's store that a client
    // certificate can be chosen from: the valid ones that carry a CPF or a CNPJ.
    static void ListClientCertificates(QList<TCertificate>& List);

    // Headers added to every request ("User-Agent" among them).
    void SetCustomHeader(const QString& Name, const QString& Value);
    QString UserAgent() const { return ValorCabecalho(FCustomHeaders, QStringLiteral("User-Agent")); }
    void SetUserAgent(const QString& Value) { SetCustomHeader(QStringLiteral("User-Agent"), Value); }

    // Target of the redirect being followed; empty again once the next
    // attempt starts.
    const QString& RedirLocation() const noexcept { return FRedirLocation; }
    THTTPSecureFailureReasons SecureFailureReasons() const noexcept { return FSecureFailureReasons; }

    // State of one request cycle (public only for the transfer callbacks).
    struct TPedido;

private:
    // What the request cycle does after an attempt.
    enum class TResultadoTentativa { Concluida, ValidarCertificado, CertificadoCliente };

    // One attempt: its options, the transfer, and what came of it.
    TResultadoTentativa SendAttempt(TPedido& Pedido);
    // What the cycle does after an attempt that ended with libcurl's
    // CodigoCurl; raises the failure of one that went wrong.
    TResultadoTentativa ResultadoDaTentativa(TPedido& Pedido, int CodigoCurl);
    // The cookies an answer set, into the store, for the URL that answered.
    void GuardaCookies(const TOrvHTTPResponse& Resposta, const QUrl& URL);
    void PrepareRequest(TPedido& Pedido);
    bool ApplyCredential(TPedido& Pedido, TAuthTargetType Alvo);
    bool HandleResponseStatus(TPedido& Pedido);
    void PedeCertificadoCliente(TPedido& Pedido);
    void ProceedWithoutClientCertificate(TPedido& Pedido, const QString& Mensagem);
    bool UseClientCertificate(TPedido& Pedido, int Index);
    void ValidaCertificado(TPedido& Pedido);
    std::optional<TCredentialsStorageItem> ProximaCredencial(TPedido& Pedido, TAuthTargetType Alvo);

    struct TSessao;
    std::unique_ptr<TSessao> FSessao;
    TNetHeaders FCustomHeaders;
    TCookieManager FCookieManager;
    TCookies FInvalidCookies;
    TCertificado* FCertificado = nullptr;
    std::unique_ptr<TCertificado> FCertificadoProprio;
    QString FRedirLocation;
    THTTPSecureFailureReasons FSecureFailureReasons;
    std::atomic<bool> FCancelado{false};
};
