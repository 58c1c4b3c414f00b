#include "ServidorRenovex.h"

#include "AcessoPacotes.h"
#include "CatalogoVersoes.h"
#include "FaixaPedido.h"
#include "PedidoServidor.h"
#include "ResumosPacotes.h"
#include "platform/OrvExcecoes.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/stat.h>

namespace {

// Requests carry no body; a connection that sends more than this is closed.
constexpr qint64 MaiorCorpoPedido = 64 * 1024;
// The request line and every header of a request must fit in this much
// memory per connection (a longer head is answered with 431); a connection
// that sends nothing for this long is closed.
constexpr size_t MemoriaPorConexao = 32 * 1024;
constexpr unsigned SegundosSemAtividade = 10;
constexpr unsigned Trabalhadores = 4;
constexpr unsigned MaisConexoes = 1000;
// TLS 1.2 and 1.3, and only key exchanges with forward secrecy: a recorded
// session stays sealed even if the server's key is taken later.
constexpr char PrioridadesTls[] =
    "NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:+ECDHE-RSA";
// The answer of the authoriser names the file nginx is to send, by the
// folder it lies in.
constexpr char CabecalhoArquivo[] = "X-Renovex-Arquivo";
constexpr char CabecalhoBiblioteca[] = "X-Renovex-Biblioteca";

void Registra(const QString& linha) {
    static std::mutex trava;
    const QByteArray texto = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                              linha + QLatin1Char('\n'))
                                 .toUtf8();
    const std::lock_guard<std::mutex> guarda(trava);
    std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
    std::fflush(stderr);
}

// What the log line of a request needs, from its start to its end.
struct PedidoEmCurso {
    std::string alvo; // as the client sent it, before any decoding
    std::string metodo;
    QString cliente;
    bool atendido = false;
    int status = 0;
    qint64 bytes = 0;
    qint64 corpo = 0;
};

QString EnderecoCliente(MHD_Connection* conexao) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(conexao, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) {
        return QStringLiteral("-");
    }
    char texto[INET6_ADDRSTRLEN] = {};
    const sockaddr* endereco = info->client_addr;
    const void* bytes =
        endereco->sa_family == AF_INET6
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(endereco)->sin6_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(endereco)->sin_addr);
    return QString::fromLatin1(inet_ntop(endereco->sa_family, bytes, texto, sizeof texto));
}

std::string ValorCabecalho(MHD_Connection* conexao, MHD_ValueKind tipo, const char* nome) {
    const char* valor = MHD_lookup_connection_value(conexao, tipo, nome);
    return valor ? std::string(valor) : std::string();
}

// What it takes to continue a cut transfer: a strong tag of the file's size
// and modification time, and that time.
ValidadoresArquivo Validadores(const struct stat& estado) {
    const qint64 ms = static_cast<qint64>(estado.st_mtim.tv_sec) * 1000 + estado.st_mtim.tv_nsec / 1000000;
    const QDateTime modificado = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    return {
        QStringLiteral("\"%1-%2\"")
            .arg(QString::number(static_cast<qint64>(estado.st_size), 16), QString::number(ms, 16))
            .toStdString(),
        QLocale::c().toString(modificado, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString()};
}

plataforma::Descritor AbrePasta(int pai, const char* nome, int modo = 0) {
    return plataforma::Descritor(::openat(pai, nome, O_RDONLY | O_DIRECTORY | O_CLOEXEC | modo));
}

// A published file, opened inside its folder without following a link (a
// link in the folder to a file elsewhere is not published), when it is a
// regular file; Estado then holds what fstat says of it. Opened without
// waiting: a FIFO in the folder would otherwise hold a worker until some
// writer came, and is refused as no regular file.
plataforma::Descritor AbrePublicado(const plataforma::Descritor& pasta, const QString& nome,
                                    struct stat& estado) {
    if (nome.isEmpty() || !pasta) {
        return {};
    }
    plataforma::Descritor arquivo(::openat(pasta.Fd(), QFile::encodeName(nome).constData(),
                                           O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!arquivo || ::fstat(arquivo.Fd(), &estado) != 0 || !S_ISREG(estado.st_mode)) {
        return {};
    }
    return arquivo;
}

} // namespace

struct ServidorRenovex::Resposta {
    struct Libera {
        void operator()(MHD_Response* resposta) const { MHD_destroy_response(resposta); }
    };
    int status = MHD_HTTP_NOT_FOUND;
    std::unique_ptr<MHD_Response, Libera> corpo{
        MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT)};
    qint64 bytes = 0;

    static Resposta Vazia(int status) {
        Resposta resposta;
        resposta.status = status;
        return resposta;
    }
    static Resposta Texto(const QByteArray& texto, const char* tipo) {
        Resposta resposta;
        resposta.status = MHD_HTTP_OK;
        resposta.corpo.reset(MHD_create_response_from_buffer(
            static_cast<size_t>(texto.size()), const_cast<char*>(texto.constData()), MHD_RESPMEM_MUST_COPY));
        MHD_add_response_header(resposta.corpo.get(), MHD_HTTP_HEADER_CONTENT_TYPE, tipo);
        resposta.bytes = texto.size();
        return resposta;
    }
};

namespace {

void* InicioPedido(void*, const char* uri, MHD_Connection*) {
    auto* pedido = new PedidoEmCurso;
    pedido->alvo = uri ? uri : "";
    return pedido;
}

void FimPedido(void* servidor, MHD_Connection* conexao, void** contexto, MHD_RequestTerminationCode) {
    static_cast<ServidorRenovex*>(servidor)->Vigia().RespostaConcluida(conexao);
    std::unique_ptr<PedidoEmCurso> pedido(static_cast<PedidoEmCurso*>(*contexto));
    *contexto = nullptr;
    if (!pedido) {
        return;
    }
    // A head the library refused on its own (too large, malformed) was never
    // answered here: its status is not known.
    Registra(QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(pedido->cliente.isEmpty() ? QStringLiteral("-") : pedido->cliente,
                      TextoParaLog(pedido->metodo), AlvoParaLog(pedido->alvo),
                      pedido->atendido ? QString::number(pedido->status) : QStringLiteral("-"),
                      QString::number(pedido->bytes)));
}

void NotificaConexao(void* servidor, MHD_Connection* conexao, void**, MHD_ConnectionNotificationCode codigo) {
    VigiaCabecalhos& vigia = static_cast<ServidorRenovex*>(servidor)->Vigia();
    if (codigo == MHD_CONNECTION_NOTIFY_CLOSED) {
        vigia.Fechada(conexao);
        return;
    }
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(conexao, MHD_CONNECTION_INFO_CONNECTION_FD)) {
        vigia.Aberta(conexao, info->connect_fd);
    }
}

size_t Desfaz(void*, MHD_Connection*, char* texto) {
    return DesfazEscapes(texto);
}

MHD_Result JuntaCabecalho(void* cabecalhos, MHD_ValueKind, const char* nome, const char* valor) {
    static_cast<CabecalhosPedido*>(cabecalhos)->emplace_back(nome ? nome : "", valor ? valor : "");
    return MHD_YES;
}

CabecalhosPedido Cabecalhos(MHD_Connection* conexao) {
    CabecalhosPedido cabecalhos;
    MHD_get_connection_values(conexao, MHD_HEADER_KIND, &JuntaCabecalho, &cabecalhos);
    return cabecalhos;
}

MHD_Result Envia(MHD_Connection* conexao, PedidoEmCurso& pedido, const ServidorRenovex::Resposta& resposta) {
    pedido.atendido = true;
    pedido.status = resposta.status;
    pedido.bytes = pedido.metodo == MHD_HTTP_METHOD_HEAD ? 0 : resposta.bytes;
    return MHD_queue_response(conexao, static_cast<unsigned>(resposta.status), resposta.corpo.get());
}

MHD_Result Atende(void* servidor, MHD_Connection* conexao, const char* url, const char* metodo, const char*,
                  const char*, size_t* tamanhoCorpo, void** contexto) {
    auto* pedido = static_cast<PedidoEmCurso*>(*contexto);
    if (!pedido->atendido && pedido->metodo.empty()) {
        // The head has arrived; the answer comes once the body (if any) has.
        pedido->metodo = metodo;
        pedido->cliente = EnderecoCliente(conexao);
        static_cast<ServidorRenovex*>(servidor)->Vigia().CabecalhoRecebido(conexao);
        if (EnquadramentoAmbiguo(pedido->metodo, Cabecalhos(conexao))) {
            // Nothing more is read from this connection: where this request
            // ends is exactly what is in doubt.
            ServidorRenovex::Resposta recusa = ServidorRenovex::Resposta::Vazia(MHD_HTTP_BAD_REQUEST);
            MHD_add_response_header(recusa.corpo.get(), MHD_HTTP_HEADER_CONNECTION, "close");
            return Envia(conexao, *pedido, recusa);
        }
        return MHD_YES;
    }
    if (*tamanhoCorpo > 0) {
        pedido->corpo += static_cast<qint64>(*tamanhoCorpo);
        *tamanhoCorpo = 0;
        return pedido->corpo > MaiorCorpoPedido ? MHD_NO : MHD_YES;
    }
    const std::string metodoPedido(metodo);
    ServidorRenovex::Resposta resposta =
        metodoPedido == MHD_HTTP_METHOD_GET || metodoPedido == MHD_HTTP_METHOD_HEAD
            ? static_cast<ServidorRenovex*>(servidor)->Responde(conexao, url)
            : ServidorRenovex::Resposta::Vazia(MHD_HTTP_METHOD_NOT_ALLOWED);
    if (resposta.status == MHD_HTTP_METHOD_NOT_ALLOWED) {
        MHD_add_response_header(resposta.corpo.get(), MHD_HTTP_HEADER_ALLOW, "GET, HEAD");
    }
    return Envia(conexao, *pedido, resposta);
}

} // namespace

void ServidorRenovex::LiberaDaemon::operator()(MHD_Daemon* daemon) const {
    MHD_stop_daemon(daemon);
}

ServidorRenovex::ServidorRenovex(const OpcoesServidor& opcoes)
    : FOpcoes(opcoes), FAcesso(std::make_unique<AcessoPacotes>(opcoes.chaveAcesso)),
      FResumos(std::make_unique<ResumosPacotes>()),
      FPasta(AbrePasta(AT_FDCWD, QFile::encodeName(opcoes.pasta).constData())),
      // A "dlls" that is a link to a folder elsewhere publishes nothing.
      FPastaDlls(AbrePasta(FPasta.Fd(), "dlls", O_NOFOLLOW)),
      FVigia(std::chrono::seconds(OpcoesServidor::SegundosPorCabecalho)) {
    if (!FPasta) {
        throw EOrvErro(QStringLiteral("Pasta não encontrada: %1.").arg(opcoes.pasta));
    }
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD;
    if (FOpcoes.Https()) {
        QFile certificado(FOpcoes.certificado);
        QFile chave(FOpcoes.chavePrivada);
        if (certificado.open(QIODevice::ReadOnly) && chave.open(QIODevice::ReadOnly)) {
            FCertificado = certificado.readAll();
            FChavePrivada = chave.readAll();
        }
        flags |= MHD_USE_TLS;
    }
    sockaddr_storage endereco{};
    const QByteArray texto = FOpcoes.endereco.toLatin1();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&endereco);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&endereco);
    if (inet_pton(AF_INET, texto.constData(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(FOpcoes.porta);
    } else if (inet_pton(AF_INET6, texto.constData(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(FOpcoes.porta);
        flags |= MHD_USE_IPv6;
    }
    const bool enderecoValido = endereco.ss_family != 0;
    // The authoriser's only client is the nginx in front, whose connections
    // all come from one address.
    const unsigned conexoesPorCliente = FOpcoes.autorizador ? 0u : OpcoesServidor::ConexoesPorCliente;
    // Every option but the certificate is the same over HTTP and HTTPS.
    const auto inicia = [&](auto... tls) {
        return MHD_start_daemon(
            flags, FOpcoes.porta, nullptr, nullptr, &Atende, this, MHD_OPTION_SOCK_ADDR,
            reinterpret_cast<sockaddr*>(&endereco), MHD_OPTION_CONNECTION_TIMEOUT, SegundosSemAtividade,
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, MemoriaPorConexao, MHD_OPTION_THREAD_POOL_SIZE, Trabalhadores,
            MHD_OPTION_CONNECTION_LIMIT, MaisConexoes, MHD_OPTION_PER_IP_CONNECTION_LIMIT, conexoesPorCliente,
            MHD_OPTION_URI_LOG_CALLBACK, &InicioPedido, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &FimPedido,
            this, MHD_OPTION_NOTIFY_CONNECTION, &NotificaConexao, this, MHD_OPTION_UNESCAPE_CALLBACK, &Desfaz,
            nullptr, tls..., MHD_OPTION_END);
    };
    if (enderecoValido) {
        FDaemon.reset(FOpcoes.Https() ? inicia(MHD_OPTION_HTTPS_MEM_CERT, FCertificado.constData(),
                                               MHD_OPTION_HTTPS_MEM_KEY, FChavePrivada.constData(),
                                               MHD_OPTION_HTTPS_PRIORITIES, PrioridadesTls)
                                      : inicia());
    }
    if (!FDaemon && FOpcoes.Https() && enderecoValido) {
        throw EOrvErro(QStringLiteral("Certificado ou chave privada inválidos: %1, %2.")
                           .arg(FOpcoes.certificado, FOpcoes.chavePrivada));
    }
    if (!FDaemon) {
        throw EOrvErro(QStringLiteral("Não foi possível escutar em %1, porta %2.")
                           .arg(FOpcoes.endereco, QString::number(FOpcoes.porta)));
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(FDaemon.get(), MHD_DAEMON_INFO_BIND_PORT);
    FPorta = info ? info->port : FOpcoes.porta;
}

ServidorRenovex::~ServidorRenovex() = default;

QString ServidorRenovex::Endereco() const {
    const QString host = FOpcoes.endereco.contains(QLatin1Char(':'))
                             ? QLatin1Char('[') + FOpcoes.endereco + QLatin1Char(']')
                             : FOpcoes.endereco;
    return QStringLiteral("%1://%2:%3")
        .arg(FOpcoes.Https() ? QStringLiteral("https") : QStringLiteral("http"), host,
             QString::number(FPorta));
}

bool ServidorRenovex::Escuta() {
    std::unique_lock<std::mutex> trava(FTrava);
    FPedidoParada.wait(trava, [this] { return FParar; });
    return true;
}

void ServidorRenovex::Para() {
    {
        const std::lock_guard<std::mutex> guarda(FTrava);
        FParar = true;
    }
    FPedidoParada.notify_all();
}

ServidorRenovex::Resposta ServidorRenovex::Responde(MHD_Connection* conexao, const std::string& caminho) {
    static const std::string arquivos = "/arquivos/win32/";
    static const std::string dlls = "/win32/dlls/";
    if (caminho == "/versoes.asp") {
        return Catalogo();
    }
    // The token is checked before anything else, so that without it the
    // answer does not even tell which packages exist.
    if (caminho == "/download.asp" || caminho.rfind(arquivos, 0) == 0) {
        if (!TokenAceito(conexao)) {
            return Resposta::Vazia(MHD_HTTP_FORBIDDEN);
        }
        QString nome;
        if (caminho != "/download.asp") {
            nome = NomeNaPasta(caminho.substr(arquivos.size()));
        } else if (ValorCabecalho(conexao, MHD_GET_ARGUMENT_KIND, "tipo") == "windows") {
            const QString sigla =
                QString::fromStdString(ValorCabecalho(conexao, MHD_GET_ARGUMENT_KIND, "sistema"));
            // With "base", the delta from that earlier program, under the
            // same token, ranges and resume as the package.
            nome = MHD_lookup_connection_value(conexao, MHD_GET_ARGUMENT_KIND, "base") != nullptr
                       ? DeltaDaSigla(
                             FOpcoes.pasta, sigla,
                             QString::fromStdString(ValorCabecalho(conexao, MHD_GET_ARGUMENT_KIND, "base")))
                       : PacoteDaSigla(sigla);
        }
        return Entrega(conexao, FPasta, nome, CabecalhoArquivo);
    }
    if (caminho.rfind(dlls, 0) == 0) {
        return Entrega(conexao, FPastaDlls, NomeNaPasta(caminho.substr(dlls.size())), CabecalhoBiblioteca);
    }
    // nginx takes any answer of the authoriser but 2xx, 401 and 403 for a
    // fault of its own.
    return Resposta::Vazia(FOpcoes.autorizador ? MHD_HTTP_FORBIDDEN : MHD_HTTP_NOT_FOUND);
}

// Sent here, or, behind nginx, named for nginx to send: a name only when
// this server would send that file, so nginx never reaches a link either.
// The authoriser grants the request even when it names no file, so that
// nginx answers 404 as this server would; the header says which folder the
// name is of, so a grant for one folder never sends a file of the other.
ServidorRenovex::Resposta ServidorRenovex::Entrega(MHD_Connection* conexao,
                                                   const plataforma::Descritor& pasta, const QString& nome,
                                                   const char* cabecalho) {
    if (!FOpcoes.autorizador) {
        return ArquivoPublicado(conexao, pasta, nome);
    }
    Resposta concedido = Resposta::Vazia(MHD_HTTP_NO_CONTENT);
    struct stat estado {};
    if (AbrePublicado(pasta, nome, estado)) {
        MHD_add_response_header(concedido.corpo.get(), cabecalho, nome.toUtf8().constData());
    }
    return concedido;
}

ServidorRenovex::Resposta ServidorRenovex::Catalogo() {
    return Resposta::Texto(CatalogoVersoes(FOpcoes.pasta, *FResumos, Registra), "text/html; charset=UTF-8");
}

bool ServidorRenovex::TokenAceito(MHD_Connection* conexao) const {
    return FAcesso->TokenAceito(
        QByteArray::fromStdString(ValorCabecalho(conexao, MHD_GET_ARGUMENT_KIND, "app")),
        QDate::currentDate());
}

// A published file, whole or the part the request asks for, with its
// validators.
ServidorRenovex::Resposta ServidorRenovex::ArquivoPublicado(MHD_Connection* conexao,
                                                            const plataforma::Descritor& pasta,
                                                            const QString& nome) {
    struct stat estado {};
    plataforma::Descritor arquivo = AbrePublicado(pasta, nome, estado);
    if (!arquivo) {
        return Resposta::Vazia(MHD_HTTP_NOT_FOUND);
    }
    const qint64 tamanho = estado.st_size;
    const ValidadoresArquivo validadores = Validadores(estado);
    const FaixaPedido faixa =
        DecideFaixa(ValorCabecalho(conexao, MHD_HEADER_KIND, MHD_HTTP_HEADER_RANGE),
                    ValorCabecalho(conexao, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_RANGE), tamanho, validadores);
    Resposta resposta;
    if (faixa.tipo == FaixaPedido::Insatisfazivel) {
        resposta.status = MHD_HTTP_RANGE_NOT_SATISFIABLE;
        MHD_add_response_header(resposta.corpo.get(), MHD_HTTP_HEADER_CONTENT_RANGE,
                                ("bytes */" + std::to_string(tamanho)).c_str());
        return resposta;
    }
    const qint64 inicio = faixa.tipo == FaixaPedido::Parcial ? faixa.inicio : 0;
    const qint64 quantos = faixa.tipo == FaixaPedido::Parcial ? faixa.Tamanho() : tamanho;
    // The library sends the bytes straight from the file and closes it.
    resposta.corpo.reset(MHD_create_response_from_fd_at_offset64(static_cast<uint64_t>(quantos), arquivo.Fd(),
                                                                 static_cast<uint64_t>(inicio)));
    if (!resposta.corpo) {
        return Resposta::Vazia(MHD_HTTP_INTERNAL_SERVER_ERROR);
    }
    arquivo.Solta();
    resposta.status = faixa.tipo == FaixaPedido::Parcial ? MHD_HTTP_PARTIAL_CONTENT : MHD_HTTP_OK;
    resposta.bytes = quantos;
    MHD_Response* corpo = resposta.corpo.get();
    MHD_add_response_header(corpo, MHD_HTTP_HEADER_CONTENT_TYPE, "application/octet-stream");
    MHD_add_response_header(corpo, MHD_HTTP_HEADER_ACCEPT_RANGES, "bytes");
    MHD_add_response_header(corpo, MHD_HTTP_HEADER_ETAG, validadores.etag.c_str());
    MHD_add_response_header(corpo, MHD_HTTP_HEADER_LAST_MODIFIED, validadores.ultimaModificacao.c_str());
    if (faixa.tipo == FaixaPedido::Parcial) {
        MHD_add_response_header(corpo, MHD_HTTP_HEADER_CONTENT_RANGE,
                                ("bytes " + std::to_string(faixa.inicio) + "-" + std::to_string(faixa.fim) +
                                 "/" + std::to_string(tamanho))
                                    .c_str());
    }
    return resposta;
}
