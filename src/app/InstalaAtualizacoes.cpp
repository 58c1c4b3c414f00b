// The installation phase of the wizard (page "Atualização"): each package of
// the download list is taken apart, its program put in place, its reports
// extracted, and the installed program run once to convert the database.
#include "app/ListaRelatorio.h"
#include "app/UnitAtualizaMain.h"
#include "archive/OrvZip.h"
#include "platform/OrvExcecoes.h"
#include "platform/SubstituiArquivo.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "util/OrvUtils.h"
#include "zip/PacoteAtualizacao.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <optional>

namespace {

constexpr int ColunaStatus = 4;
constexpr int ColunaArquivo = 5;
constexpr int ColunaSigla = 6;
constexpr int EsperaArquivoEmUso = 5000;
constexpr quint32 IntervaloArquivoEmUso = 500;

// What the window takes while an installed program converts the database:
// no input at all (the window still repaints and answers the desktop, so
// nobody is tempted to end it before the status is written back).
class BloqueiaEntrada : public QObject {
public:
    BloqueiaEntrada() { QCoreApplication::instance()->installEventFilter(this); }
    ~BloqueiaEntrada() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }
};

// Quotes a value as Windows programs split their command line, so that the
// installed program gets it back exactly as one argument whatever it holds:
// a quote in a connection name cannot end the argument and start another.
QString AspasWindows(const QString& valor) {
    QString resultado = QStringLiteral("\"");
    qsizetype barras = 0;
    for (const QChar c : valor) {
        if (c == QLatin1Char('\\')) {
            ++barras;
            continue;
        }
        if (c == QLatin1Char('"')) {
            resultado += QString(barras * 2 + 1, QLatin1Char('\\'));
        } else {
            resultado += QString(barras, QLatin1Char('\\'));
        }
        barras = 0;
        resultado += c;
    }
    resultado += QString(barras * 2, QLatin1Char('\\'));
    return resultado + QLatin1Char('"');
}

QString Junta(const QString& pasta, const QString& nome) {
    return pasta.endsWith(QLatin1Char('/')) ? pasta + nome : pasta + QLatin1Char('/') + nome;
}

} // namespace

// The files of one row of the installation list.
struct CaminhosLinha {
    QString pacote;   // the package the download phase fetched
    QString pasta;    // the system's installation folder
    QString exe;      // the installed program
    QString trabalho; // where the package is taken apart
    QString dados;    // the archive out of the package
    QString novo;     // the new program
    QString relatoriosZip;
    QString relatorios; // the system's report folder
};

namespace {

CaminhosLinha Caminhos(const QString& pastaTemp, const QString& pastaBase, const QString& arquivo,
                       const QString& sigla) {
    const TOrvSistema sistema = SistemaDaSigla(sigla);
    CaminhosLinha c;
    c.pacote = Junta(pastaTemp, arquivo);
    c.pasta = Junta(pastaBase, sigla);
    c.exe = Junta(c.pasta, ExecutavelSistema(sistema));
    c.trabalho = Junta(pastaTemp, sigla);
    c.dados = Junta(c.trabalho, sigla + QStringLiteral("-DADOS.ZIP"));
    c.novo = Junta(c.trabalho, ExecutavelSistema(sistema));
    c.relatoriosZip = Junta(c.trabalho, sigla + QStringLiteral(".ZIP"));
    c.relatorios = Junta(c.pasta, QStringLiteral("Relatórios"));
    return c;
}

// The emitter and Yndora carry no report files.
bool TemRelatorios(TOrvSistema Sistema) {
    return Sistema != TOrvSistema::Zmtq && Sistema != TOrvSistema::Yndora;
}

} // namespace

QString TFormRenovexMain::ArgumentosConversao() const {
    QString argumentos = QStringLiteral("/ATAUTO=") + AspasWindows(ComboConexao->ValueText());
    if (!CheckBoxAutoUpdate->isChecked()) {
        argumentos += QStringLiteral(" /ATCONFIRMA");
    }
    return argumentos;
}

void TFormRenovexMain::StatusInstalacao(int Row, const QString& Text) {
    ListInstala->setUpdatesEnabled(false);
    ListInstala->topLevelItem(Row)->setText(ColunaStatus, Text);
    ListInstala->setUpdatesEnabled(true);
    QCoreApplication::processEvents();
}

void TFormRenovexMain::EncerraInstalacao(const QString& Mensagem) {
    LogErro(Mensagem);
    CancelaAtualizacao();
}

void TFormRenovexMain::InstalaAtualizacoes() {
    if (Cancelado) {
        return;
    }
    FDConnection.Close();
    IniciaInstalacao();
    bool encerrada = false;
    try {
        for (int linha = 0; linha < ListInstala->topLevelItemCount() && !Cancelado && !encerrada; ++linha) {
            encerrada = !InstalaLinha(linha);
        }
    } catch (...) {
        TerminaInstalacao();
        throw;
    }
    TerminaInstalacao();
    if (encerrada) {
        return;
    }
    const QString quantidade = QString::number(ListInstala->topLevelItemCount());
    ProgressBarZip->hide();
    LabelConcluido->setText(QStringLiteral("Instalada(s) ") + quantidade +
                            QStringLiteral(" sistema(s) com sucesso!"));
    LabelConcluido->show();
    Log(QStringLiteral("Instalada(s) ") + quantidade + QStringLiteral(" atualização(ões) com sucesso!"));
    if (CheckBoxAutoUpdate->isChecked()) {
        ShowInfo(QStringLiteral("Todas as atualizações foram instaladas com sucesso!"));
        PedeFim();
    } else {
        ButtonAbortar->setText(QStringLiteral("&Fechar!"));
        QCoreApplication::processEvents();
    }
}

bool TFormRenovexMain::AguardaExecutavelLivre(TOrvSistema Sistema, const QString& Exe) {
    while (ArquivoEmUso(Exe)) {
        LogSistema(Sistema, QStringLiteral("Arquivo ") + Exe +
                                QStringLiteral(" está em uso por outra pessoa ou processo!"));
        if (MsgConfirma(
                QStringLiteral("Aviso: O arquivo executável ") + Exe +
                    QStringLiteral(" está em uso e não pode ser atualizado! Deseja tentar novamente?"),
                {mbYes, mbNo}, EsperaArquivoEmUso) == mrNo) {
            EncerraInstalacao(QStringLiteral("Arquivo instalado (") + Exe +
                              QStringLiteral(") está em uso por outro processo ou usuário. Não é possível "
                                             "atualizar a versão!"));
            return false;
        }
        Espera(IntervaloArquivoEmUso);
    }
    return true;
}

bool TFormRenovexMain::InstalaLinha(int Linha) {
    QTreeWidgetItem* item = ListInstala->topLevelItem(Linha);
    const QString sigla = item->text(ColunaSigla);
    const TOrvSistema sistema = SistemaDaSigla(sigla);
    const CaminhosLinha c = Caminhos(PastaTemp, PastaBase, item->text(ColunaArquivo), sigla);
    ListInstala->setCurrentItem(item);
    ListInstala->setFocus();
    QCoreApplication::processEvents();

    StatusInstalacao(Linha, QStringLiteral("Verificando"));
    LogSistema(sistema, QStringLiteral("Veficando se existe ") + c.pacote);
    if (!QFileInfo::exists(c.pacote)) {
        EncerraInstalacao(QStringLiteral("Arquivo de instalação não encontrado: ") + c.pacote);
        return false;
    }
    LogSistema(sistema, QStringLiteral("Veficando pasta de instalação ") + c.pasta);
    if (!QFileInfo(c.pasta).isDir()) {
        EncerraInstalacao(QStringLiteral("Diretório de instalação não encontrado: ") + c.pasta);
        return false;
    }
    if (!CheckBoxAutoUpdate->isChecked() && !QFileInfo::exists(c.exe)) {
        LogSistema(sistema,
                   QStringLiteral("Arquivo anterior não encontrado. Fazendo instalação nova de ") + c.exe);
        if (MsgConfirma(QStringLiteral("Aviso: O arquivo instalado (para atualização) ") + c.exe +
                            QStringLiteral(" não foi encontrado! Deseja INSTALAR mesmo assim?"),
                        {mbYes, mbNo}) != mrYes) {
            return true;
        }
    }
    if (QFileInfo::exists(c.exe) && !AguardaExecutavelLivre(sistema, c.exe)) {
        return false;
    }
    return InstalaPacote(Linha, sistema, sigla, c);
}

bool TFormRenovexMain::InstalaPacote(int Linha, TOrvSistema Sistema, const QString& Sigla,
                                     const CaminhosLinha& c) {
    StatusInstalacao(Linha, QStringLiteral("Descompactando"));
    LogSistema(Sistema, QStringLiteral("Criando pasta temporária ") + c.trabalho);
    QDir().mkdir(c.trabalho);
    // Only the package's resource is read; its own code never runs.
    compactacao::ExtraiZipData(c.pacote, c.dados);
    if (const TResultadoDescompacta pacote = Descompacta({.Arquivo = c.dados,
                                                          .Diretorio = c.trabalho,
                                                          .Senha = compactacao::SenhaPacote(),
                                                          .ProgressBar = ProgressBarZip});
        !pacote) {
        LogSistema(Sistema, pacote.Erro);
        EncerraInstalacao(QStringLiteral("Erro ao descompactar arquivo de instação: ") + c.pacote);
        return false;
    }

    StatusInstalacao(Linha, QStringLiteral("Instalando"));
    LogSistema(Sistema, QStringLiteral("Iniciando atualizado de ") + c.exe);
    std::optional<plataforma::SubstituicaoArquivo> substituicao;
    try {
        substituicao.emplace(plataforma::SubstituicaoArquivo::Substitui(c.novo, c.exe));
    } catch (const EInOutError& erro) {
        LogSistema(Sistema, erro.Mensagem());
        EncerraInstalacao(QStringLiteral("Erro ao substituir o programa instalado: ") + c.exe);
        return false;
    }
    if (TemRelatorios(Sistema) && QFileInfo::exists(c.relatoriosZip)) {
        StatusInstalacao(Linha, QStringLiteral("Relatórios"));
        LogSistema(Sistema, QStringLiteral("Extraindo relatórios para ") + c.relatorios);
        QDir().mkpath(c.relatorios);
        if (const TResultadoDescompacta relatorios = Descompacta(
                {.Arquivo = c.relatoriosZip, .Diretorio = c.relatorios, .ProgressBar = ProgressBarZip});
            !relatorios) {
            LogSistema(Sistema, relatorios.Erro);
            // The conversion has not run: the previous program still fits the database.
            substituicao->Desfaz();
            EncerraInstalacao(QStringLiteral("Erro ao descompactar relatórios do sistema: ") + c.exe);
            return false;
        }
    }
    StatusInstalacao(Linha, QStringLiteral("Executando"));
    LogSistema(Sistema, QStringLiteral("Executando para atualização ") + c.exe);
    try {
        GravaStatus(0, Sigla);
    } catch (...) {
        substituicao->Desfaz();
        throw;
    }
    // From here on the database may be converted: the new program stays.
    substituicao.reset();
    return ExecutaConversao(Linha, Sistema, c.exe);
}

bool TFormRenovexMain::ExecutaConversao(int Linha, TOrvSistema Sistema, const QString& Exe) {
    // The program opens the company database itself; the embedded engine
    // lets one process at a time have the file, so ours lets go first.
    FDConnection.Close();
    quint32 codigoSaida = 0;
    bool iniciou = false;
    {
        const BloqueiaEntrada bloqueio;
        iniciou = ExecutaEspera(Exe, ArgumentosConversao(), 1, INFINITE, codigoSaida);
    }
    if (!iniciou) {
        EncerraInstalacao(QStringLiteral("Erro ao executar aplicativo instalado: ") + Exe);
        return false;
    }
    StatusInstalacao(Linha, QStringLiteral("Concluido"));
    LogSistema(Sistema, QStringLiteral("Atualização concluída com SUCESSO!"));
    return true;
}
