#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class TListaRelatorio;

// Path of the debug log: the program's path with the extension ".INF". Set at
// start, before the window exists.
extern QString ArquivoLog;

// The update wizard: three pages ("Verificação Inicial", "Downloads/Versão",
// "Atualização") that only move forward. The phases run inside the clicks
// that start them and keep the window alive by processing events; the
// handlers that can run meanwhile (cancel, abort, Escape, the timer) talk to
// them only through Cancelado and Instalando.
class TFormRenovexMain : public QWidget {
    Q_OBJECT
public:
    enum TPagina { PaginaVerificacao = 0, PaginaDownloads = 1, PaginaAtualizacao = 2 };

    explicit TFormRenovexMain(QWidget* parent = nullptr);
    ~TFormRenovexMain() override;

    // Window state shared with the phases.
    bool DebugMode = false;
    bool Instalando = false;
    bool Cancelado = false;
    bool NovaRevisao = false;
    QString PastaTemp;
    QString PastaBase;
    QString DebugStr;
    qint64 Baixado = 0;

    void MostraPagina(TPagina Pagina);
    // Ends the run: marks it cancelled and asks the event loop to stop. The
    // caller's code runs on until control returns to the loop, so every phase
    // returns at once after calling it.
    void CancelaAtualizacao();
    bool Cancelou() const { return Cancelado; }

    void Log(const QString& Texto);
    void LogSistema(const QString& Sigla, const QString& Texto);
    void LogErro(const QString& Texto);

    void MostraStatus();
    void OcultaStatus();
    void Status(const QString& Texto);

    void IniciaInstalacao();
    void TerminaInstalacao();

    bool LeAuto() const;
    void GravaAuto(bool Valor);
    QString LeBD() const;
    void GravaBD(const QString& Nome);
    QString LeBase() const;
    void GravaBase(const QString& Pasta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CriaPaginaVerificacao(QWidget* Pagina);
    void CriaPaginaDownloads(QWidget* Pagina);
    void CriaPaginaAtualizacao(QWidget* Pagina);
    void AcrescentaLog(const QString& Linha);
    void MostraBotaoFechar(bool Mostra);
    void PedeFim();

    void ButtonAvancar1Click();
    void ButtonAvancar2Click();
    void ButtonCancelarClick();
    void ButtonAbortarClick();

    QTabWidget* PageControl;
    // "Verificação Inicial"
    QLabel* Label3;
    QComboBox* ComboConexao;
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
};
