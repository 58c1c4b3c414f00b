#pragma once

#include "net/FalhaTransferencia.h"
#include "net/RetomadaDownload.h"
#include "net/VelocidadeMinima.h"

#include <QString>
#include <QThread>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class TOrvHTTPClient;
struct TOrvHTTPResponse;

// The speed below which a transfer is given up unless its caller says
// otherwise: a link that slow would take days for a package anyway.
inline constexpr TVelocidadeMinima VelocidadeMinimaPadrao{1024, 60};

// Results of Download (and of BaixaArquivo, see UnitDownload.h).
inline constexpr int DownloadConcluido = 0;
inline constexpr int DownloadFalhou = 1;
inline constexpr int DownloadCancelado = 2;

// One transfer: what to fetch and where to, and what came of it.
//
// Download runs the transfer on a worker thread while the calling
// (interface) thread keeps processing its events, sleeping between them.
// Every field is read and written on the calling thread only: the worker
// publishes its counters and the interface thread copies them here, several
// times a second and once more at the end, and runs Callback right after.
// Only the Cancelado query is also asked on the worker, at every received
// block, so it must do nothing but read state that is safe to read from
// another thread (an atomic flag).
class TInternetObj {
public:
    using TCallback = std::function<void()>;
    using TCancelFunc = std::function<bool()>;

    const QString& URL() const { return FURL; }
    void SetURL(const QString& Value) { FURL = Value; }
    // Destination file. An existing file (or link) of that name is replaced,
    // unless it holds the beginning of this very file from an earlier
    // attempt that the server lets continue (see Download).
    const QString& Arquivo() const { return FArquivo; }
    void SetArquivo(const QString& Value) { FArquivo = Value; }
    // Milliseconds without a sign of life after which the transfer is given
    // up; its low 32 bits are also the client's response time-out.
    qint64 Timeout() const { return FTimeout; }
    void SetTimeout(qint64 Value) { FTimeout = Value; }
    // Headers only: no file is touched and Tamanho takes the announced length.
    bool OnlyMeta() const { return FOnlyMeta; }
    void SetOnlyMeta(bool Value) { FOnlyMeta = Value; }
    // Replaces the client's "User-Agent" when not empty.
    const QString& UserAgent() const { return FUserAgent; }
    void SetUserAgent(const QString& Value) { FUserAgent = Value; }
    // Sent as "Accept-Encoding" when not empty; the body is stored as received.
    const QString& AcceptEnc() const { return FAcceptEnc; }
    void SetAcceptEnc(const QString& Value) { FAcceptEnc = Value; }
    // The most bytes the whole file may have (what the catalogue or the
    // signed statement announced); 0 sets no bound. A server that announces
    // or sends more fails the transfer (TamanhoExcedido) and nothing of it
    // is kept.
    qint64 TamanhoMaximo() const { return FTamanhoMaximo; }
    void SetTamanhoMaximo(qint64 Value) { FTamanhoMaximo = Value; }
    // Below this speed for as long the transfer fails (TransferenciaLenta);
    // its partial file stays for the next attempt to continue.
    const TVelocidadeMinima& VelocidadeMinima() const { return FVelocidadeMinima; }
    void SetVelocidadeMinima(const TVelocidadeMinima& Value) { FVelocidadeMinima = Value; }

    // Bytes of the file so far, its whole length (-1 when the server gave
    // none) and the percentage (0 while the length is unknown). A continued
    // transfer counts the bytes already on disk too, so a gauge goes on from
    // where the earlier attempt left it. An HTTP error answer leaves them as
    // they were.
    qint64 Atual() const { return FAtual; }
    qint64 Tamanho() const { return FTamanho; }
    quint8 Progresso() const { return FProgresso; }

    // Why the last transfer failed or was cancelled. Download never clears it.
    const QString& Error() const { return FError; }
    // The cause of the last transfer's failure or cancellation, for the log;
    // Nenhuma once a transfer is done.
    const TFalhaTransferencia& Falha() const { return FFalha; }
    // Status of the last answer of the last transfer (after redirects); 0
    // when no answer came.
    int StatusHTTP() const { return FStatusHTTP; }

    // Run on the calling thread whenever the counters above moved.
    const TCallback& Callback() const { return FCallBack; }
    void SetCallback(TCallback Value) { FCallBack = std::move(Value); }
    // Asked whether the user gave up; see the class comment.
    const TCancelFunc& Cancelado() const { return FCancelado; }
    void SetCancelado(TCancelFunc Value) { FCancelado = std::move(Value); }

    // Runs the transfer: DownloadConcluido when the file arrived whole;
    // DownloadCancelado when Cancelado answers True at the end;
    // DownloadFalhou otherwise, with the reason in Error. An HTTP error
    // answer (4xx or 5xx after the redirects) is a failure that names its
    // status, and its body is not kept under the destination's name.
    //
    // A transfer that breaks off leaves its partial file, and, when the
    // server serves byte ranges and names the file's version (ETag, else
    // Last-Modified), a note beside it (Arquivo + ".retomada"). The next
    // transfer to the same destination from the same address then asks only
    // for the missing bytes, provided the version is still the same; when the
    // server sends the whole file, refuses the range or has another version,
    // it starts again from the first byte. The note goes once the file is
    // complete.
    int Download();

private:
    friend class TDownloadObj;

    QString FURL;
    QString FArquivo;
    qint64 FTimeout = 0;
    qint64 FAtual = 0;
    qint64 FTamanho = 0;
    quint8 FProgresso = 0;
    TCallback FCallBack;
    TCancelFunc FCancelado;
    QString FError;
    TFalhaTransferencia FFalha;
    int FStatusHTTP = 0;
    bool FOnlyMeta = false;
    QString FUserAgent;
    QString FAcceptEnc;
    qint64 FTamanhoMaximo = 0;
    TVelocidadeMinima FVelocidadeMinima = VelocidadeMinimaPadrao;
};

// The worker of one Download: runs the transfer with a client of its own.
// It never touches the caller's record or a window; its counters and its
// outcome are read by the thread that created it.
class TDownloadObj : public QThread {
    Q_OBJECT

public:
    // Takes what the transfer needs from Params (not owned) and prepares the
    // client; started with start(). Raises "Params not assigned!" without
    // Params.
    explicit TDownloadObj(TInternetObj* AParams);
    ~TDownloadObj() override;

    // 1 when the transfer was done, 0 when it failed or was stopped; valid
    // once the thread has finished.
    int ReturnValue() const { return FReturnValue; }
    // The failure's message, empty when none, and its cause; valid once
    // finished.
    QString Erro() const;
    TFalhaTransferencia Falha() const;
    // Milliseconds of a monotonic clock, wrapping like a 32-bit tick count,
    // of the last sign of life of the transfer.
    quint32 Tick() const { return FTick; }
    // Stops the transfer at its next step; it then counts as failed.
    void Para();
    // Copies the counters into Params when they moved since the last copy;
    // answers whether they did.
    bool PublicaAndamento();
    // Status of the last answer; 0 when none came.
    int StatusHTTP() const { return FStatus; }

protected:
    void run() override;

private:
    void Transfere();
    bool Baixa(const TArquivoParcial& Parcial, QFile& Arquivo, const std::optional<TRetomada>& Retomada);
    void RecebeCabecalhos(const TOrvHTTPResponse& Resposta, const TArquivoParcial& Parcial, QFile& Arquivo,
                          const std::optional<TRetomada>& Retomada, bool& Abort);
    void RecebeDados(qint64 Count, bool& Abort);
    // The client's bound on the body of the answer to come: what the file
    // may still grow by.
    void LimitaCorpo();

    TInternetObj* Params;
    std::unique_ptr<TOrvHTTPClient> HTTP;
    TInternetObj::TCancelFunc FCancelado;
    QString FURL;
    QString FArquivo;
    bool FOnlyMeta;
    qint64 FTamanhoMaximo;
    std::atomic<quint32> FTick;
    std::atomic<int> FReturnValue{0};
    std::atomic<int> FStatus{0};

    // The answer being received, seen by the worker only: the bytes of the
    // file on disk before its body, the file's whole length, whether it
    // continues the file with a range, whether the job stopped it, and
    // whether a continued transfer must start anew.
    qint64 FBase = 0;
    qint64 FTotal = -1;
    bool FContinua = false;
    bool FInterrompido = false;
    bool FReinicia = false;

    // What the worker has received, handed over under the lock.
    struct TAndamento {
        qint64 Atual = 0;
        qint64 Tamanho = 0;
        quint8 Progresso = 0;
        quint64 Versao = 0;
    };
    mutable std::mutex FTrava;
    TAndamento FAndamento;
    quint64 FVersaoPublicada = 0;
    QString FErro;
    TFalhaTransferencia FFalha;
};

// Gives a new client the proxy the user configured for the system's
// transfers; without one the client follows the system's proxy settings.
void AplicaProxy(TOrvHTTPClient& Client);
