// The version catalogue: the second half of "&Avançar".
#include "app/ListaRelatorio.h"
#include "app/RegrasCatalogo.h"
#include "app/UnitAtualizaMain.h"
#include "app/UnitConfirmaRevisao.h"
#include "net/OrvInternet.h"
#include "net/OrvServidor.h"
#include "ui/OrvDialogs.h"
#include "util/OrvUtils.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTreeWidgetItem>
#include <functional>

namespace {

// The catalogue is small; a transfer that says nothing for this long failed.
constexpr int TempoCatalogo = 10000;

// Runs its action however the scope ends, also when it raises.
class AoFim {
public:
    explicit AoFim(std::function<void()> Acao) : FAcao(std::move(Acao)) {}
    ~AoFim() { FAcao(); }
    AoFim(const AoFim&) = delete;
    AoFim& operator=(const AoFim&) = delete;

private:
    std::function<void()> FAcao;
};

} // namespace

void TFormRenovexMain::BuscaCatalogo() {
    const AoFim ocultaStatus([this] { OcultaStatus(); });
    const QString arquivo = GetTempFile(QStringLiteral("url"), QStringLiteral(".txt"));
    // Read once and not needed afterwards: no run leaves one behind.
    const AoFim apagaArquivo([arquivo] { QFile::remove(arquivo); });
    P = std::make_unique<TInternetObj>();
    P->SetURL(OrvServidor::URLVersoes());
    P->SetArquivo(arquivo);
    P->SetTimeout(TempoCatalogo);
    P->SetCancelado([this] { return Cancelou(); });
    Log(QStringLiteral("Baixando arquivo de versões ASP"));
    const int resultado = P->Download();
    const QString causa = P->Falha().Texto();
    P.reset();
    if (resultado == DownloadFalhou) {
        // The box keeps the system's words; the log says why.
        const QString erro = QStringLiteral("Erro ao obter informação de versões do site!");
        Log(erro + QLatin1Char(' ') + causa);
        ShowErro(erro);
        CancelaAtualizacao();
        return;
    }
    // Cancelled meanwhile: the run is ending, nothing is read.
    if (resultado == DownloadCancelado) {
        return;
    }
    if (!LeCatalogo(arquivo)) {
        return;
    }
    LabelPasta->setText(QStringLiteral("Local de Instalação: ") + PastaBase);
    NovaRevisao =
        !ListaSistemas.empty() && ListaSistemas.front()->VersaoDB != ListaSistemas.front()->VersaoSite;
    if (!RevisaoAceita()) {
        CancelaAtualizacao();
        return;
    }
    PreencheDownloads();
}

// Copies the catalogue's values into ListaSistemas; false when the file
// could not be opened (the run is then cancelled).
bool TFormRenovexMain::LeCatalogo(const QString& Arquivo) {
    QFile catalogo(Arquivo);
    if (!catalogo.open(QIODevice::ReadOnly)) {
        ShowErro(QStringLiteral("Erro ao abrir ") + Arquivo + QStringLiteral("!"));
        Log(QStringLiteral("*** Não foi possível abrir arquivo de versões!"));
        CancelaAtualizacao();
        return false;
    }
    QString texto = TextoCatalogo(catalogo.readAll());
    catalogo.close();
    QString tag;
    while (ProximaTag(texto, tag)) {
        if (tag.contains(QStringLiteral("Sigla"))) {
            AplicaTag(tag, ListaSistemas);
        }
    }
    Log(QStringLiteral("Arquivo baixado e lido!"));
    return true;
}

// Automatic mode goes on without a question.
bool TFormRenovexMain::RevisaoAceita() {
    if (CheckBoxAutoUpdate->isChecked() || !NovaRevisao) {
        return true;
    }
    const TOrvAppReg& primeiro = *ListaSistemas.front();
    return ConfirmaRevisao(primeiro.VersaoDB, primeiro.VersaoSite);
}

void TFormRenovexMain::PreencheDownloads() {
    QList<QTreeWidgetItem*> linhas;
    for (const auto& registro : ListaSistemas) {
        const TOrvSistema sistema = registro->Sistema;
        auto* linha = new QTreeWidgetItem;
        linha->setText(DownNumero, QString::number(linhas.size() + 1));
        linha->setText(DownAplicativo, Sigla(sistema) + QStringLiteral(" - ") + Descricao(sistema));
        linha->setText(DownArquivo, PacoteSistema(sistema));
        linha->setText(DownTamanho, FormataMilhar(QString::number(registro->Tamanho)));
        linha->setText(DownDataHora, TextoDataHora(registro->DataHora));
        linha->setText(DownVersao, QString::number(registro->VersaoDB));
        linha->setText(DownSigla, Sigla(sistema));
        linhas << linha;
    }
    // One batch: the list is painted once, full.
    ListDownloads->addTopLevelItems(linhas);
}
