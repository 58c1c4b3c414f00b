// The installation phase of the wizard (page "Atualização"): each package of
// the run is taken apart, its program put in place, its reports extracted,
// and the installed program run once to convert the database.
#include "app/InstalaAtualizacoes.h"

#include "app/CopiaSegurancaBanco.h"
#include "app/ExecucoesGuardadas.h"
#include "app/InstalaPacote.h"
#include "app/VerificaPacoteBaixado.h"
#include "platform/OrvExcecoes.h"
#include "platform/Processo.h"
#include "util/ConfiguracaoAssinatura.h"
#include "util/OrvUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

namespace {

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

// One run of the phase over the items of the run.
class TInstalacao {
public:
    TInstalacao(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao, TBancoAtualizacao& Banco,
                const QString& Conexao, TExtracaoAntecipada& Extracoes)
        : FContexto(Contexto), FExecucao(Execucao), FBanco(Banco), FConexao(Conexao), FExtracoes(Extracoes),
          FChaves(ChavesPublicasFixadas()) {}

    TFimInstalacao Executa();

private:
    bool InstalaItem(std::size_t Indice);
    bool GuardaAnterior(TOrvSistema Sistema, const TCaminhosPacote& Caminhos);
    bool AguardaExecutavelLivre(TOrvSistema Sistema, const QString& Exe);
    bool InstalaArquivos(std::size_t Indice, const TCaminhosPacote& Caminhos);
    void Recusa(std::size_t Indice, const QString& Motivo);
    void RegistraDataAssinada(const TItemAtualizacao& Item);
    bool ExecutaConversao(std::size_t Indice, const QString& Exe);
    void MudaStatus(std::size_t Indice, TStatusItem Status);
    // A step failed: the message, status 0 for every item, the end of the run.
    void Encerra(const QString& Mensagem);

    TContextoAtualizacao& FContexto;
    TExecucaoAtualizacao& FExecucao;
    TBancoAtualizacao& FBanco;
    const QString FConexao;
    TExtracaoAntecipada& FExtracoes;
    // The maker's keys pinned on this machine: with one, every package is
    // verified again right before it is read.
    const ChavesPublicas FChaves;
    // What the run replaces is kept here, so that it can be undone.
    std::optional<TExecucaoGuardada> FGuardada;
};

TFimInstalacao TInstalacao::Executa() {
    if (!CopiaSegurancaBanco(FContexto, FConexao, FGuardada)) {
        return TFimInstalacao::Encerrada;
    }
    for (std::size_t i = 0; i < FExecucao.Itens.size() && !FContexto.Cancelou(); ++i) {
        // A package the download phase did not obtain, or refused, is not installed.
        if (FExecucao.Itens[i].Status == TStatusItem::Pendente && !InstalaItem(i)) {
            return TFimInstalacao::Encerrada;
        }
    }
    const bool passados = std::any_of(FExecucao.Itens.begin(), FExecucao.Itens.end(),
                                      [](const auto& item) { return item.Status == TStatusItem::Pendente; });
    return passados ? TFimInstalacao::Interrompida : TFimInstalacao::Concluida;
}

void TInstalacao::MudaStatus(std::size_t Indice, TStatusItem Status) {
    FExecucao.Itens[Indice].Status = Status;
    FContexto.MostraItem(Indice);
}

void TInstalacao::Encerra(const QString& Mensagem) {
    FContexto.LogErro(Mensagem);
    FContexto.CancelaAtualizacao();
}

// False when the run was ended; true when the item was done or skipped.
bool TInstalacao::InstalaItem(std::size_t Indice) {
    const TItemAtualizacao& item = FExecucao.Itens[Indice];
    const TOrvSistema sistema = item.Sistema;
    const TCaminhosPacote c = CaminhosPacote(item, FExecucao.PastaTemp);
    FContexto.ItemEmAndamento(Indice);

    MudaStatus(Indice, TStatusItem::Verificando);
    FContexto.LogSistema(sistema, QStringLiteral("Veficando se existe ") + c.Pacote);
    if (!QFileInfo::exists(c.Pacote)) {
        Encerra(QStringLiteral("Arquivo de instalação não encontrado: ") + c.Pacote);
        return false;
    }
    FContexto.LogSistema(sistema, QStringLiteral("Veficando pasta de instalação ") + c.Pasta);
    if (!QFileInfo(c.Pasta).isDir()) {
        Encerra(QStringLiteral("Diretório de instalação não encontrado: ") + c.Pasta);
        return false;
    }
    if (!FContexto.Automatico() && !QFileInfo::exists(c.Exe)) {
        FContexto.LogSistema(
            sistema, QStringLiteral("Arquivo anterior não encontrado. Fazendo instalação nova de ") + c.Exe);
        if (FContexto.Confirma(QStringLiteral("Aviso: O arquivo instalado (para atualização) ") + c.Exe +
                                   QStringLiteral(" não foi encontrado! Deseja INSTALAR mesmo assim?"),
                               {mbYes, mbNo}) != mrYes) {
            return true;
        }
    }
    if (QFileInfo::exists(c.Exe) && !AguardaExecutavelLivre(sistema, c.Exe)) {
        return false;
    }
    return GuardaAnterior(sistema, c) && InstalaArquivos(Indice, c);
}

// The program and the reports about to be replaced go to the run's kept
// folder first; a run that cannot keep them stops before replacing them.
bool TInstalacao::GuardaAnterior(TOrvSistema Sistema, const TCaminhosPacote& c) {
    if (!FGuardada) {
        return true;
    }
    try {
        GuardaPrograma(*FGuardada, Sistema, c.Exe, c.Relatorios);
    } catch (const EOrvErro& erro) {
        FContexto.LogSistema(Sistema, erro.Mensagem());
        Encerra(QStringLiteral("Erro ao guardar o programa instalado: ") + c.Exe);
        return false;
    }
    return true;
}

bool TInstalacao::AguardaExecutavelLivre(TOrvSistema Sistema, const QString& Exe) {
    while (ArquivoEmUso(Exe)) {
        FContexto.LogSistema(Sistema, QStringLiteral("Arquivo ") + Exe +
                                          QStringLiteral(" está em uso por outra pessoa ou processo!"));
        if (FContexto.Confirma(
                QStringLiteral("Aviso: O arquivo executável ") + Exe +
                    QStringLiteral(" está em uso e não pode ser atualizado! Deseja tentar novamente?"),
                {mbYes, mbNo}, EsperaArquivoEmUso) == mrNo) {
            Encerra(QStringLiteral("Arquivo instalado (") + Exe +
                    QStringLiteral(") está em uso por outro processo ou usuário. Não é possível atualizar a "
                                   "versão!"));
            return false;
        }
        Espera(IntervaloArquivoEmUso);
    }
    return true;
}

bool TInstalacao::InstalaArquivos(std::size_t Indice, const TCaminhosPacote& c) {
    const TOrvSistema sistema = FExecucao.Itens[Indice].Sistema;
    TAcompanhamentoPacote acompanhamento;
    acompanhamento.Etapa = [&](TStatusItem Etapa) { MudaStatus(Indice, Etapa); };
    acompanhamento.Log = [&](const QString& Texto) { FContexto.LogSistema(sistema, Texto); };
    acompanhamento.Progresso = FContexto.BarraExtracao();
    TResultadoPacote resultado =
        InstalaPacote(FExecucao.Itens[Indice], c, acompanhamento, FChaves, FExtracoes);
    if (resultado.Recusado) {
        Recusa(Indice, resultado.Motivo);
        return true;
    }
    if (!resultado.Instalado) {
        if (!resultado.Motivo.isEmpty()) {
            FContexto.LogSistema(sistema, resultado.Motivo);
        }
        switch (resultado.Etapa) {
        case TStatusItem::Instalando:
            Encerra(QStringLiteral("Erro ao substituir o programa instalado: ") + c.Exe);
            break;
        case TStatusItem::Relatorios:
            Encerra(QStringLiteral("Erro ao descompactar relatórios do sistema: ") + c.Exe);
            break;
        default:
            Encerra(QStringLiteral("Erro ao descompactar arquivo de instação: ") + c.Pacote);
            break;
        }
        return false;
    }
    MudaStatus(Indice, TStatusItem::Executando);
    FContexto.LogSistema(sistema, QStringLiteral("Executando para atualização ") + c.Exe);
    try {
        FBanco.GravaStatus(0, Sigla(sistema));
    } catch (...) {
        resultado.Substituicao->Desfaz();
        throw;
    }
    // From here on the database may be converted: the new program stays.
    resultado.Substituicao.reset();
    RegistraDataAssinada(FExecucao.Itens[Indice]);
    return ExecutaConversao(Indice, c.Exe);
}

// Only this system is left out; the others go on.
void TInstalacao::Recusa(std::size_t Indice, const QString& Motivo) {
    const TOrvSistema sistema = FExecucao.Itens[Indice].Sistema;
    MudaStatus(Indice, TStatusItem::Recusado);
    const QString texto = TextoRecusa(sistema, Motivo);
    FContexto.LogSistema(sistema, texto);
    FContexto.MostraErro(texto);
}

// The date of a verified package whose program stays in place: an older
// signed package is refused from now on. Nothing is kept of a package that
// was not verified, whose date anyone could have written.
void TInstalacao::RegistraDataAssinada(const TItemAtualizacao& Item) {
    if (!FChaves.Fixadas()) {
        return;
    }
    try {
        GravaDataAssinadaInstalada(Sigla(Item.Sistema), Item.DataPublicacao);
    } catch (const ERegistryException& erro) {
        // The program is installed all the same; the next run could then
        // accept an older signed package, and that must be known.
        FContexto.LogSistema(Item.Sistema,
                             QStringLiteral("Aviso: a data do pacote instalado não foi registrada: ") +
                                 erro.Mensagem());
    }
}

bool TInstalacao::ExecutaConversao(std::size_t Indice, const QString& Exe) {
    // The program opens the company database itself; the embedded engine
    // lets one process at a time have the file, so ours lets go first.
    FBanco.Fecha();
    quint32 codigoSaida = 0;
    int sinal = 0;
    bool iniciou = false;
    {
        const BloqueiaEntrada bloqueio;
        iniciou = ExecutaEspera(Exe, ArgumentosConversao(FConexao, FContexto.Automatico()), 1, INFINITE,
                                codigoSaida, sinal);
    }
    if (!iniciou) {
        Encerra(QStringLiteral("Erro ao executar aplicativo instalado: ") + Exe);
        return false;
    }
    // Killed, the program did not end its conversion: the row fails.
    if (sinal != 0) {
        Encerra(QStringLiteral("Aplicativo instalado encerrado pelo sinal %1 (%2): %3")
                    .arg(plataforma::NomeDoSinal(sinal))
                    .arg(sinal)
                    .arg(Exe));
        return false;
    }
    const TOrvSistema sistema = FExecucao.Itens[Indice].Sistema;
    // The maker's programs give their exit code no meaning: it is only told.
    if (codigoSaida != 0) {
        FContexto.LogSistema(sistema,
                             QStringLiteral("Aplicativo instalado terminou com o código de saída %1: %2")
                                 .arg(codigoSaida)
                                 .arg(Exe));
    }
    MudaStatus(Indice, TStatusItem::Concluido);
    FContexto.LogSistema(sistema, QStringLiteral("Atualização concluída com SUCESSO!"));
    return true;
}

} // namespace

QString ArgumentosConversao(const QString& Conexao, bool Automatico) {
    QString argumentos = QStringLiteral("/ATAUTO=") + AspasWindows(Conexao);
    if (!Automatico) {
        argumentos += QStringLiteral(" /ATCONFIRMA");
    }
    return argumentos;
}

TFimInstalacao InstalaAtualizacoes(TContextoAtualizacao& Contexto, TExecucaoAtualizacao& Execucao,
                                   TBancoAtualizacao& Banco, const QString& Conexao,
                                   TExtracaoAntecipada& Extracoes) {
    const auto para = qScopeGuard([&Extracoes] { Extracoes.Para(); });
    return TInstalacao(Contexto, Execucao, Banco, Conexao, Extracoes).Executa();
}
