#pragma once

// The record of one request cycle of TOrvHTTPClient and the libcurl session
// it runs on. Private to the client's own units: nothing outside src/net
// includes it.
#include "net/CurlRaii.h"
#include "net/OrvHTTPClient.h"

#include <QIODevice>
#include <QUrl>
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <utility>

using Relogio = std::chrono::steady_clock;

// "https://host:443": scheme, host and port, what credentials are given for.
QString OrigemDaUrl(const QUrl& Url);

struct TOrvHTTPClient::TSessao {
    TCurl Curl;
    std::array<char, CURL_ERROR_SIZE> Erro = {};
};

// A credential handed to libcurl for the next attempt.
struct TCredencialAplicada {
    unsigned long Esquema = CURLAUTH_BASIC;
    QString Usuario;
    QString Senha;
};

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
        OrigemInicial = OrigemDaUrl(Url);
    }

    // Points the request at a URL: a new handle for it, with the headers
    // every handle starts with and a certificate still to be checked.
    void Define(const QString& Endereco);

    bool Cancelado() const noexcept { return Cliente.FCancelado; }
    void Cancela() noexcept { Cliente.FCancelado = true; }
    THTTPSecureFailureReasons& Razoes() noexcept { return Cliente.FSecureFailureReasons; }
    CURL* Curl() const noexcept { return Cliente.FSessao->Curl.get(); }

    bool Seguro() const { return Url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

    void IniciaTentativa();

    // Makes the handshake's credential of the client's certificate, once per
    // certificate; false when there is no certificate or its key cannot be
    // used (not found, PIN refused, not RSA).
    bool CarregaCredencialCliente();

    // Shows the head of an answer to the caller's event; false when the
    // event asked to abort, which cancels the request.
    bool AvisaCabecalhos();
    // Tells the receive event how far the body has come; false when the
    // event asked to abort, which cancels the request.
    bool AvisaRecebimento(qint64 Lidos);

    TCertificate ReadServerCertificate() const;
    // The cause of a server certificate that nobody trusted (or that the
    // caller's event Recusado), for the name the request asked for.
    TFalhaTransferencia FalhaDoCertificado(bool Recusado = false) const;
    // Notes the protocol, the cipher and the server's certificate of a
    // connection, for the certificate summary.
    void LeConexao(const SSL* Ssl);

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

    bool EventoDeRecebimento() const;
};
