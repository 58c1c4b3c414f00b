/*
 * Builds a fixed-layout download window around a TInternetObj and runs one transfer through it.
 * The constructor gives the object the URL, destination and timeout, plus two hooks: a progress
 * callback that refreshes the bar and labels, and a cancel query that reads the flag set by
 * Cancelar. ShowModal shows the window and runs a local event loop. showEvent queues WMAfterShow,
 * which runs Download to its end; Termina then stores the result, hides the window and emits
 * Terminou, which quits the loop. BaixaArquivo wraps this sequence and turns the window's result
 * into a download code.
 */
#include "net/UnitDownload.h"

#include "platform/LacoEventos.h"
#include "ui/EncurtaLegenda.h"
#include "ui/OrvDialogs.h"
#include "ui/uTaskBarListProgress.h"
#include "util/OrvUtils.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

// --- TFormDownload -----------------------------------------------------------------

namespace {

QLabel* CriaRotulo(const QString& Nome, const QString& Texto, QWidget* Pai, const QRect& Onde) {
    auto* rotulo = new QLabel(Texto, Pai);
    rotulo->setObjectName(Nome);
    // No accelerator characters: an "&" in an address is shown as it is.
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setGeometry(Onde);
    return rotulo;
}

// "1,50 mb": a byte count scaled to its unit, two decimals with the user's
// decimal separator and no thousands separator ("1024,00 kb").
QString TextoTamanho(qint64 Bytes) {
    double valor = static_cast<double>(Bytes);
    const QString unidade = UnidadeTamanho(valor);
    QLocale local;
    local.setNumberOptions(QLocale::OmitGroupSeparator);
    return local.toString(valor, 'f', 2) + QLatin1Char(' ') + unidade;
}

} // namespace

TFormDownload::TFormDownload(const QString& AURL, const QString& ADestino, int ATimeOut)
    : FParams(std::make_unique<TInternetObj>()) {
    setObjectName(QStringLiteral("FormDownload"));
    setWindowTitle(QStringLiteral("Efetuando download..."));
    // A tool window's border without the title bar's buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size matches the absolute geometries below; nothing is laid out automatically.
    setFixedSize(402, 186);
    setFont(FonteTahoma());

    auto* painel = new QFrame(this);
    painel->setObjectName(QStringLiteral("Panel1"));
    painel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    painel->setGeometry(6, 6, 390, 136);

    auto* imagem = new QLabel(painel);
    imagem->setObjectName(QStringLiteral("Image1"));
    imagem->setGeometry(10, 10, 32, 32);
    imagem->setPixmap(style()->standardIcon(QStyle::SP_ArrowDown).pixmap(32, 32));

    CriaRotulo(QStringLiteral("Label1"), QStringLiteral("Efetuando download do arquivo:"), painel,
               {52, 10, 328, 16});
    // This label starts empty; WMAfterShow fills it with the address once the window is visible.
    FLabelArquivo = CriaRotulo(QStringLiteral("LabelArquivo"), QString(), painel, {52, 28, 328, 30});
    FLabelArquivo->setWordWrap(true);
    FLabelArquivo->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    FProgressBar = new QProgressBar(painel);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    FProgressBar->setGeometry(10, 62, 370, 17);
    FProgressBar->setRange(0, 100);
    FProgressBar->setValue(0);
    FProgressBar->setTextVisible(false);

    CriaRotulo(QStringLiteral("Label2"), QStringLiteral("Progresso:"), painel, {10, 88, 70, 16});
    FLabelProgress = CriaRotulo(QStringLiteral("LabelProgress"), QStringLiteral("0b de 0b  (0%)"), painel,
                                {84, 88, 296, 16});
    CriaRotulo(QStringLiteral("Label3"), QStringLiteral("Operação:"), painel, {10, 108, 70, 16});
    FLabelMsg = CriaRotulo(QStringLiteral("LabelMsg"), QStringLiteral("Localizando arquivo..."), painel,
                           {84, 108, 296, 16});

    FBtnCancel = new QPushButton(QStringLiteral("Cancelar"), this);
    DefineBotaoEsc(FBtnCancel);
    FBtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    FBtnCancel->setGeometry(157, 152, 89, 25);
    FBtnCancel->setAutoDefault(false);
    connect(FBtnCancel, &QPushButton::clicked, this, &TFormDownload::BtnCancelClick);

    // The program's launcher entry follows the bar.
    auto* taskbar = new TTaskbarListProgress(this);
    taskbar->setObjectName(QStringLiteral("TaskbarListProgress1"));
    taskbar->SetProgressBar(FProgressBar);

    FParams->SetURL(AURL);
    FParams->SetArquivo(ADestino);
    FParams->SetTimeout(ATimeOut);
    // These hooks link the transfer to the window: progress reports go to DownFileCallBack, and
    // the transfer asks IsCancelledDown whether Cancelar was pressed.
    FParams->SetCallback([this] { DownFileCallBack(); });
    FParams->SetCancelado([this] { return IsCancelledDown(); });

    CentraNaJanela(*this, JanelaPrincipal());
}

int TFormDownload::ShowModal() {
    plataforma::LacoComPrazo laco(std::nullopt);
    // The connection is made before show, so the Terminou emitted from the queued WMAfterShow
    // always reaches this loop.
    connect(this, &TFormDownload::Terminou, &laco.Laco(), &QEventLoop::quit);
    show();
    laco.Executa();
    return FModalResult;
}

void TFormDownload::showEvent(QShowEvent* Event) {
    TFormOnTop::showEvent(Event);
    // The transfer starts once the window stands on screen.
    QMetaObject::invokeMethod(this, &TFormDownload::WMAfterShow, Qt::QueuedConnection);
}

void TFormDownload::closeEvent(QCloseEvent* Event) {
    // FTransferindo starts true and is cleared only after Download returns, so closing is refused
    // from construction until the transfer has ended.
    if (FTransferindo)
        Event->ignore();
    else
        TFormOnTop::closeEvent(Event);
}

void TFormDownload::WMAfterShow() {
    // A later showEvent queues WMAfterShow again; this guard keeps the transfer to a single run.
    if (FIniciado)
        return;
    FIniciado = true;
    EncurtaLegenda(FLabelArquivo, FParams->URL());
    // Download returns only when the transfer has ended, so everything below runs after it.
    const int r = FParams->Download();
    // The flag is cleared before Termina, so the window may be closed from now on.
    FTransferindo = false;
    if (r == DownloadConcluido) {
        Termina(mrOk);
    } else if (r == DownloadCancelado) {
        Termina(mrAbort);
    } else {
        // The error dialog is shown while the window is still up, so ShowModal returns only after
        // the dialog was closed.
        ShowErro(QStringLiteral("Erro ao efetuar download do arquivo %1.\r\n\r\n").arg(FParams->URL()) +
                 FParams->Error());
        Termina(mrCancel);
    }
}

void TFormDownload::Termina(int Resultado) {
    // The result is stored before Terminou is emitted, because quitting the loop lets ShowModal
    // read it at once.
    FModalResult = Resultado;
    hide();
    emit Terminou();
}

void TFormDownload::BtnCancelClick() {
    // Only the flag is set here; the transfer reads it through IsCancelledDown and decides when to
    // stop. Disabling the button makes further clicks do nothing.
    FBtnCancel->setEnabled(false);
    FCancelado = true;
}

void TFormDownload::DownFileCallBack() {
    // Each progress report refreshes the bar and the text from FParams' counters; the bar's range
    // of 0..100 takes Progresso as a percentage.
    FProgressBar->setValue(FParams->Progresso());
    FLabelProgress->setText(QStringLiteral("%1 de %2  (%3%)")
                                .arg(TextoTamanho(FParams->Atual()), TextoTamanho(FParams->Tamanho()))
                                .arg(FParams->Progresso()));
    // This replaces the initial "Localizando arquivo..." once the first progress report arrives.
    FLabelMsg->setText(QStringLiteral("Baixando arquivo..."));
}

// --- BaixaArquivo ------------------------------------------------------------------

int BaixaArquivo(const QString& AURL, const QString& ADestino, bool PodeCancelar, int ATimeOut) {
    TFormDownload form(AURL, ADestino, ATimeOut);
    // With PodeCancelar false, the button starts disabled.
    form.BtnCancel()->setEnabled(PodeCancelar);
    // mrCancel, like any other result, becomes DownloadFalhou.
    switch (form.ShowModal()) {
    case mrOk:
        return DownloadConcluido;
    case mrAbort:
        return DownloadCancelado;
    default:
        return DownloadFalhou;
    }
}
