// One attempt of the HTTP client: every libcurl option it runs with, the
// transfer, and what came of it.
#include "net/DecisoesTls.h"
#include "net/PedidoHTTP.h"
#include "net/RetornosTentativa.h"

#include <QStringList>
#include <array>
#include <cerrno>

namespace {

using TPedido = TOrvHTTPClient::TPedido;

// Response bodies come in blocks of up to this size.
constexpr long BlocoRecebimento = 256 * 1024;

// A named proxy given without a port is reached on the HTTP port, as the
// system's proxy settings have always meant it (libcurl would take 1080).
constexpr long PortaProxyPadrao = 80;

QString Formata(const char* Formato, int Codigo, const QString& Texto) {
    return QString::fromLatin1(Formato).arg(Codigo).arg(Texto);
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
    if (cliente.VelocidadeMinima.BytesPorSegundo > 0) {
        Opcao(h, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(cliente.VelocidadeMinima.BytesPorSegundo),
              ErroTempo);
        Opcao(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(cliente.VelocidadeMinima.Segundos), ErroTempo);
    }
    ConfiguraProxy(h, p);
    ConfiguraCredencial(h, p.CredencialServidor, CURLOPT_HTTPAUTH, CURLOPT_USERNAME, CURLOPT_PASSWORD);
    ConfiguraProtocolo(h, cliente.ProtocolVersion, cliente.SecureProtocols, cliente.AutomaticDecompression);
    ConfiguraTls(h, p);
    LigaRetornos(h, p);
    return cabecalhos;
}

// --- Outcome of one attempt ----------------------------------------------------

// Where the attempt connects to: the proxy when one is used, else the
// server of the address.
TFalhaTransferencia DestinoDaConexao(const TPedido& p, TCausaFalha Causa) {
    TFalhaTransferencia falha = FalhaDoServidor(Causa, p.Url.toString());
    if (p.Proxy && !p.Proxy->isEmpty()) {
        const QString texto = *p.Proxy;
        const QUrl proxy(texto.contains(QLatin1String("://")) ? texto : QStringLiteral("http://") + texto);
        falha.Nome = proxy.host();
        falha.Porta = proxy.port(p.ProxyExplicito ? static_cast<int>(PortaProxyPadrao) : 0);
        falha.Proxy = true;
    }
    return falha;
}

// The cause of an attempt that went wrong, for the log.
TFalhaTransferencia CausaDaFalha(const TPedido& p, CURLcode Motivo, const QString& Mensagem) {
    switch (Motivo) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: {
        TFalhaTransferencia falha = Motivo == CURLE_COULDNT_RESOLVE_HOST
                                        ? FalhaDoServidor(TCausaFalha::NomeNaoEncontrado, p.Url.toString())
                                        : DestinoDaConexao(p, TCausaFalha::NomeNaoEncontrado);
        // A name that is not found is not found at any port.
        falha.Porta = 0;
        return falha;
    }
    case CURLE_COULDNT_CONNECT: {
        long erroDoSistema = 0;
        curl_easy_getinfo(p.Curl(), CURLINFO_OS_ERRNO, &erroDoSistema);
        if (erroDoSistema == ECONNREFUSED)
            return DestinoDaConexao(p, TCausaFalha::ConexaoRecusada);
        break;
    }
    case CURLE_OPERATION_TIMEDOUT: {
        // Once the connection stands libcurl gives up on its own only for
        // the low-speed limit; silence is ours to notice (TempoEsgotado).
        const TVelocidadeMinima& minima = p.Cliente.VelocidadeMinima;
        if (p.Conectado && !p.TempoEsgotado && minima.BytesPorSegundo > 0) {
            TFalhaTransferencia falha = FalhaDoServidor(TCausaFalha::TransferenciaLenta, p.Url.toString());
            falha.Bytes = minima.BytesPorSegundo;
            falha.Segundos = minima.Segundos;
            return falha;
        }
        // Silence before the connection stood is the connection's; after it,
        // the server's, whatever lies between.
        return p.Conectado ? FalhaDoServidor(TCausaFalha::TempoEsgotado, p.Url.toString())
                           : DestinoDaConexao(p, TCausaFalha::TempoEsgotado);
    }
    default:
        break;
    }
    return FalhaSemCausa(Mensagem);
}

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
    if (p.Bloco.Completo() && p.Resposta.StatusCode >= 200) {
        const QString mensagem = Formata("Error reading data: (%1) %2", motivo, texto);
        throw ENetHTTPResponseException(mensagem, CausaDaFalha(p, motivo, mensagem));
    }
    if (tamanhoPedido > 0 || p.CabecalhoExcedido) {
        const QString mensagem = Formata("Error receiving data: (%1) %2", motivo, texto);
        throw ENetHTTPResponseException(mensagem, CausaDaFalha(p, motivo, mensagem));
    }
    const QString mensagem = Formata("Error sending data: (%1) %2", motivo, texto);
    throw ENetHTTPRequestException(mensagem, CausaDaFalha(p, motivo, mensagem));
}

} // namespace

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
        throw ENetHTTPCertificateException(QStringLiteral("Server Certificate not accepted"),
                                           p.FalhaDoCertificado());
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
