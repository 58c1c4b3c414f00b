#include "net/OrvInternet.h"

#include "net/OrvHTTPClient.h"
#include "net/OrvInternetProxy.h"
#include "platform/LacoEventos.h"
#include "platform/OrvExcecoes.h"

#include <QFile>
#include <QTimer>
#include <chrono>

namespace {

// Milliseconds of a monotonic clock, wrapping like a 32-bit tick count: only
// unsigned differences of two readings are used.
quint32 TickCount() {
    using namespace std::chrono;
    return static_cast<quint32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// How often the waiting interface thread looks at the worker: shows its
// progress, checks the time-out and asks the cancel query. Ten times a
// second keeps the window lively and costs the thread next to nothing,
// however fast the blocks arrive.
constexpr std::chrono::milliseconds IntervaloVigia{100};

// Connecting gets its own, shorter limit; the caller's time-out is about a
// server that stops answering.
constexpr int TempoConexao = 7000;

const QString TextoTimeout = QStringLiteral("Operação cancelada por timeout.");
const QString TextoCancelado = QStringLiteral("Operação cancelada pelo usuário.");

QString Mensagem(const std::exception& Erro) {
    if (const auto* orv = dynamic_cast<const EOrvErro*>(&Erro))
        return orv->Mensagem();
    return QString::fromUtf8(Erro.what());
}

bool PediuCancelamento(const TInternetObj::TCancelFunc& Cancelado) {
    return Cancelado && Cancelado();
}

bool StatusDeErro(int Status) {
    return Status >= 400;
}

// An error answer ends the transfer as a failure that names its status, in
// the log and in the error dialog alike.
[[noreturn]] void FalhaDoStatus(const QString& URL, const TOrvHTTPResponse& Resposta) {
    TFalhaTransferencia falha = FalhaDoServidor(TCausaFalha::StatusHTTP, URL);
    falha.Status = Resposta.StatusCode;
    falha.Detalhe = Resposta.StatusText;
    throw ENetHTTPResponseException(falha.Texto(), falha);
}

// A failure about the file's length, in bytes: its bound or its announced size.
[[noreturn]] void FalhaDoTamanho(const QString& URL, TCausaFalha Causa, qint64 Bytes) {
    TFalhaTransferencia falha = FalhaDoServidor(Causa, URL);
    falha.Bytes = Bytes;
    throw ENetHTTPResponseException(falha.Texto(), falha);
}

} // namespace

// --- TInternetObj ------------------------------------------------------------------

int TInternetObj::Download() {
    int resultado = DownloadFalhou;
    FStatusHTTP = 0;
    FFalha = TFalhaTransferencia();
    try {
        TDownloadObj job(this);
        plataforma::LacoComPrazo laco(std::nullopt);
        QObject::connect(&job, &QThread::finished, &laco.Laco(), &QEventLoop::quit);

        const auto inativo = [&] { return static_cast<quint32>(TickCount() - job.Tick()) > FTimeout; };
        const auto mostraAndamento = [&] {
            if (job.PublicaAndamento() && FCallBack)
                FCallBack();
        };
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, &laco.Laco(), [&] {
            if (job.isFinished())
                return;
            if (inativo()) {
                FError = TextoTimeout;
                job.Para();
            }
            if (PediuCancelamento(FCancelado))
                job.Para();
            try {
                mostraAndamento();
            } catch (const std::exception& e) {
                // A callback that fails ends the transfer with its message.
                FError = Mensagem(e);
                FFalha = FalhaSemCausa(FError);
                job.Para();
            }
        });
        vigia.start(IntervaloVigia);
        job.start();
        laco.Executa();
        job.wait();
        vigia.stop();

        mostraAndamento();
        FStatusHTTP = job.StatusHTTP();
        if (!job.Erro().isEmpty()) {
            FError = job.Erro();
            FFalha = job.Falha();
        }
        // A client that gave up on its own response time-out (the same limit)
        // failed for the same reason as a stop from here.
        if (job.ReturnValue() == 0 && inativo()) {
            FError = TextoTimeout;
            if (FFalha.Causa != TCausaFalha::TempoEsgotado)
                FFalha = FalhaDoServidor(TCausaFalha::TempoEsgotado, FURL);
        }

        if (PediuCancelamento(FCancelado)) {
            FError = TextoCancelado;
            FFalha = FalhaDoServidor(TCausaFalha::Cancelada, FURL);
            resultado = DownloadCancelado;
        } else if (job.ReturnValue() == 1) {
            resultado = DownloadConcluido;
            FFalha = TFalhaTransferencia();
        }
    } catch (const std::exception& e) {
        if (FError.isEmpty())
            FError = Mensagem(e);
    }
    if (resultado == DownloadFalhou && FFalha.Causa == TCausaFalha::Nenhuma)
        FFalha = FalhaSemCausa(FError);
    return resultado;
}

// --- TDownloadObj ------------------------------------------------------------------

TDownloadObj::TDownloadObj(TInternetObj* AParams) : Params(AParams) {
    if (!AParams)
        throw EOrvErro(QStringLiteral("Params not assigned!"));
    FTick = TickCount();
    FCancelado = Params->Cancelado();
    FURL = Params->URL();
    FArquivo = Params->Arquivo();
    FOnlyMeta = Params->OnlyMeta();
    FTamanhoMaximo = Params->TamanhoMaximo();
    FAndamento = {Params->Atual(), Params->Tamanho(), Params->Progresso(), 0};

    HTTP = std::make_unique<TOrvHTTPClient>();
    AplicaProxy(*HTTP);
    HTTP->ConnectionTimeout = TempoConexao;
    HTTP->ResponseTimeout = static_cast<int>(static_cast<quint32>(Params->Timeout()));
    HTTP->VelocidadeMinima = Params->VelocidadeMinima();
    HTTP->OnReceiveData = [this](qint64, qint64 Count, bool& Abort) { RecebeDados(Count, Abort); };
    if (!Params->UserAgent().isEmpty())
        HTTP->SetUserAgent(Params->UserAgent());
    if (!Params->AcceptEnc().isEmpty())
        HTTP->SetCustomHeader(QStringLiteral("Accept-Encoding"), Params->AcceptEnc());
}

TDownloadObj::~TDownloadObj() {
    Para();
    wait();
}

QString TDownloadObj::Erro() const {
    const std::lock_guard trava(FTrava);
    return FErro;
}

TFalhaTransferencia TDownloadObj::Falha() const {
    const std::lock_guard trava(FTrava);
    return FFalha;
}

void TDownloadObj::Para() {
    requestInterruption();
    HTTP->Cancela();
}

bool TDownloadObj::PublicaAndamento() {
    const std::lock_guard trava(FTrava);
    if (FAndamento.Versao == FVersaoPublicada)
        return false;
    FVersaoPublicada = FAndamento.Versao;
    Params->FAtual = FAndamento.Atual;
    Params->FTamanho = FAndamento.Tamanho;
    Params->FProgresso = FAndamento.Progresso;
    return true;
}

void TDownloadObj::run() {
    FTick = TickCount();
    try {
        Transfere();
        // A transfer stopped from outside ended early, whatever the client
        // made of it.
        FReturnValue = isInterruptionRequested() ? 0 : 1;
    } catch (const ENetHTTPClientException& e) {
        const std::lock_guard trava(FTrava);
        FErro = e.Mensagem();
        FFalha = e.Falha();
        FReturnValue = 0;
    } catch (const std::exception& e) {
        const std::lock_guard trava(FTrava);
        FErro = Mensagem(e);
        FFalha = FalhaSemCausa(FErro);
        FReturnValue = 0;
    }
}

void TDownloadObj::Transfere() {
    if (FOnlyMeta) {
        const TOrvHTTPResponse resposta = HTTP->Head(FURL);
        FStatus = resposta.StatusCode;
        if (StatusDeErro(resposta.StatusCode))
            FalhaDoStatus(FURL, resposta);
        const std::lock_guard trava(FTrava);
        FAndamento.Tamanho = resposta.ContentLength();
        ++FAndamento.Versao;
        return;
    }
    if (FArquivo.isEmpty())
        throw EOrvErro(QStringLiteral("Destino de gravação arquivo não informado para download."));
    const TArquivoParcial parcial(FArquivo, FURL);
    QFile arquivo;
    std::optional<TRetomada> retomada = parcial.AbreParaContinuar(arquivo);
    // A partial file as long as the bound has nothing left to continue.
    if (retomada && FTamanhoMaximo > 0 && retomada->Inicio >= FTamanhoMaximo) {
        arquivo.close();
        retomada.reset();
    }
    if (retomada) {
        if (Baixa(parcial, arquivo, retomada) || isInterruptionRequested())
            return;
        arquivo.close();
    }
    parcial.AbreNovo(arquivo);
    Baixa(parcial, arquivo, std::nullopt);
}

// One request into Arquivo, from its first byte or, with Retomada, from
// where the partial file ends. False when the server will not continue that
// file and the transfer must start anew.
bool TDownloadObj::Baixa(const TArquivoParcial& Parcial, QFile& Arquivo,
                         const std::optional<TRetomada>& Retomada) {
    TNetHeaders cabecalhos;
    if (Retomada)
        cabecalhos = {{QStringLiteral("Range"), QStringLiteral("bytes=%1-").arg(Retomada->Inicio)},
                      {QStringLiteral("If-Range"), Retomada->Validador.Valor}};
    FBase = Retomada ? Retomada->Inicio : 0;
    FTotal = -1;
    FContinua = false;
    FReinicia = false;
    LimitaCorpo();
    HTTP->OnReceiveHeaders = [&](const TOrvHTTPResponse& Resposta, bool& Abort) {
        RecebeCabecalhos(Resposta, Parcial, Arquivo, Retomada, Abort);
    };
    TOrvHTTPResponse resposta;
    try {
        resposta = HTTP->Get(FURL, &Arquivo, cabecalhos);
    } catch (const ENetHTTPClientException& e) {
        // Nothing of a file past its bound is worth continuing.
        if (e.Falha().Causa == TCausaFalha::TamanhoExcedido) {
            Arquivo.close();
            Parcial.Descarta();
        }
        throw;
    }
    FStatus = resposta.StatusCode;
    if (FReinicia || (Retomada && resposta.StatusCode == 416))
        return false;
    if (StatusDeErro(resposta.StatusCode)) {
        // The error page is no part of the file: what the file held before
        // stays for the next attempt, and a file that held nothing goes.
        if (FBase > 0) {
            Arquivo.resize(FBase);
        } else {
            Arquivo.close();
            Parcial.Descarta();
        }
        FalhaDoStatus(FURL, resposta);
    }
    const qint64 tamanho = Arquivo.size();
    Arquivo.close();
    if (Arquivo.error() != QFileDevice::NoError)
        throw EInOutError(Arquivo.errorString(), 0);
    // A transfer stopped from here or from the caller ended early: its
    // partial file can go on.
    if (FInterrompido || isInterruptionRequested())
        return true;
    // An answer that ended short of the length it gave (a range without a
    // Content-Length, cut off) is no complete file; what arrived stays for
    // the next attempt to continue.
    if (FTotal >= 0 && tamanho != FTotal)
        FalhaDoTamanho(FURL, TCausaFalha::RespostaIncompleta, FTotal);
    Parcial.Conclui();
    return true;
}

void TDownloadObj::LimitaCorpo() {
    HTTP->TamanhoMaximoCorpo = FTamanhoMaximo > 0 ? FTamanhoMaximo - FBase : 0;
}

void TDownloadObj::RecebeCabecalhos(const TOrvHTTPResponse& Resposta, const TArquivoParcial& Parcial,
                                    QFile& Arquivo, const std::optional<TRetomada>& Retomada, bool& Abort) {
    FTick = TickCount();
    FStatus = Resposta.StatusCode;
    if (Resposta.StatusCode < 200 || Resposta.StatusCode >= 300)
        return;
    if (Retomada && Resposta.StatusCode == 206) {
        const std::optional<TFaixaConteudo> faixa =
            LeContentRange(Resposta.HeaderValue(QStringLiteral("Content-Range")));
        // The range asked for, to the end of this very file, and a body of
        // exactly its bytes when a length is given: anything else starts anew.
        const qint64 anunciado = Resposta.ContentLength();
        if (!faixa || faixa->Inicio != Retomada->Inicio || faixa->Fim + 1 != faixa->Total ||
            (anunciado >= 0 && anunciado != faixa->Total - faixa->Inicio) ||
            !MesmoArquivo(Resposta, Retomada->Validador)) {
            FReinicia = true;
            Abort = true;
            return;
        }
        if (FTamanhoMaximo > 0 && faixa->Total > FTamanhoMaximo)
            FalhaDoTamanho(FURL, TCausaFalha::TamanhoExcedido, FTamanhoMaximo);
        FTotal = faixa->Total;
        FContinua = true;
        return;
    }
    if (Retomada) {
        // The whole file comes (a new version, or a server that ignores the
        // range): it is written again from the first byte.
        Parcial.AnotaInicio(std::nullopt);
        if (!Arquivo.resize(0) || !Arquivo.seek(0))
            throw EInOutError(Arquivo.errorString(), 0);
        FBase = 0;
        LimitaCorpo();
    }
    FTotal = Resposta.ContentLength();
    Parcial.AnotaInicio(ValidadorDaResposta(Resposta));
}

void TDownloadObj::RecebeDados(qint64 Count, bool& Abort) {
    FTick = TickCount();
    if (PediuCancelamento(FCancelado) || isInterruptionRequested()) {
        FInterrompido = true;
        Abort = true;
        return;
    }
    const qint64 atual = FBase + Count;
    // More than the range asked for: the bytes past it are no part of the
    // file, and the file starts anew.
    if (FContinua && atual > FTotal) {
        FReinicia = true;
        Abort = true;
        return;
    }
    const std::lock_guard trava(FTrava);
    FAndamento = {atual, FTotal, PercentualDe(atual, FTotal), FAndamento.Versao + 1};
}

// --- AplicaProxy -------------------------------------------------------------------

void AplicaProxy(TOrvHTTPClient& Client) {
    // The program makes the settings object at start-up; a transfer run
    // without that start-up still honours the user's settings.
    if (!OrvProxy)
        OrvProxy = std::make_unique<TOrvProxy>();
    // On the interface thread a user who was never asked may first be
    // offered to configure a proxy; the answer counts for this transfer.
    OrvProxy->OfereceConfiguracao();
    if (OrvProxy->Habilitado())
        Client.ProxySettings = {QString(), OrvProxy->Servidor(), OrvProxy->Porta(), OrvProxy->Usuario(),
                                OrvProxy->Senha()};
    else if (!Client.ProxySettings.Host.isEmpty())
        Client.ProxySettings = TProxySettings();
}
