#pragma once

#include "app/ExecucaoAtualizacao.h"
#include "db/ConexaoBanco.h"
#include "sistemas/OrvTypes.h"

#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TListComboBox;
class TInternetObj;
class TListaRelatorio;
class TOrvDBConnection;
struct CaminhosLinha;

// Path of the debug log: the program's path with the extension ".INF". Set at
// start, before the window exists.
extern QString ArquivoLog;

// The folder above a registered system folder: "/x/Sistemas/KTR/" and
// "/x/Sistemas/KTR" both give "/x/Sistemas/". A name without "/" gives an
// empty text.
QString PastaPai(const QString& Pasta);

// The update wizard: three pages ("Verificação Inicial", "Downloads/Versão",
// "Atualização") that only move forward. The phases run inside the clicks
// that start them and keep the window alive by processing events; the
// handlers that can run meanwhile (cancel, abort, Escape, the timer) talk to
// them only through Cancelou() and Instalando.
class TFormRenovexMain : public QWidget {
    Q_OBJECT
public:
    enum TPagina { PaginaVerificacao = 0, PaginaDownloads = 1, PaginaAtualizacao = 2 };

    explicit TFormRenovexMain(QWidget* parent = nullptr);
    ~TFormRenovexMain() override;

    // Window state shared with the phases.
    bool DebugMode = false;
    bool Instalando = false;
    QString DebugStr;
    // The system being examined by the discovery; tags the search's log lines.
    TOrvSistema CurSis = TOrvSistema::KTR;

    // The run the phases work on.
    TExecucaoAtualizacao& Execucao() { return FExecucao; }

    void MostraPagina(TPagina Pagina);
    // Ends the run: marks it cancelled and asks the event loop to stop. The
    // caller's code runs on until control returns to the loop, so every phase
    // returns at once after calling it.
    void CancelaAtualizacao();
    // Whether the run was cancelled; never cleared once set. Also asked by
    // the transfer's worker thread.
    bool Cancelou() const { return Cancelado; }

    void Log(const QString& Texto);
    void LogSistema(TOrvSistema Sistema, const QString& Texto);
    void LogErro(const QString& Texto);

    void MostraStatus();
    void OcultaStatus();
    void Status(const QString& Texto);

    void IniciaInstalacao();
    void TerminaInstalacao();

    // The installation phase (page "Atualização"): each row of ListInstala
    // in turn is checked, taken out of its package, put in place, its reports
    // extracted and its program run once to convert the database.
    void InstalaAtualizacoes();
    // Shows the item's status in its rows at once; an item obtained by the
    // download phase gets its row on the installation page.
    void MostraItem(std::size_t Indice);
    // "/ATAUTO=" and the chosen connection in quotes, then " /ATCONFIRMA"
    // unless the run is automatic.
    QString ArgumentosConversao() const;

    bool LeAuto() const;
    void GravaAuto(bool Valor);
    QString LeBD() const;
    void GravaBD(const QString& Nome);
    QString LeBase() const;
    void GravaBase(const QString& Pasta);

    // Discovery of the installed systems (first half of "&Avançar"): settles
    // PastaBase and fills ListaSistemas. Leaves the status line shown; when
    // the user gives no base folder it ends the run (Cancelado is then set).
    void VerificaSistemas();
    // The base folder guessed from the systems' registry keys, or empty.
    QString SugerePastaBase() const;
    // Full path of FileName in Folder or, with Recursive, below it; empty when
    // it is nowhere. Subfolders are searched in name order; symbolic links to
    // folders are looked into but never descended into, so a link back up the
    // tree cannot make the search endless.
    QString ProcuraExecutavel(const QString& Folder, const QString& FileName, bool Recursive);
    // Version of an installed executable: "Aplicativo" of section "Versão" of
    // the ".ver" file beside it, else the file version of the executable
    // (raises when it has none).
    static QString VersaoSistema(const QString& Executable);
    // The system's row of the company database's version table; 0 and empty
    // while the database is not open or has no row for the system.
    void LeVersaoBanco(const QString& Sigla, qint32& Versao, QString& Sisver);

    // The version catalogue (after the discovery, inside "&Avançar"): copies
    // the published versions into ListaSistemas, asks about a new database
    // revision and fills the download list. Hides the status line however it
    // ends; a malformed catalogue raises with the reason.
    void BuscaCatalogo();
    // The download phase of page "Downloads/Versão": every package of the
    // download list into PastaTemp, with retries, then "&Instalar".
    void BaixaAtualizacoes();
    // One transfer of the item's package into Destino; true when it was
    // obtained whole (and matches the published digest, when there is one).
    bool BaixaPacote(const TItemAtualizacao& Item, const QString& Destino);
    // Shows the transfer in progress on the two gauges.
    void ProgressoDownload();

    // Builds the list of company connections and selects the one last
    // checked ("BD"), or else the first.
    void VerificaConexoes();
    // Opens the chosen company database and lists who is logged in. "&Avançar"
    // is enabled only when nobody is; while somebody is, the check repeats
    // every second.
    void VerificaUsuarios();
    // Writes status R into the version table: for the system of the acronym,
    // or without one for every item of the run (none writes nothing and
    // leaves the database closed).
    void GravaStatus(int R);
    void GravaStatus(int R, const QString& Sigla);
    // How a company connection shows in the list: "007. Matriz".
    static QString TextoConexao(const TOrvDBConnection& Conexao);
    // Company number of the chosen connection; 0 when none is chosen.
    int EmpresaSelecionada() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CriaPaginaVerificacao(QWidget* Pagina);
    void CriaPaginaDownloads(QWidget* Pagina);
    void CriaPaginaAtualizacao(QWidget* Pagina);
    void EscreveLog(const QString& Sigla, const QString& Texto);
    bool PedePastaBaseAoUsuario();
    bool VerificaSistema(TOrvSistema Sistema);
    void ProcuraSistema(TOrvSistema Sistema, bool ChaveExiste);
    void IncluiSistema(TOrvSistema Sistema, const QString& Local);
    void MostraBotaoFechar(bool Mostra);
    void PedeFim();

    // A step of the installation failed: the message, status 0 for every
    // listed system, and the end of the run.
    void EncerraInstalacao(const QString& Mensagem);
    // False when the run was ended; true when the row was done or skipped.
    bool InstalaItem(std::size_t Indice);
    bool AguardaExecutavelLivre(TOrvSistema Sistema, const QString& Exe);
    bool InstalaPacote(std::size_t Indice, const CaminhosLinha& Caminhos);
    bool ExecutaConversao(std::size_t Indice, const QString& Exe);
    void MudaStatus(std::size_t Indice, TStatusItem Status);

    void CarregaDefinicoesConexao();
    void FDManagerAfterLoadConnectionDefFile();
    void ComboConexaoChange();
    void ListaUsuarios();
    void ExecutaStatus(int R, int Sistema);

    bool LeCatalogo(const QString& Arquivo);
    bool RevisaoAceita();
    void PreencheDownloads();
    int LinhaInstalacaoDoItem(std::size_t Indice) const;
    bool BaixaItem(std::size_t Indice);
    bool RepeteDownload(TOrvSistema Sistema, const QString& Arquivo, int& Tentativas);
    bool ConfereDigesto(const TItemAtualizacao& Item, const QString& Destino);
    void TerminaDownloads();

    void ButtonAvancar1Click();
    void ButtonVerificarClick();
    void ButtonAvancar2Click();
    void ButtonCancelarClick();
    void ButtonAbortarClick();

    QTabWidget* PageControl;
    // "Verificação Inicial"
    QLabel* Label3;
    TListComboBox* ComboConexao;
    QLineEdit* EditBancoDados;
    TListaRelatorio* ListLogin;
    QPushButton* ButtonVerificar;
    QPushButton* ButtonAvancar1;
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
    // The end was asked for while the installation ran: it waits for the
    // phase to leave, so that its waits are not cut short.
    bool FFimPedido = false;

    TExecucaoAtualizacao FExecucao;

    std::atomic<bool> Cancelado{false};
    // The transfer in progress; exists only while one runs.
    std::unique_ptr<TInternetObj> P;
    // Sum of the packages' sizes: the end of the overall gauge.
    qint64 TotalDownloads = 0;

    // The company database of the run: every access of the wizard goes
    // through this connection and this statement.
    TConexaoBanco FDConnection;
    TConsultaBanco SQLQuery{FDConnection};
};
