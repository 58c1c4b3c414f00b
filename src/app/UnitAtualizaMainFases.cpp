// The window as the phases' context: it runs each phase with the run's data
// and shows what the phase reports. The pages' lists only show the items.
#include "app/BaixaAtualizacoes.h"
#include "app/BuscaCatalogo.h"
#include "app/InstalaAtualizacoes.h"
#include "app/ListaRelatorio.h"
#include "app/RegrasCatalogo.h"
#include "app/UnitAtualizaMain.h"
#include "app/UnitConfirmaRevisao.h"
#include "app/UnitPegaPastaBase.h"
#include "app/VerificaSistemas.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <algorithm>

namespace {

constexpr int ColunaStatus = 4;

QString Aplicativo(TOrvSistema Sistema) {
    return Sigla(Sistema) + QStringLiteral(" - ") + Descricao(Sistema);
}

// A row of the download page: "#", "Aplicativo", "Arquivo/Download",
// "Tamanho", "Data/Hora", "Versão" and the hidden "Sigla".
QStringList LinhaDownload(const TItemAtualizacao& Item, int Numero) {
    return {QString::number(Numero),
            Aplicativo(Item.Sistema),
            Item.Pacote,
            FormataMilhar(QString::number(Item.Tamanho)),
            TextoDataHora(Item.DataHora),
            QString::number(Item.VersaoDB),
            Sigla(Item.Sistema)};
}

// A row of the installation page: "#", "Sistema/Aplicação", "Versão",
// "Local de Instalação", "Status" and the hidden "Arquivo" and "Sigla".
QStringList LinhaInstalacao(const TItemAtualizacao& Item, int Numero) {
    return {QString::number(Numero),
            Aplicativo(Item.Sistema),
            QString::number(Item.VersaoDB),
            Item.Pasta,
            TextoStatus(Item.Status),
            Item.Pacote,
            Sigla(Item.Sistema)};
}

} // namespace

void TFormRenovexMain::VerificaSistemas() {
    ::VerificaSistemas(*this, FExecucao, FBanco);
}

void TFormRenovexMain::BuscaCatalogo() {
    if (!::BuscaCatalogo(*this, FExecucao)) {
        return;
    }
    LabelPasta->setText(QStringLiteral("Local de Instalação: ") + FExecucao.PastaBase);
    QList<QTreeWidgetItem*> linhas;
    for (const TItemAtualizacao& item : FExecucao.Itens) {
        linhas << new QTreeWidgetItem(LinhaDownload(item, static_cast<int>(linhas.size()) + 1));
    }
    // One batch: the list is painted once, full.
    ListDownloads->addTopLevelItems(linhas);
}

void TFormRenovexMain::BaixaAtualizacoes() {
    ButtonAvancar2->setEnabled(false);
    if (!::BaixaAtualizacoes(*this, FExecucao, EmpresaSelecionada(), FExtracoes)) {
        return;
    }
    ButtonCancelar->hide();
    ButtonAvancar2->setEnabled(true);
    if (Automatico()) {
        ButtonAvancar2->click();
    }
}

void TFormRenovexMain::InstalaAtualizacoes() {
    if (Cancelou()) {
        return;
    }
    FBanco.Fecha();
    IniciaInstalacao();
    TFimInstalacao fim = TFimInstalacao::Encerrada;
    {
        const auto termina = qScopeGuard([this] { TerminaInstalacao(); });
        fim = ::InstalaAtualizacoes(*this, FExecucao, FBanco, ComboConexao->ValueText(), FExtracoes);
    }
    MostraFimInstalacao(fim);
}

// Success is said only of what was installed. A run cancelled before every
// item's turn came says so instead, with the end already on its way.
void TFormRenovexMain::MostraFimInstalacao(TFimInstalacao Fim) {
    if (Fim == TFimInstalacao::Encerrada) {
        return;
    }
    ProgressBarZip->hide();
    if (Fim == TFimInstalacao::Interrompida) {
        const QString interrompida = QStringLiteral("Aviso: As instalações não foram concluídas.");
        LabelConcluido->setText(interrompida);
        LabelConcluido->show();
        Log(interrompida);
        return;
    }
    const QString quantidade = QString::number(
        std::count_if(FExecucao.Itens.begin(), FExecucao.Itens.end(),
                      [](const TItemAtualizacao& item) { return item.Status == TStatusItem::Concluido; }));
    LabelConcluido->setText(QStringLiteral("Instalada(s) ") + quantidade +
                            QStringLiteral(" sistema(s) com sucesso!"));
    LabelConcluido->show();
    Log(QStringLiteral("Instalada(s) ") + quantidade + QStringLiteral(" atualização(ões) com sucesso!"));
    if (Cancelou()) {
        return;
    }
    if (Automatico()) {
        // A refused package was told as it happened: the run did not install everything.
        const bool recusado =
            std::any_of(FExecucao.Itens.begin(), FExecucao.Itens.end(),
                        [](const TItemAtualizacao& item) { return item.Status == TStatusItem::Recusado; });
        if (!recusado) {
            ShowInfo(QStringLiteral("Todas as atualizações foram instaladas com sucesso!"));
        }
        PedeFim();
    } else {
        ButtonAbortar->setText(QStringLiteral("&Fechar!"));
        QCoreApplication::processEvents();
    }
}

// The installation page lists the items the download phase obtained, in the
// run's order.
int TFormRenovexMain::LinhaInstalacaoDoItem(std::size_t Indice) const {
    const auto& itens = FExecucao.Itens;
    return static_cast<int>(
        std::count_if(itens.begin(), itens.begin() + static_cast<qsizetype>(Indice),
                      [](const TItemAtualizacao& item) { return item.Status != TStatusItem::Listado; }));
}

void TFormRenovexMain::MostraItem(std::size_t Indice) {
    const TItemAtualizacao& item = FExecucao.Itens.at(Indice);
    if (item.Status == TStatusItem::Listado) {
        return;
    }
    const int linha = LinhaInstalacaoDoItem(Indice);
    if (linha >= ListInstala->topLevelItemCount()) {
        ListInstala->addTopLevelItem(new QTreeWidgetItem(LinhaInstalacao(item, linha + 1)));
    } else {
        const AtualizacaoEmLote lote(ListInstala);
        ListInstala->topLevelItem(linha)->setText(ColunaStatus, TextoStatus(item.Status));
    }
    QCoreApplication::processEvents();
}

// On the download page the row of the package in transfer, which the label
// names; on the installation page the row being installed.
void TFormRenovexMain::ItemEmAndamento(std::size_t Indice) {
    const TItemAtualizacao& item = FExecucao.Itens.at(Indice);
    if (PageControl->currentIndex() == PaginaDownloads) {
        ListDownloads->setCurrentItem(ListDownloads->topLevelItem(static_cast<int>(Indice)));
        ListDownloads->setFocus();
        LabelBaixando->setText(QStringLiteral("Atualização: ") + item.Pacote);
        return;
    }
    ListInstala->setCurrentItem(ListInstala->topLevelItem(LinhaInstalacaoDoItem(Indice)));
    ListInstala->setFocus();
    QCoreApplication::processEvents();
}

void TFormRenovexMain::ProgressoPacote(int Percentual) {
    GaugeDownload->setRange(1, 100);
    GaugeDownload->setValue(Percentual);
}

// A gauge counts in int: beyond that range it counts in steps.
void TFormRenovexMain::ProgressoGeral(qint64 Bytes, qint64 Total) {
    const qint64 passo = PassoGauge(Total);
    GaugeGeral->setRange(0, static_cast<int>(Total / passo));
    GaugeGeral->setValue(static_cast<int>(std::min(Bytes, Total) / passo));
}

QProgressBar* TFormRenovexMain::BarraExtracao() {
    return ProgressBarZip;
}

void TFormRenovexMain::EtapaInstalacao(const QString& Texto) {
    LabelConcluido->setText(Texto);
    LabelConcluido->setVisible(!Texto.isEmpty());
    QCoreApplication::processEvents();
}

int TFormRenovexMain::Confirma(const QString& Texto, const TMsgDlgButtons& Botoes, int Espera) {
    return MsgConfirma(Texto, Botoes, Espera);
}

bool TFormRenovexMain::PedePastaBase(QString& Pasta) {
    return ::PedePastaBase(Pasta);
}

bool TFormRenovexMain::ConfirmaRevisao(qint32 Instalada, qint32 Publicada) {
    return ::ConfirmaRevisao(Instalada, Publicada);
}
