#pragma once

#include "app/BancoAtualizacao.h"
#include "app/ContextoAtualizacao.h"
#include "app/ExecucaoAtualizacao.h"
#include "app/ExtracaoAntecipada.h"
#include "sistemas/OrvTypes.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TListComboBox;
class TListaRelatorio;
class TOrvConnectionsList;
class TOrvDBConnection;
enum class TFimInstalacao;

// Started with "--desfazer": the window undoes the last kept run once shown.
bool DesfazerPedido(const QStringList& Argumentos);

// Path of the debug log: the program's path with the extension ".INF". Set at
// start, before the window exists.
extern QString ArquivoLog;

// The update wizard: three pages ("Verificação Inicial", "Downloads/Versão",
// "Atualização") that only move forward. The phases run inside the clicks
// that start them and keep the window alive by processing events; the
// handlers that can run meanwhile (cancel, abort, Escape, the timer) talk to
// them only through Cancelou() and Instalando(). The window is the phases'
// context: they reach it through TContextoAtualizacao alone, and the pages'
// lists only show the items of the run.
class TFormRenovexMain : public QWidget, public TContextoAtualizacao {
    Q_OBJECT
public:
    enum TPagina { PaginaVerificacao = 0, PaginaDownloads = 1, PaginaAtualizacao = 2 };

    explicit TFormRenovexMain(QWidget* parent = nullptr);
    ~TFormRenovexMain() override;

    // Started with "/DEBUG": the log is kept.
    bool DebugMode() const { return FDebugMode; }
    // Every line of the run's log, separated by a carriage return.
    const QString& DebugStr() const { return FDebugStr; }
    // The installation phase is running.
    bool Instalando() const { return FInstalando; }
    // The run the phases work on.
    TExecucaoAtualizacao& Execucao() { return FExecucao; }

    // Makes Page the only visible tab and runs its phase there and then.
    void MostraPagina(TPagina Pagina);
    // The discovery and the catalogue, the two halves of "&Avançar".
    void VerificaSistemas();
    void BuscaCatalogo();

    void Log(const QString& Texto) override;
    void LogSistema(TOrvSistema Sistema, const QString& Texto) override;
    void LogErro(const QString& Texto) override;
    bool Cancelou() const override { return FCancelado; }
    void CancelaAtualizacao() override;
    void MostraStatus() override;
    void OcultaStatus() override;
    void Status(const QString& Texto) override;
    void MostraItem(std::size_t Indice) override;
    void ItemEmAndamento(std::size_t Indice) override;
    void ProgressoPacote(int Percentual) override;
    void ProgressoGeral(qint64 Bytes, qint64 Total) override;
    QProgressBar* BarraExtracao() override;
    void EtapaInstalacao(const QString& Texto) override;
    bool Automatico() const override;
    int Confirma(const QString& Texto, const TMsgDlgButtons& Botoes, int Espera = -1) override;
    void MostraErro(const QString& Texto) override;
    bool PedePastaBase(QString& Pasta) override;
    bool ConfirmaRevisao(qint32 Instalada, qint32 Publicada) override;
    QString LeBase() const override;
    void GravaBase(const QString& Pasta) override;

    // The title bar loses its buttons while the installation runs.
    void IniciaInstalacao();
    void TerminaInstalacao();

    bool LeAuto() const;
    void GravaAuto(bool Valor);
    QString LeBD() const;
    void GravaBD(const QString& Nome);

    // How a company connection shows in the list: "007. Matriz".
    static QString TextoConexao(const TOrvDBConnection& Conexao);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CriaPaginaVerificacao(QWidget* Pagina);
    void CriaPaginaDownloads(QWidget* Pagina);
    void CriaPaginaAtualizacao(QWidget* Pagina);
    void EscreveLog(const QString& Sigla, const QString& Texto);
    void MostraBotaoFechar(bool Mostra);
    void PedeFim();

    void PreencheDownloads();
    int LinhaInstalacaoDoItem(std::size_t Indice) const;
    void BaixaAtualizacoes();
    void InstalaAtualizacoes();
    void MostraFimInstalacao(TFimInstalacao Fim);

    void CarregaDefinicoesConexao();
    void FDManagerAfterLoadConnectionDefFile();
    void VerificaConexoes();
    void PreencheConexoes(const TOrvConnectionsList& Conexoes);
    void ComboConexaoChange();
    void VerificaUsuarios();
    void ListaUsuarios(const std::vector<TUsuarioConectado>& Usuarios);
    // Company number of the chosen connection; 0 when none is chosen.
    int EmpresaSelecionada() const;

    void ButtonAvancar1Click();
    void ButtonVerificarClick();
    void ButtonAvancar2Click();
    void ButtonCancelarClick();
    void ButtonAbortarClick();
    void ButtonDesfazerClick();
    void MostraBotaoDesfazer();
    bool ConexaoLivreParaDesfazer(const QString& Conexao);

    QTabWidget* PageControl;
    // "Verificação Inicial"
    QLabel* Label3;
    TListComboBox* ComboConexao;
    QLineEdit* EditBancoDados;
    TListaRelatorio* ListLogin;
    QPushButton* ButtonVerificar;
    QPushButton* ButtonAvancar1;
    QPushButton* ButtonDesfazer;
    QCheckBox* CheckBoxAutoUpdate;
    QLabel* LabelInfoStatus;
    QLabel* LabelVersao;
    // "Downloads/Versão"
    TListaRelatorio* ListDownloads;
    QLabel* LabelPasta;
    QLabel* LabelBaixando;
    QProgressBar* GaugeDownload;
    QProgressBar* GaugeGeral;
    QPushButton* ButtonCancelar;
    QPushButton* ButtonAvancar2;
    // "Atualização"
    TListaRelatorio* ListInstala;
    QProgressBar* ProgressBarZip;
    QLabel* LabelConcluido;
    QPushButton* ButtonAbortar;

    QTimer* Timer;

    bool FDebugMode = false;
    QString FDebugStr;
    bool FInstalando = false;
    // The end was asked for while the installation ran: it waits for the
    // phase to leave, so that its waits are not cut short.
    bool FFimPedido = false;
    std::atomic<bool> FCancelado{false};

    TExecucaoAtualizacao FExecucao;
    TBancoAtualizacao FBanco;
    // The packages taken apart in the work folder while the run goes on.
    TExtracaoAntecipada FExtracoes;
};
