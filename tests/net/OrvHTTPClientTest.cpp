// The HTTP client against real servers on 127.0.0.1: small HTTP and HTTPS
// servers, a server that sends raw bytes, and a real tinyproxy.
#include "net/OrvHTTPClient.h"

#include "certs/BancoCertificados.h"
#include "support/CertificadoTeste.h"
#include "support/ServidorBruto.h"
#include "support/ServidorHttp.h"
#include "support/Tinyproxy.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <mutex>

using suporte::ServidorHttp;

namespace {

// The message of the client failure that Acao raises ("" when none).
template <typename F> QString Falha(F&& Acao) {
    // Only the client's own exception is caught. Any other exception escapes and fails the test,
    // and an empty result means the action finished without a client failure.
    try {
        Acao();
    } catch (const ENetHTTPClientException& e) {
        return e.Mensagem();
    }
    return QString();
}

// A body stream to receive into.
class CorpoAberto : public QBuffer {
public:
    // The buffer is open for reading and writing from the start, so the client can write the body
    // and the test can read data() without opening it first.
    CorpoAberto() { open(QIODevice::ReadWrite); }
};

// What most tests start from: a plain HTTP server on 127.0.0.1, a client
// with its defaults and a stream for the body.
class OrvHTTPClient : public ::testing::Test {
protected:
    // Each test gets a fresh server, client and stream, so requests recorded by FServidor belong
    // to that test alone.
    ServidorHttp FServidor;
    TOrvHTTPClient FCliente;
    CorpoAberto FCorpo;
};

// Every received-data event of one request, in order.
struct Eventos {
    std::vector<std::pair<qint64, qint64>> Lista;
    // This replaces any earlier OnReceiveData and never sets the abort flag. The lambda holds
    // this, so the Eventos object must outlive every request made with the client.
    void Liga(TOrvHTTPClient& Cliente) {
        Cliente.OnReceiveData = [this](qint64 Total, qint64 Lidos, bool&) {
            Lista.emplace_back(Total, Lidos);
        };
    }
};

// Redirects /r/N to /r/N-1 until /r/0, which answers "fim".
void RotasDeRedirecionamento(httplib::Server& Rotas) {
    // Worked example: /r/5 goes to /r/4, /r/3, /r/2, /r/1 and /r/0, which is five redirects before
    // the 200 "fim".
    Rotas.Get(R"(/r/(\d+))", [](const httplib::Request& pedido, httplib::Response& resposta) {
        const int n = std::stoi(pedido.matches[1]);
        if (n == 0) {
            resposta.set_content("fim", "text/plain");
            return;
        }
        // Each redirect answer carries a body of its own, so the test can see whether those bodies
        // end up in the stream.
        resposta.status = 302;
        resposta.set_header("Location", "/r/" + std::to_string(n - 1));
        resposta.set_content("movido", "text/plain");
    });
}

} // namespace

// With defaults, /r/5 (five redirects) succeeds and /r/6 (six) fails with the limit in the
// message. Raising MaxRedirects to 6 lets the same chain finish.
TEST_F(OrvHTTPClient, SeguePeloMenosCincoRedirecionamentosESextoFalhaComOLimite) {
    RotasDeRedirecionamento(FServidor.Rotas());
    {
        TOrvHTTPClient cliente;
        CorpoAberto corpo;
        const TOrvHTTPResponse resposta = cliente.Get(FServidor.Url(QStringLiteral("/r/5")), &corpo);
        EXPECT_EQ(resposta.StatusCode, 200);
        // The bodies of the redirect answers were written over, not appended.
        EXPECT_EQ(corpo.data(), QByteArray("fim"));
        // After the chain ends on a 200 the client holds no pending redirect target.
        EXPECT_TRUE(cliente.RedirLocation().isEmpty());
    }
    TOrvHTTPClient cliente;
    CorpoAberto corpo;
    EXPECT_EQ(Falha([&] { cliente.Get(FServidor.Url(QStringLiteral("/r/6")), &corpo); }),
              QStringLiteral("Maximum number of redirections (5) exceeded"));
    // The same client and stream are reused, so the limit is read on each request, not fixed when
    // the client is built.
    cliente.MaxRedirects = 6;
    EXPECT_EQ(cliente.Get(FServidor.Url(QStringLiteral("/r/6")), &corpo).StatusCode, 200);
}

// A 302 with no Location header is handed back as the final answer, with its own body. With
// HandleRedirects off, the first 302 of the chain is returned and the server's last request shows
// that nothing was followed.
TEST_F(OrvHTTPClient, RedirecionamentoSemLocationOuDesligadoTerminaComEssaResposta) {
    RotasDeRedirecionamento(FServidor.Rotas());
    FServidor.Rotas().Get("/sem-destino", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 302;
        resposta.set_content("sem location", "text/plain");
    });
    const TOrvHTTPResponse resposta = FCliente.Get(FServidor.Url(QStringLiteral("/sem-destino")), &FCorpo);
    EXPECT_EQ(resposta.StatusCode, 302);
    EXPECT_EQ(FCorpo.data(), QByteArray("sem location"));

    FCliente.HandleRedirects = false;
    EXPECT_EQ(FCliente.Get(FServidor.Url(QStringLiteral("/r/3")), &FCorpo).StatusCode, 302);
    // Pedidos() is in arrival order, so back() is the last request made.
    EXPECT_EQ(FServidor.Pedidos().back().Caminho, "/r/3");
}

// An error answer's body is stored but raises no progress event. A 200 of 200000 bytes raises at
// least two, the first with nothing read yet and the last with the whole total read.
TEST_F(OrvHTTPClient, RespostaDeErroGuardaOCorpoSemEventoDeProgresso) {
    const std::string grande(200000, 'x');
    FServidor.Rotas().Get("/falta", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.status = 404;
        resposta.set_content("nao achei", "text/plain");
    });
    FServidor.Rotas().Get("/grande", [&grande](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content(grande, "application/octet-stream");
    });
    Eventos eventos;
    eventos.Liga(FCliente);
    EXPECT_EQ(FCliente.Get(FServidor.Url(QStringLiteral("/falta")), &FCorpo).StatusCode, 404);
    EXPECT_EQ(FCorpo.data(), QByteArray("nao achei"));
    EXPECT_TRUE(eventos.Lista.empty());

    CorpoAberto outro;
    FCliente.Get(FServidor.Url(QStringLiteral("/grande")), &outro);
    EXPECT_EQ(outro.size(), static_cast<qint64>(grande.size()));
    ASSERT_GE(eventos.Lista.size(), 2u);
    const qint64 total = static_cast<qint64>(grande.size());
    // Each event carries the announced total and the bytes read so far: (200000, 0) first.
    EXPECT_EQ(eventos.Lista.front(), std::make_pair(total, qint64(0)));
    // The last event is (200000, 200000).
    EXPECT_EQ(eventos.Lista.back(), std::make_pair(total, total));
}

// HEAD reads no body, so no progress event fires. The size comes from the answer's header, and the
// server records the HEAD method.
TEST_F(OrvHTTPClient, HeadNaoLeCorpoEInformaOTamanho) {
    FServidor.Rotas().Get("/pacote", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content(std::string(12345, 'p'), "application/octet-stream");
    });
    Eventos eventos;
    eventos.Liga(FCliente);
    const TOrvHTTPResponse resposta = FCliente.Head(FServidor.Url(QStringLiteral("/pacote")));
    EXPECT_EQ(resposta.StatusCode, 200);
    EXPECT_EQ(resposta.ContentLength(), 12345);
    EXPECT_TRUE(eventos.Lista.empty());
    EXPECT_EQ(FServidor.Pedidos().back().Metodo, "HEAD");
}

// --- Credentials -----------------------------------------------------------------

namespace {

// Answers 401 with Challenge until the Basic credentials of "usuário" and
// "señha" arrive (in UTF-8), then "liberado".
void RotaProtegida(httplib::Server& Rotas, const std::string& Desafio) {
    // The challenge is captured by value because the route outlives this call. The expected header
    // is "Basic " and the Base64 of the UTF-8 bytes of "usuário:señha", so any other encoding of
    // the credentials, or none, gets the 401.
    Rotas.Get("/protegido", [Desafio](const httplib::Request& pedido, httplib::Response& resposta) {
        const QByteArray esperado = "Basic " + QStringLiteral("usuário:señha").toUtf8().toBase64();
        if (pedido.get_header_value("Authorization") == esperado.toStdString()) {
            resposta.set_content("liberado", "text/plain");
            return;
        }
        resposta.status = 401;
        resposta.set_header("WWW-Authenticate", Desafio);
        resposta.set_content("negado", "text/plain");
    });
}

// The credentials ride in the URL's user-info, and toString() keeps the password, so the client
// receives them inside the address.
const QString UrlComCredenciais(const ServidorHttp& Servidor, const QString& Usuario, const QString& Senha) {
    QUrl url(Servidor.Url(QStringLiteral("/protegido")));
    url.setUserName(Usuario);
    url.setPassword(Senha);
    return url.toString();
}

} // namespace

// With no credentials at all, the 401 is returned as an ordinary answer after a single request,
// with no retry.
TEST_F(OrvHTTPClient, SemCredenciaisO401TerminaNormalmente) {
    RotaProtegida(FServidor.Rotas(), "Basic realm=\"orvanta\"");
    const TOrvHTTPResponse resposta = FCliente.Get(FServidor.Url(QStringLiteral("/protegido")), &FCorpo);
    EXPECT_EQ(resposta.StatusCode, 401);
    EXPECT_EQ(FCorpo.data(), QByteArray("negado"));
    EXPECT_EQ(FServidor.Pedidos().size(), 1u);
}

// Four ways to supply the right credentials: in the URL, in the URL with a charset in the
// challenge, from the storage after wrong URL credentials, and from the event. Each case uses a
// new server and client so no credential carries over between cases.
TEST_F(OrvHTTPClient, CredenciaisDaUrlDoArmazenamentoOuDoEventoSaoOferecidasQuandoPedidas) {
    struct Caso {
        const char* Nome;
        std::string Desafio;
        std::function<QString(TOrvHTTPClient&, const ServidorHttp&)> Prepara;
    };
    const std::vector<Caso> casos = {
        {"url", "Basic realm=\"orvanta\"",
         [](TOrvHTTPClient&, const ServidorHttp& s) {
             return UrlComCredenciais(s, QStringLiteral("usuário"), QStringLiteral("señha"));
         }},
        {"url com charset", "Basic realm=\"orvanta\", charset=\"UTF-8\"",
         [](TOrvHTTPClient&, const ServidorHttp& s) {
             return UrlComCredenciais(s, QStringLiteral("usuário"), QStringLiteral("señha"));
         }},
        {"url errada, depois o armazenamento", "Basic realm=\"orvanta\"",
         [](TOrvHTTPClient& c, const ServidorHttp& s) {
             // A Proxy entry comes first to show that a server challenge skips entries for the
             // other target. The Server entry matches on the realm "orvanta" and has no address.
             c.CredentialsStorage.append({TAuthTargetType::Proxy, {}, {}, "outro", "x"});
             c.CredentialsStorage.append({TAuthTargetType::Server,
                                          QStringLiteral("orvanta"),
                                          {},
                                          QStringLiteral("usuário"),
                                          QStringLiteral("señha")});
             // The URL password is wrong, so the first challenge answer is refused before the
             // stored entry is tried.
             return UrlComCredenciais(s, QStringLiteral("usuário"), QStringLiteral("errada"));
         }},
        {"evento", "Basic realm=\"orvanta\"",
         [](TOrvHTTPClient& c, const ServidorHttp& s) {
             // The event is told that the server asked and for which realm, taken from the
             // challenge.
             c.OnAuthEvent = [](TAuthTargetType alvo, const QString& realm, const QString&, QString& usuario,
                                QString& senha, bool&) {
                 EXPECT_EQ(alvo, TAuthTargetType::Server);
                 EXPECT_EQ(realm, QStringLiteral("orvanta"));
                 usuario = QStringLiteral("usuário");
                 senha = QStringLiteral("señha");
             };
             return s.Url(QStringLiteral("/protegido"));
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ServidorHttp servidor;
        RotaProtegida(servidor.Rotas(), caso.Desafio);
        TOrvHTTPClient cliente;
        // The body starts after what the stream held: a repeated attempt
        // rewrites only its own part.
        CorpoAberto corpo;
        // Six bytes already in the stream leave its position at 6 when the request starts.
        corpo.write("antes:");
        const TOrvHTTPResponse resposta = cliente.Get(caso.Prepara(cliente, servidor), &corpo);
        EXPECT_EQ(resposta.StatusCode, 200);
        // Every attempt wrote from position 6, so the refused "negado" bodies were written over
        // and only "liberado" follows the prefix.
        EXPECT_EQ(corpo.data(), QByteArray("antes:liberado"));
        // After the request the stream's position is back at 6, the start of the body.
        EXPECT_EQ(corpo.pos(), 6);
        // The first request goes without credentials; they are given only
        // when the server asks.
        EXPECT_TRUE(servidor.Pedidos().front().Cabecalho("Authorization").empty());
    }
}

// The event gives the wrong password, and on its second call it aborts. ++perguntas > 1 is false
// on the first call (1) and true on the second (2).
TEST_F(OrvHTTPClient, CredenciaisErradasTerminamNo401) {
    RotaProtegida(FServidor.Rotas(), "Basic realm=\"orvanta\"");
    int perguntas = 0;
    FCliente.OnAuthEvent = [&perguntas](TAuthTargetType, const QString&, const QString&, QString& usuario,
                                        QString& senha, bool& abortar) {
        usuario = QStringLiteral("usuário");
        senha = QStringLiteral("errada");
        abortar = ++perguntas > 1;
    };
    // The URL credentials x:y are tried and refused, then the event's, and the abort ends the
    // request on the last 401.
    EXPECT_EQ(FCliente.Get(UrlComCredenciais(FServidor, QStringLiteral("x"), QStringLiteral("y")), &FCorpo)
                  .StatusCode,
              401);
    // Without credentials, with those of the address, with the event's.
    EXPECT_EQ(FServidor.Pedidos().size(), 3u);
    EXPECT_EQ(FCorpo.data(), QByteArray("negado"));
}

// Credentials given for FServidor's origin must not reach the other server on a redirect, but they
// still apply when the redirect stays on the same origin.
TEST_F(OrvHTTPClient, CredenciaisSoVaoParaAOrigemEmQueForamDadas) {
    // FServidor sends "/vai" on to another origin (another port) and
    // "/fica" to its own protected page; both protected pages want the same
    // credentials.
    ServidorHttp outra;
    RotaProtegida(outra.Rotas(), "Basic realm=\"orvanta\"");
    RotaProtegida(FServidor.Rotas(), "Basic realm=\"orvanta\"");
    const std::string alheio = outra.Url(QStringLiteral("/protegido")).toStdString();
    // The redirect target is a full URL on the other server's port, captured as a string because
    // the route outlives the local QUrl.
    FServidor.Rotas().Get("/vai", [alheio](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_redirect(alheio);
    });
    FServidor.Rotas().Get("/fica", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_redirect("/protegido");
    });
    // The credentials sit on the starting URL, so they belong to FServidor's origin only.
    const auto comCredenciais = [this](const char* Caminho) {
        QUrl url(FServidor.Url(QString::fromLatin1(Caminho)));
        url.setUserName(QStringLiteral("usuário"));
        url.setPassword(QStringLiteral("señha"));
        return url.toString();
    };
    const TCredentialsStorageItem semEndereco{
        TAuthTargetType::Server, {}, {}, QStringLiteral("usuário"), QStringLiteral("señha")};
    // This entry is bound to FServidor's address, so a challenge from the other origin does not
    // match it.
    const TCredentialsStorageItem daOrigem{TAuthTargetType::Server,
                                           {},
                                           FServidor.Url(QString()),
                                           QStringLiteral("usuário"),
                                           QStringLiteral("señha")};
    const struct {
        const char* nome;
        QString url;
        QList<TCredentialsStorageItem> armazenadas;
        int status;
        // This flag is false in every case, so each request that reaches the other server must
        // arrive without an Authorization header.
        bool outraRecebeCredenciais;
    } casos[] = {
        {"da url, para outra origem", comCredenciais("/vai"), {}, 401, false},
        {"armazenada sem endereço, para outra origem",
         FServidor.Url(QStringLiteral("/vai")),
         {semEndereco},
         401,
         false},
        {"armazenada para a origem, para outra",
         FServidor.Url(QStringLiteral("/vai")),
         {daOrigem},
         401,
         false},
        {"da url, na mesma origem", comCredenciais("/fica"), {}, 200, false},
        {"armazenada sem endereço, na mesma origem",
         FServidor.Url(QStringLiteral("/fica")),
         {semEndereco},
         200,
         false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        TOrvHTTPClient cliente;
        cliente.CredentialsStorage = caso.armazenadas;
        CorpoAberto corpo;
        EXPECT_EQ(cliente.Get(caso.url, &corpo).StatusCode, caso.status);
        // The other server's requests pile up over the cases, so each pass checks all of them
        // again.
        for (const suporte::PedidoRecebido& pedido : outra.Pedidos())
            EXPECT_EQ(pedido.Cabecalho("Authorization").empty(), !caso.outraRecebeCredenciais);
    }
    // The other server must have been reached at least once, or the loop above would check
    // nothing.
    EXPECT_FALSE(outra.Pedidos().empty());
}

// --- Redirects that change the request ---------------------------------------------------

TEST_F(OrvHTTPClient, RedirecionamentoDeUmPostMudaParaGetConformeOCodigo) {
    // After a POST, a 303 or a 302 sends a GET with no body and no Content-Type to the target. A
    // 307 repeats the POST with its body and header.
    struct Caso {
        int Codigo;
        std::string MetodoNoDestino;
        std::string CorpoNoDestino;
    };
    // The route captures caso by reference. The range's objects live through the whole loop, and
    // each iteration's server is destroyed before caso moves on.
    for (const Caso& caso : {Caso{303, "GET", ""}, Caso{302, "GET", ""}, Caso{307, "POST", "dados"}}) {
        SCOPED_TRACE(caso.Codigo);
        ServidorHttp servidor;
        servidor.Rotas().Post("/envia", [&caso](const httplib::Request&, httplib::Response& resposta) {
            resposta.status = caso.Codigo;
            resposta.set_header("Location", "/destino");
        });
        // The handler runs on the server's thread while the test reads corpoNoDestino here, so
        // both sides take the lock.
        std::mutex trava;
        std::string corpoNoDestino;
        const auto destino = [&](const httplib::Request& pedido, httplib::Response& resposta) {
            const std::lock_guard guarda(trava);
            corpoNoDestino = pedido.body;
            resposta.set_content("ok", "text/plain");
        };
        servidor.Rotas().Get("/destino", destino);
        // One handler serves both methods, so the request lands whichever method the client uses.
        servidor.Rotas().Post("/destino", destino);
        TOrvHTTPClient cliente;
        QBuffer fonte;
        fonte.setData("dados");
        // The body source holds "dados" and is opened for reading, so the client can send it and
        // send it again after a 307.
        fonte.open(QIODevice::ReadOnly);
        CorpoAberto corpo;
        EXPECT_EQ(cliente
                      .Execute(QStringLiteral("POST"), servidor.Url(QStringLiteral("/envia")), &fonte, &corpo,
                               {{QStringLiteral("Content-Type"), QStringLiteral("text/plain")}})
                      .StatusCode,
                  200);
        const suporte::PedidoRecebido ultimo = servidor.Pedidos().back();
        EXPECT_EQ(ultimo.Caminho, "/destino");
        EXPECT_EQ(ultimo.Metodo, caso.MetodoNoDestino);
        const std::lock_guard guarda(trava);
        EXPECT_EQ(corpoNoDestino, caso.CorpoNoDestino);
        // Content-Type must be gone exactly when the method became GET.
        EXPECT_EQ(ultimo.Cabecalho("Content-Type").empty(), caso.MetodoNoDestino == "GET");
    }
}

// --- Cookies ---------------------------------------------------------------------------

TEST_F(OrvHTTPClient, CookiesSeguemOCaminhoEUmDominioAlheioNuncaEEnviado) {
    // One answer sets three cookies: one with the default path "/", one for "/area", and one for a
    // foreign domain that must be refused.
    FServidor.Rotas().Get("/entrar", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_header("Set-Cookie", "geral=1");
        resposta.headers.emplace("Set-Cookie", "area=2; Path=/area");
        resposta.headers.emplace("Set-Cookie", "alheio=3; Domain=exemplo.com.br; Path=/");
        resposta.set_content("ok", "text/plain");
    });
    const auto pagina = [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("ok", "text/plain");
    };
    FServidor.Rotas().Get("/area/pagina", pagina);
    FServidor.Rotas().Get("/outra", pagina);
    FCliente.Get(FServidor.Url(QStringLiteral("/entrar")), &FCorpo);
    FCliente.Get(FServidor.Url(QStringLiteral("/area/pagina")), &FCorpo);
    FCliente.Get(FServidor.Url(QStringLiteral("/outra")), &FCorpo);
    FCliente.Get(FServidor.Url(QStringLiteral("/area/pagina")), &FCorpo);
    const std::vector<suporte::PedidoRecebido> pedidos = FServidor.Pedidos();
    // Trace: the first request carries no cookie. "/area/pagina" gets "geral" and "area", "/outra"
    // gets only "geral", and the foreign cookie never appears.
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[0].Cabecalho("Cookie"), "");
    EXPECT_EQ(pedidos[1].Cabecalho("Cookie"), "geral=1; area=2");
    EXPECT_EQ(pedidos[2].Cabecalho("Cookie"), "geral=1");
    EXPECT_EQ(pedidos[3].Cabecalho("Cookie"), "geral=1; area=2");

    // With AllowCookies off, the stored cookies are not sent even where they apply.
    FCliente.AllowCookies = false;
    FCliente.Get(FServidor.Url(QStringLiteral("/area/pagina")), &FCorpo);
    EXPECT_EQ(FServidor.Pedidos().back().Cabecalho("Cookie"), "");
}

// --- Certificates ------------------------------------------------------------------------

namespace {

// An HTTPS server with the given certificate whose only route, "/", answers "seguro".
struct ServidorSeguro {
    explicit ServidorSeguro(const suporte::CertificadoTeste& Certificado) : Servidor(Certificado) {
        Servidor.Rotas().Get("/", [](const httplib::Request&, httplib::Response& resposta) {
            resposta.set_content("seguro", "text/plain");
        });
    }
    ServidorHttp Servidor;
};

} // namespace

// A self-signed certificate fails with no event set and reports InvalidCA. An event that refuses
// fails with another message. An event that accepts lets the request through and sees one
// certificate description.
TEST_F(OrvHTTPClient, CertificadoInvalidoSemEventoFalhaEComEventoDecideOCaller) {
    ServidorSeguro seguro(suporte::GeraCertificado(QStringLiteral("127.0.0.1")));
    const QString url = seguro.Servidor.Url(QStringLiteral("/"));
    {
        TOrvHTTPClient cliente;
        EXPECT_EQ(Falha([&] { cliente.Get(url, &FCorpo); }),
                  QStringLiteral("Server Certificate Invalid or not present"));
        // The failure reasons can still be read from the client after the exception.
        EXPECT_TRUE(cliente.SecureFailureReasons().Contem(THTTPSecureFailureReason::InvalidCA));
        // Nothing was asked of the server over a connection nobody trusted.
        EXPECT_TRUE(seguro.Servidor.Pedidos().empty());
    }
    {
        TOrvHTTPClient cliente;
        // The handshake runs, but the event's refusal stops the request before anything is sent.
        cliente.OnValidateServerCertificate = [](const TCertificate&, bool& aceito) { aceito = false; };
        EXPECT_EQ(Falha([&] { cliente.Get(url, &FCorpo); }),
                  QStringLiteral("Server Certificate not accepted"));
        EXPECT_TRUE(seguro.Servidor.Pedidos().empty());
    }
    TOrvHTTPClient cliente;
    std::vector<TCertificate> vistos;
    cliente.OnValidateServerCertificate = [&vistos](const TCertificate& certificado, bool& aceito) {
        vistos.push_back(certificado);
        aceito = true;
    };
    EXPECT_EQ(cliente.Get(url, &FCorpo).StatusCode, 200);
    EXPECT_EQ(FCorpo.data(), QByteArray("seguro"));
    // One connection gives one call to the event.
    ASSERT_EQ(vistos.size(), 1u);
    const TCertificate& c = vistos.front();
    EXPECT_EQ(c.CertName, QStringLiteral("127.0.0.1"));
    // The subject is its name parts joined by ";". Because the certificate is self-signed, the
    // issuer is the same text.
    EXPECT_EQ(c.Subject, QStringLiteral("O=Orvanta Teste;CN=127.0.0.1"));
    EXPECT_EQ(c.Issuer, c.Subject);
    EXPECT_EQ(c.KeySize, 2048);
    EXPECT_EQ(c.AlgSignature, QStringLiteral("sha256WithRSAEncryption"));
    EXPECT_FALSE(c.SerialNum.isEmpty());
    EXPECT_LT(c.Start, QDateTime::currentDateTimeUtc());
    EXPECT_GT(c.Expiry, QDateTime::currentDateTimeUtc().addDays(29));
    EXPECT_FALSE(c.ProtocolName.isEmpty());
    // The public key field is left empty even though KeySize is filled in.
    EXPECT_TRUE(c.PublicKey.isEmpty());
}

// An HTTPS page redirecting to plain HTTP ends in an exception naming the target origin. The plain
// server is never contacted, and the HTTPS server sees only the first request.
TEST_F(OrvHTTPClient, RedirecionamentoDeHttpsParaHttpERecusado) {
    FServidor.Rotas().Get("/claro", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("em claro", "text/plain");
    });
    ServidorHttp seguro(suporte::GeraCertificado(QStringLiteral("127.0.0.1")));
    const std::string claro = FServidor.Url(QStringLiteral("/claro")).toStdString();
    seguro.Rotas().Get(
        "/", [claro](const httplib::Request&, httplib::Response& resposta) { resposta.set_redirect(claro); });
    FCliente.OnValidateServerCertificate = [](const TCertificate&, bool& aceito) { aceito = true; };
    EXPECT_EQ(
        Falha([&] { FCliente.Get(seguro.Url(QStringLiteral("/")), &FCorpo); }),
        QStringLiteral("Redirect from HTTPS to HTTP refused: http://127.0.0.1:%1").arg(FServidor.Porta()));
    EXPECT_TRUE(FServidor.Pedidos().empty());
    EXPECT_EQ(seguro.Pedidos().size(), 1u);
}

// For each faulty certificate the event, accepting anyway, can read in SecureFailureReasons the
// reason that matches the case.
TEST_F(OrvHTTPClient, MotivoDaFalhaDoCertificadoChegaAoEvento) {
    struct Caso {
        const char* Nome;
        suporte::CertificadoTeste Certificado;
        THTTPSecureFailureReason Motivo;
    };
    const std::vector<Caso> casos = {
        {"autoassinado", suporte::GeraCertificado(QStringLiteral("127.0.0.1")),
         THTTPSecureFailureReason::InvalidCA},
        {"vencido", suporte::GeraCertificado(QStringLiteral("127.0.0.1"), -30, -1),
         THTTPSecureFailureReason::CertDateInvalid},
        {"outro nome", suporte::GeraCertificado(QStringLiteral("outro.exemplo.com.br")),
         THTTPSecureFailureReason::CertCNInvalid},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        ServidorSeguro seguro(caso.Certificado);
        TOrvHTTPClient cliente;
        THTTPSecureFailureReasons vistos;
        // The event captures cliente by reference so it reads the reasons while the handshake is
        // still in progress.
        cliente.OnValidateServerCertificate = [&](const TCertificate&, bool& aceito) {
            vistos = cliente.SecureFailureReasons();
            aceito = true;
        };
        CorpoAberto corpo;
        EXPECT_EQ(cliente.Get(seguro.Servidor.Url(QStringLiteral("/")), &corpo).StatusCode, 200);
        EXPECT_TRUE(vistos.Contem(caso.Motivo));
    }
}

// --- Client certificates ----------------------------------------------------------------

namespace {

using certs_teste::Modelo;

// An HTTPS server that accepts only clients presenting a certificate signed
// by the authority of a test store, and a client that trusts the server. NSS
// keeps one store per process, so each test makes one of these.
struct ServidorExigeCliente {
    // Banco is declared before Servidor because Servidor's initializer uses
    // Banco.ArquivoAutoridade(), and members are built in declaration order.
    certs_teste::BancoCertificados Banco;
    ServidorHttp Servidor{suporte::GeraCertificado(QStringLiteral("127.0.0.1")), Banco.ArquivoAutoridade()};
    TOrvHTTPClient Cliente;
    QBuffer Corpo;

    // The fixture's client trusts the server and its stream is opened, so Get() can be called at
    // once.
    ServidorExigeCliente() {
        Servidor.Rotas().Get("/", [](const httplib::Request&, httplib::Response& resposta) {
            resposta.set_content("seguro", "text/plain");
        });
        ConfiaNoServidor(Cliente);
        Corpo.open(QIODevice::ReadWrite);
    }

    // This is static so tests that build their own clients can trust the server the same way.
    static void ConfiaNoServidor(TOrvHTTPClient& Cliente) {
        Cliente.OnValidateServerCertificate = [](const TCertificate&, bool& aceito) { aceito = true; };
    }

    // The store's certificate with that serial, owned by the caller.
    static std::unique_ptr<TCertificado> Certificado(const QString& Serial) {
        // The list holds only the certificates with that serial. Anything but exactly one match
        // gives nullptr, and Extrai passes ownership of the match to the caller.
        TCertificados lista(Serial);
        return lista.Count() == 1 ? lista.Extrai(lista.Items(0)) : nullptr;
    }

    TOrvHTTPResponse Get() { return Cliente.Get(Servidor.Url(QStringLiteral("/")), &Corpo); }

    // The client certificate the server saw with each request it answered.
    std::vector<std::string> SeriaisVistos() const {
        // One entry per answered request, empty when no client certificate was shown, in arrival
        // order.
        std::vector<std::string> seriais;
        for (const suporte::PedidoRecebido& pedido : Servidor.Pedidos())
            seriais.push_back(pedido.SerialCliente);
        return seriais;
    }
};

// An A1 certificate kept in the store itself. Its serial is both the lookup key and what the
// server reports seeing.
const Modelo EmpresaA1{.nome = "EMPRESA A1 LTDA",
                       .serial = "0C01",
                       .outrosNomes = {{certs_teste::OidCNPJ, "11222333000181"}},
                       .bitsRsa = 2048};
// An A3 certificate placed on the test token, whose key needs a PIN.
const Modelo EmpresaA3{.nome = "EMPRESA A3 LTDA",
                       .serial = "0C03",
                       .outrosNomes = {{certs_teste::OidCNPJ, "11444777000161"}},
                       .bitsRsa = 2048};

} // namespace

// Each case sets its certificate before the request, so OnNeedClientCertificate must never run.
// Handing over a unique_ptr gives the client ownership, which ReleaseCert reports as true.
TEST_F(OrvHTTPClient, CertificadoDoClienteEApresentadoEmTls12ETls13SemSairDoRepositorio) {
    struct Caso {
        const char* Nome;
        THTTPSecureProtocol Protocolo;
        bool NoToken;
    };
    const std::vector<Caso> casos = {{"A1, TLS 1.2", THTTPSecureProtocol::TLS12, false},
                                     {"A1, TLS 1.3", THTTPSecureProtocol::TLS13, false},
                                     {"A3, TLS 1.2", THTTPSecureProtocol::TLS12, true},
                                     {"A3, TLS 1.3", THTTPSecureProtocol::TLS13, true}};
    ServidorExigeCliente s;
    s.Banco.Adiciona(EmpresaA1);
    s.Banco.AdicionaNoToken(EmpresaA3);
    std::vector<QString> tokens;
    std::vector<std::string> esperados;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        const Modelo& modelo = caso.NoToken ? EmpresaA3 : EmpresaA1;
        TOrvHTTPClient cliente;
        ServidorExigeCliente::ConfiaNoServidor(cliente);
        // Each PIN request records the token's name, and every request answers the same PIN.
        cliente.OnPedePin = [&tokens](const QString& token) -> std::optional<QString> {
            tokens.push_back(token);
            return QStringLiteral("1234");
        };
        cliente.OnNeedClientCertificate = [](const QList<TCertificate>&, int&) {
            ADD_FAILURE() << "with a certificate set, nobody is asked to choose one";
        };
        // Only one protocol is allowed per case, so each case forces TLS 1.2 or TLS 1.3.
        cliente.SecureProtocols = {caso.Protocolo};
        cliente.SetCertificado(ServidorExigeCliente::Certificado(QString::fromLatin1(modelo.serial)));
        ASSERT_NE(cliente.Certificado(), nullptr);
        EXPECT_TRUE(cliente.ReleaseCert());

        CorpoAberto corpo;
        EXPECT_EQ(cliente.Get(s.Servidor.Url(QStringLiteral("/")), &corpo).StatusCode, 200);
        EXPECT_EQ(corpo.data(), QByteArray("seguro"));
        esperados.push_back(modelo.serial.toStdString());
        // The server's record is shared by all four cases, so the expected serials build up: after
        // the third case they are A1, A1, A3.
        EXPECT_EQ(s.SeriaisVistos(), esperados);
    }
    // Only the token asks for its PIN, once: it stays logged in for the
    // process. The database's own key needs none.
    EXPECT_EQ(tokens, std::vector<QString>{QStringLiteral("Token A3")});
}

// Without a certificate set, the client fails in both TLS versions. The event then sees the
// store's one certificate and a starting index of -1. Choosing an index without setting that
// certificate is refused, and setting it lets the request through.
TEST_F(OrvHTTPClient, PedidoDeCertificadoSemCertificadoDefinidoPassaPeloEvento) {
    ServidorExigeCliente s;
    s.Banco.Adiciona(EmpresaA1);
    const QString serial = QString::fromLatin1(EmpresaA1.serial);
    const std::unique_ptr<TCertificado> certificado = ServidorExigeCliente::Certificado(serial);
    ASSERT_NE(certificado, nullptr);

    // The server refuses the handshake without a certificate in TLS 1.2 and
    // the first read after it in TLS 1.3: both are that refusal.
    for (const THTTPSecureProtocol protocolo : {THTTPSecureProtocol::TLS12, THTTPSecureProtocol::TLS13}) {
        SCOPED_TRACE(protocolo == THTTPSecureProtocol::TLS12 ? "sem evento, TLS 1.2" : "sem evento, TLS 1.3");
        s.Cliente.SecureProtocols = {protocolo};
        EXPECT_EQ(Falha([&] { s.Get(); }), QStringLiteral("Unspecified certificate from client"));
    }
    // Clearing the list goes back to the client's default protocols.
    s.Cliente.SecureProtocols.clear();
    {
        SCOPED_TRACE("o evento escolhe um indice negativo");
        QList<TCertificate> oferecidos;
        s.Cliente.OnNeedClientCertificate = [&](const QList<TCertificate>& lista, int& indice) {
            oferecidos = lista;
            EXPECT_EQ(indice, -1);
        };
        EXPECT_EQ(Falha([&] { s.Get(); }), QStringLiteral("Unspecified certificate from client"));
        ASSERT_EQ(oferecidos.size(), 1);
        EXPECT_EQ(oferecidos[0].CertName, QStringLiteral("EMPRESA A1 LTDA"));
        EXPECT_EQ(oferecidos[0].Subject, QStringLiteral("EMPRESA A1 LTDA"));
        EXPECT_EQ(oferecidos[0].SerialNum, serial);
        EXPECT_EQ(oferecidos[0].Issuer, QStringLiteral("AC TESTE ICP"));
        EXPECT_EQ(oferecidos[0].KeySize, 20);
        EXPECT_LT(oferecidos[0].Start, QDateTime::currentDateTime());
        EXPECT_GT(oferecidos[0].Expiry, QDateTime::currentDateTime().addDays(300));
    }
    {
        SCOPED_TRACE("o evento escolhe mas nao define o certificado");
        s.Cliente.OnNeedClientCertificate = [](const QList<TCertificate>&, int& indice) { indice = 0; };
        // An index alone is not enough: the event must also call SetCertificado.
        EXPECT_EQ(Falha([&] { s.Get(); }), QStringLiteral("Client rejected the certificate"));
    }
    // None of these requests reached the server.
    EXPECT_TRUE(s.Servidor.Pedidos().empty());

    SCOPED_TRACE("o evento define o certificado escolhido");
    s.Cliente.OnNeedClientCertificate = [&](const QList<TCertificate>& lista, int& indice) {
        indice = 0;
        // This hands over a raw pointer, so the test keeps ownership. The unique_ptr declared
        // above must outlive the request.
        s.Cliente.SetCertificado(certificado.get());
        EXPECT_EQ(lista[indice].SerialNum, serial);
    };
    EXPECT_EQ(s.Get().StatusCode, 200);
    // The client was lent the certificate rather than given it, so ReleaseCert reports false.
    EXPECT_FALSE(s.Cliente.ReleaseCert());
    EXPECT_EQ(s.SeriaisVistos(), std::vector<std::string>{EmpresaA1.serial.toStdString()});
}

// The store's only certificate has no CPF or CNPJ, so the offered list is empty. The request fails
// with "Empty certificate list" before the event runs and before any request reaches the server.
TEST_F(OrvHTTPClient, RepositorioSemCertificadoValidoDaListaVazia) {
    ServidorExigeCliente s;
    // Without a CPF or a CNPJ a certificate is not offered to choose from.
    s.Banco.Adiciona(Modelo{.nome = "SEM CNPJ", .serial = "0C05", .bitsRsa = 2048});
    bool perguntado = false;
    s.Cliente.OnNeedClientCertificate = [&perguntado](const QList<TCertificate>&, int&) {
        perguntado = true;
    };
    EXPECT_EQ(Falha([&] { s.Get(); }), QStringLiteral("Empty certificate list"));
    EXPECT_FALSE(perguntado);
    EXPECT_TRUE(s.Servidor.Pedidos().empty());
}

// With a wrong PIN or no PIN at all, the token's key cannot be used and the certificate is
// refused. Each case builds a new client.
TEST_F(OrvHTTPClient, ChaveDoTokenInutilizavelRecusaOCertificado) {
    struct Caso {
        const char* Nome;
        std::optional<QString> Pin;
    };
    const std::vector<Caso> casos = {{"PIN errado", QStringLiteral("9999")}, {"sem PIN", std::nullopt}};
    ServidorExigeCliente s;
    s.Banco.AdicionaNoToken(EmpresaA3);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        TOrvHTTPClient cliente;
        ServidorExigeCliente::ConfiaNoServidor(cliente);
        int pedidosDePin = 0;
        // The lambda's return type is deduced from caso.Pin, so it returns a
        // std::optional<QString>.
        cliente.OnPedePin = [&](const QString&) {
            ++pedidosDePin;
            return caso.Pin;
        };
        cliente.SetCertificado(ServidorExigeCliente::Certificado(QString::fromLatin1(EmpresaA3.serial)));
        cliente.OnNeedClientCertificate = [](const QList<TCertificate>&, int& indice) { indice = 0; };
        CorpoAberto corpo;
        EXPECT_EQ(Falha([&] { cliente.Get(s.Servidor.Url(QStringLiteral("/")), &corpo); }),
                  QStringLiteral("Client rejected the certificate"));
        // A refused PIN is not tried again: tokens lock after a few.
        EXPECT_EQ(pedidosDePin, 1);
    }
    EXPECT_TRUE(s.Servidor.Pedidos().empty());
}

// The server asks for no client certificate, so the token's PIN is never requested and the server
// records an empty serial.
TEST_F(OrvHTTPClient, ServidorQueNaoPedeCertificadoNaoFazPedirOPin) {
    certs_teste::BancoCertificados banco;
    banco.AdicionaNoToken(EmpresaA3);
    ServidorSeguro seguro(suporte::GeraCertificado(QStringLiteral("127.0.0.1")));
    FCliente.OnValidateServerCertificate = [](const TCertificate&, bool& aceito) { aceito = true; };
    FCliente.OnPedePin = [](const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "PIN asked by a server that wants no certificate";
        return std::nullopt;
    };
    FCliente.SetCertificado(ServidorExigeCliente::Certificado(QString::fromLatin1(EmpresaA3.serial)));
    EXPECT_EQ(FCliente.Get(seguro.Servidor.Url(QStringLiteral("/")), &FCorpo).StatusCode, 200);
    EXPECT_EQ(seguro.Servidor.Pedidos().at(0).SerialCliente, "");
}

// --- Proxies ---------------------------------------------------------------------------

namespace {

// Sets an environment variable (unsets it when Valor is empty) for one case
// and puts it back afterwards; the system proxy configuration is read anew.
class Ambiente {
public:
    // The variable's earlier state is saved, set or unset, together with its value, so the
    // destructor can restore exactly that state.
    Ambiente(const char* Nome, const QByteArray& Valor)
        : FNome(Nome), FDefinida(qEnvironmentVariableIsSet(Nome)), FAntes(qgetenv(Nome)) {
        Define(Valor.isEmpty() ? std::nullopt : std::optional<QByteArray>(Valor));
    }
    ~Ambiente() { Define(FDefinida ? std::optional<QByteArray>(FAntes) : std::nullopt); }

private:
    void Define(const std::optional<QByteArray>& Valor) {
        if (Valor)
            qputenv(FNome, *Valor);
        else
            qunsetenv(FNome);
        // After each change the library state is reset, so the next client reads the proxy
        // settings from the environment again.
        TOrvHTTPLib::Reset();
    }
    const char* FNome;
    bool FDefinida;
    QByteArray FAntes;
};

} // namespace

// Cases: an explicit host and port; port zero with the port written in the host; the host
// "direct", which goes straight to the server even with a system proxy set; empty settings, which
// fall back to http_proxy; and neither. tinyproxy's mark in the Via header shows which requests
// passed through it.
TEST_F(OrvHTTPClient, ProxyExplicitoDiretoPortaZeroEDoSistema) {
    FServidor.Rotas().Get("/", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("ok", "text/plain");
    });
    suporte::Tinyproxy proxy;
    const QString porta = QString::number(proxy.Porta());
    struct Caso {
        const char* Nome;
        TProxySettings Configuracao;
        bool ProxyDoSistema;
        bool PassaPeloProxy;
    };
    const std::vector<Caso> casos = {
        {"explicito", {{}, QStringLiteral("127.0.0.1"), proxy.Porta(), {}, {}}, false, true},
        {"porta zero com a porta no host",
         {{}, QStringLiteral("127.0.0.1:") + porta, 0, {}, {}},
         false,
         true},
        {"direto",
         {QStringLiteral("http"), QStringLiteral("direct"), 80, QStringLiteral("u"), {}},
         true,
         false},
        {"do sistema", {}, true, true},
        {"nenhum", {}, false, false},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        // The variable holds only for this iteration, and the destructor puts back its earlier
        // state before the next case.
        const Ambiente ambiente("http_proxy", caso.ProxyDoSistema ? ("http://127.0.0.1:" + porta).toLatin1()
                                                                  : QByteArray());
        TOrvHTTPClient cliente;
        cliente.ProxySettings = caso.Configuracao;
        CorpoAberto corpo;
        EXPECT_EQ(cliente.Get(FServidor.Url(QStringLiteral("/")), &corpo).StatusCode, 200);
        const std::string via = FServidor.Pedidos().back().Cabecalho("Via");
        EXPECT_EQ(via.find(suporte::Tinyproxy::NomeVia) != std::string::npos, caso.PassaPeloProxy) << via;
    }
}

// With the user set and the password empty, the proxy refuses and the client returns that answer
// without an exception or a request to the server. Filling in the password on the same client lets
// the request through.
TEST_F(OrvHTTPClient, ProxyComSenhaRecebeAsCredenciaisDasConfiguracoes) {
    FServidor.Rotas().Get("/", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content("ok", "text/plain");
    });
    suporte::Tinyproxy proxy(QStringLiteral("agente"), QStringLiteral("segredo"));
    FCliente.ProxySettings = {{}, QStringLiteral("127.0.0.1"), proxy.Porta(), QStringLiteral("agente"), {}};
    // The proxy refuses the wrong password (tinyproxy answers plain HTTP
    // requests with 401), and the answer ends the request normally.
    const int recusa = FCliente.Get(FServidor.Url(QStringLiteral("/")), &FCorpo).StatusCode;
    // Either refusal code is accepted.
    EXPECT_TRUE(recusa == 401 || recusa == 407) << recusa;
    EXPECT_TRUE(FServidor.Pedidos().empty());
    FCliente.ProxySettings.Password = QStringLiteral("segredo");
    CorpoAberto aceito;
    EXPECT_EQ(FCliente.Get(FServidor.Url(QStringLiteral("/")), &aceito).StatusCode, 200);
    EXPECT_EQ(aceito.data(), QByteArray("ok"));
}

// --- Bad input, cancel and time-out ------------------------------------------------------------

TEST_F(OrvHTTPClient, RespostasMalFormadasDaoOsErrosDoCliente) {
    // Raw answers to one request each. A malformed answer must raise a client failure whose
    // message starts with the given text, and a tolerated one must store exactly the expected
    // body.
    struct Caso {
        const char* Nome;
        QByteArray Resposta;
        QString Erro;     // start of the message; empty when the request succeeds
        QByteArray Corpo; // what was stored when it succeeds
    };
    // A single header line longer than 70000 bytes.
    const QByteArray enorme =
        "HTTP/1.1 200 OK\r\n" + QByteArray("X-Longo: ") + QByteArray(70000, 'a') + "\r\n\r\n";
    const std::vector<Caso> casos = {
        {"linha sem dois pontos",
         "HTTP/1.1 200 OK\r\nlixo sem nada\r\nContent-Length: 2\r\n\r\nok",
         QStringLiteral("Error receiving data: (8) "),
         {}},
        {"corpo maior que o anunciado",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n0123456789",
         {},
         "01234"},
        {"cabecalhos enormes", enorme, QStringLiteral("Error receiving data: (8) "), {}},
        {"sem linha de status", "lixo\r\n\r\n", QStringLiteral("Error receiving data: (1) "), {}},
        {"corpo menor que o anunciado",
         "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\ncurto",
         QStringLiteral("Error reading data: (18) "),
         {}},
        {"redirecionamento sem fim",
         "HTTP/1.1 302 Found\r\nLocation: /de-novo\r\nContent-Length: 0\r\n\r\n",
         QStringLiteral("Maximum number of redirections (5) exceeded"),
         {}},
        {"destino invalido",
         "HTTP/1.1 302 Found\r\nLocation: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n\r\n",
         QStringLiteral("Error connecting to server: 127.0.0.1"),
         {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        suporte::ServidorBruto servidor(caso.Resposta);
        TOrvHTTPClient cliente;
        CorpoAberto corpo;
        // Each case uses its own raw server and client, so one failure cannot affect the next.
        const QString erro = Falha([&] { cliente.Get(servidor.Url(QStringLiteral("/")), &corpo); });
        if (caso.Erro.isEmpty()) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_EQ(corpo.data(), caso.Corpo);
        } else {
            // Only the start is compared because the text after it is not fixed by the test.
            EXPECT_TRUE(erro.startsWith(caso.Erro)) << erro.toStdString();
        }
    }
}

// The first event has read nothing and does not abort. The second has read some bytes and sets
// abort, so exactly two events fire and Get still returns 200 with part of the 4 MiB body.
TEST_F(OrvHTTPClient, AbortarNoEventoParaALeituraEGetTerminaNormalmente) {
    FServidor.Rotas().Get("/grande", [](const httplib::Request&, httplib::Response& resposta) {
        resposta.set_content(std::string(4 * 1024 * 1024, 'g'), "application/octet-stream");
    });
    int eventos = 0;
    FCliente.OnReceiveData = [&eventos](qint64, qint64 lidos, bool& abortar) {
        ++eventos;
        abortar = lidos > 0;
    };
    EXPECT_EQ(FCliente.Get(FServidor.Url(QStringLiteral("/grande")), &FCorpo).StatusCode, 200);
    EXPECT_EQ(eventos, 2);
    EXPECT_GT(FCorpo.size(), 0);
    EXPECT_LT(FCorpo.size(), 4 * 1024 * 1024);
}

// The server announces 100 bytes but sends only "comeco". With ResponseTimeout at 200 the read
// fails with a read error, and the six bytes already received stay in the stream.
TEST_F(OrvHTTPClient, ServidorQueParaDeEnviarEsgotaOTempoDeResposta) {
    suporte::ServidorBruto servidor("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncomeco", true);
    FCliente.ResponseTimeout = 200;
    const QString erro = Falha([&] { FCliente.Get(servidor.Url(QStringLiteral("/")), &FCorpo); });
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Error reading data: (28) "))) << erro.toStdString();
    EXPECT_EQ(FCorpo.data(), QByteArray("comeco"));
}
