#include "ServidorRenovex.h"

#include "AcessoPacotes.h"
#include "CatalogoVersoes.h"
#include "FaixaPedido.h"
#include "ResumosPacotes.h"
#include "platform/OrvExcecoes.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>
#include <cstdio>
#include <httplib.h>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Requests carry no body; anything larger than this is refused unread.
constexpr size_t MaiorCorpoPedido = 64 * 1024;
constexpr qint64 TamanhoBloco = 256 * 1024;

// Bytes of the streamed body of the response being written on this thread.
// A connection's requests, their bodies and their log lines all run on one
// thread of the server's pool, one request after the other.
thread_local qint64 BytesStreamados = 0;

void Registra(const QString& linha) {
    static std::mutex trava;
    const QByteArray texto = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) +
                              linha + QLatin1Char('\n'))
                                 .toUtf8();
    const std::lock_guard<std::mutex> guarda(trava);
    std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
    std::fflush(stderr);
}

// The token never reaches the log: every "app" value of the query is masked,
// whatever the case or percent-encoding of its name.
QString AlvoMascarado(const std::string& alvo) {
    const QString texto = QString::fromStdString(alvo);
    const qsizetype interrogacao = texto.indexOf(QLatin1Char('?'));
    if (interrogacao < 0) {
        return texto;
    }
    QStringList partes = texto.mid(interrogacao + 1).split(QLatin1Char('&'));
    for (QString& parte : partes) {
        const qsizetype igual = parte.indexOf(QLatin1Char('='));
        const QString nome = QUrl::fromPercentEncoding(parte.left(igual).toUtf8());
        if (igual >= 0 && nome.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
            parte = parte.left(igual + 1) + QStringLiteral("***");
        }
    }
    return texto.left(interrogacao + 1) + partes.join(QLatin1Char('&'));
}

// A published file is named by a plain file name of the folder itself.
QString CaminhoNaPasta(const QString& pasta, const std::string& nome) {
    const QString arquivo = QString::fromStdString(nome);
    const bool simples = !arquivo.isEmpty() && !arquivo.contains(QLatin1Char('/')) &&
                         !arquivo.contains(QLatin1String("..")) && !arquivo.contains(QChar(u'\0'));
    return simples ? pasta + QLatin1Char('/') + arquivo : QString();
}

struct ArquivoEnviado {
    QFile arquivo;
    std::vector<char> bloco = std::vector<char>(TamanhoBloco);
};

// What lets a client that resumes a transfer know the file is still the one
// it began with: a strong tag of its size and modification time, and that time.
ValidadoresArquivo Validadores(const QFileInfo& info) {
    const QDateTime modificado = info.lastModified().toUTC();
    return {
        QStringLiteral("\"%1-%2\"")
            .arg(QString::number(info.size(), 16), QString::number(modificado.toMSecsSinceEpoch(), 16))
            .toStdString(),
        QLocale::c().toString(modificado, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString()};
}

// The library would apply the request's ranges once more to what is sent;
// the ranges are decided here, by DecideFaixa.
void DispensaFaixasDaBiblioteca(const httplib::Request& req) {
    const_cast<httplib::Request&>(req).ranges.clear();
}

// Streams the file in blocks, so a package of any size takes the same memory;
// from byte `inicio` on, `tamanho` bytes.
void EnviaConteudo(httplib::Response& res, const std::shared_ptr<ArquivoEnviado>& envio, qint64 inicio,
                   qint64 tamanho) {
    res.set_content_provider(
        static_cast<size_t>(tamanho), "application/octet-stream",
        [envio, inicio](size_t deslocamento, size_t quantos, httplib::DataSink& destino) {
            QFile& arquivo = envio->arquivo;
            const qint64 posicao = inicio + static_cast<qint64>(deslocamento);
            if (arquivo.pos() != posicao && !arquivo.seek(posicao)) {
                return false;
            }
            const qint64 lidos =
                arquivo.read(envio->bloco.data(), std::min(static_cast<qint64>(quantos), TamanhoBloco));
            // A file that shrank while being sent ends the connection: a short
            // body must not pass for the whole package.
            if (lidos <= 0) {
                return false;
            }
            BytesStreamados += lidos;
            return destino.write(envio->bloco.data(), static_cast<size_t>(lidos));
        });
}

// A published file, whole or the part the request asks for, with its
// validators, so that a cut transfer can be resumed.
void EnviaArquivo(const httplib::Request& req, httplib::Response& res, const QString& caminho) {
    DispensaFaixasDaBiblioteca(req);
    auto envio = std::make_shared<ArquivoEnviado>();
    envio->arquivo.setFileName(caminho);
    const QFileInfo info(caminho);
    if (caminho.isEmpty() || !info.isFile() ||
        !envio->arquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        res.status = 404;
        return;
    }
    const qint64 tamanho = envio->arquivo.size();
    const ValidadoresArquivo validadores = Validadores(info);
    res.set_header("Accept-Ranges", "bytes");
    res.set_header("ETag", validadores.etag);
    res.set_header("Last-Modified", validadores.ultimaModificacao);
    const FaixaPedido faixa =
        DecideFaixa(req.get_header_value("Range"), req.get_header_value("If-Range"), tamanho, validadores);
    switch (faixa.tipo) {
    case FaixaPedido::Insatisfazivel:
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(tamanho));
        return;
    case FaixaPedido::Parcial:
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(faixa.inicio) + "-" +
                                            std::to_string(faixa.fim) + "/" + std::to_string(tamanho));
        EnviaConteudo(res, envio, faixa.inicio, faixa.Tamanho());
        return;
    case FaixaPedido::Inteiro:
        EnviaConteudo(res, envio, 0, tamanho);
        return;
    }
}

std::unique_ptr<httplib::Server> NovoServidor(const OpcoesServidor& opcoes) {
    if (!opcoes.Https()) {
        return std::make_unique<httplib::Server>();
    }
    auto servidor = std::make_unique<httplib::SSLServer>(QFile::encodeName(opcoes.certificado).constData(),
                                                         QFile::encodeName(opcoes.chavePrivada).constData());
    if (!servidor->is_valid()) {
        throw EOrvErro(QStringLiteral("Certificado ou chave privada inválidos: %1, %2.")
                           .arg(opcoes.certificado, opcoes.chavePrivada));
    }
    return servidor;
}

} // namespace

ServidorRenovex::ServidorRenovex(const OpcoesServidor& opcoes)
    : FOpcoes(opcoes), FAcesso(std::make_unique<AcessoPacotes>(opcoes.chaveAcesso)),
      FResumos(std::make_unique<ResumosPacotes>()), FServidor(NovoServidor(opcoes)) {
    CriaRotas();
    // The library makes its pool of workers as it starts to serve, just after
    // it counts as running: from then on a stop is heard.
    FServidor->new_task_queue = [this] {
        {
            const std::lock_guard<std::mutex> guarda(FTravaEstado);
            FServindo = true;
        }
        FMudouEstado.notify_all();
        return new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
    };
    FServidor->set_payload_max_length(MaiorCorpoPedido);
    // The library's default lets a second server bind a port that one already
    // listens on, and the two would then share its requests. Only the reuse of
    // a port whose connections are closing is wanted, for a quick restart.
    FServidor->set_socket_options([](socket_t soquete) {
        const int sim = 1;
        ::setsockopt(soquete, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof(sim));
    });
    FServidor->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        const qint64 bytes = static_cast<qint64>(res.body.size()) + std::exchange(BytesStreamados, 0);
        Registra(QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(QString::fromStdString(req.remote_addr), QString::fromStdString(req.method),
                          AlvoMascarado(req.target), QString::number(res.status), QString::number(bytes)));
    });
    const std::string endereco = FOpcoes.endereco.toStdString();
    FPorta = FOpcoes.porta == 0 ? FServidor->bind_to_any_port(endereco)
                                : (FServidor->bind_to_port(endereco, FOpcoes.porta) ? FOpcoes.porta : -1);
    if (FPorta <= 0) {
        throw EOrvErro(QStringLiteral("Não foi possível escutar em %1, porta %2.")
                           .arg(FOpcoes.endereco, QString::number(FOpcoes.porta)));
    }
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
    const bool parouAPedido = FServidor->listen_after_bind();
    {
        const std::lock_guard<std::mutex> guarda(FTravaEstado);
        FEncerrado = true;
    }
    FMudouEstado.notify_all();
    return parouAPedido;
}

void ServidorRenovex::Para() {
    // The server ignores a stop that comes before it starts to serve, and a
    // request to end may arrive in the moment between binding and serving.
    std::unique_lock<std::mutex> trava(FTravaEstado);
    FMudouEstado.wait(trava, [this] { return FServindo || FEncerrado; });
    trava.unlock();
    FServidor->stop();
}

void ServidorRenovex::CriaRotas() {
    const QString pasta = FOpcoes.pasta;
    FServidor->Get("/versoes.asp", [pasta, resumos = FResumos.get()](const httplib::Request&,
                                                                     httplib::Response& res) {
        res.set_content(CatalogoVersoes(pasta, *resumos, Registra).toStdString(), "text/html; charset=UTF-8");
    });
    // The token is checked before anything else, so that without it the
    // answer does not even tell which packages exist.
    const auto comToken = [acesso = FAcesso.get()](const httplib::Request& req, httplib::Response& res) {
        if (acesso->TokenAceito(QByteArray::fromStdString(req.get_param_value("app")),
                                QDate::currentDate())) {
            return true;
        }
        res.status = 403;
        return false;
    };
    FServidor->Get("/download.asp", [pasta, comToken](const httplib::Request& req, httplib::Response& res) {
        if (!comToken(req, res)) {
            return;
        }
        const QString pacote = req.get_param_value("tipo") == "windows"
                                   ? PacoteDaSigla(QString::fromStdString(req.get_param_value("sistema")))
                                   : QString();
        EnviaArquivo(req, res, pacote.isEmpty() ? QString() : pasta + QLatin1Char('/') + pacote);
    });
    FServidor->Get(R"(/arquivos/win32/(.+))",
                   [pasta, comToken](const httplib::Request& req, httplib::Response& res) {
                       if (comToken(req, res)) {
                           EnviaArquivo(req, res, CaminhoNaPasta(pasta, req.matches[1]));
                       }
                   });
    FServidor->Get(R"(/win32/dlls/(.+))", [pasta](const httplib::Request& req, httplib::Response& res) {
        EnviaArquivo(req, res, CaminhoNaPasta(pasta + QStringLiteral("/dlls"), req.matches[1]));
    });
}
