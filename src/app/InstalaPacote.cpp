#include "app/InstalaPacote.h"

#include "app/ExtracaoAntecipada.h"
#include "app/VerificaPacoteBaixado.h"
#include "archive/OrvZip.h"
#include "platform/OrvExcecoes.h"
#include "util/ConfiguracaoRenovex.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The emitter and Yndora carry no report files.
bool TemRelatorios(TOrvSistema Sistema) {
    return Sistema != TOrvSistema::Zmtq && Sistema != TOrvSistema::Yndora;
}

// How one extraction ended.
struct TExtracao {
    bool Extraido = false;
    QString Motivo;
};

TExtracao Extracao(const TResultadoDescompacta& Resultado) {
    return {bool(Resultado), Resultado.Erro};
}

// The reports archive, which has no password, goes straight into the report folder.
TExtracao ExtraiRelatorios(const QString& Arquivo, const QString& Destino, QProgressBar* Barra) {
    return Extracao(Descompacta({.Arquivo = Arquivo, .Diretorio = Destino, .ProgressBar = Barra}));
}

TResultadoPacote Falha(TStatusItem Etapa, const QString& Motivo) {
    TResultadoPacote resultado;
    resultado.Etapa = Etapa;
    resultado.Motivo = Motivo;
    return resultado;
}

// The reports go in after the program: when they fail, the previous program
// is put back, as the conversion has not run and it still fits the database.
TResultadoPacote InstalaRelatorios(TOrvSistema Sistema, const TCaminhosPacote& c,
                                   const TAcompanhamentoPacote& Acompanhamento,
                                   plataforma::SubstituicaoArquivo Substituicao) {
    TResultadoPacote resultado;
    resultado.Etapa = TStatusItem::Instalando;
    if (TemRelatorios(Sistema) && QFileInfo::exists(c.RelatoriosZip)) {
        resultado.Etapa = TStatusItem::Relatorios;
        Acompanhamento.Etapa(TStatusItem::Relatorios);
        Acompanhamento.Log(QStringLiteral("Extraindo relatórios para ") + c.Relatorios);
        QDir().mkpath(c.Relatorios);
        const TExtracao relatorios =
            ExtraiRelatorios(c.RelatoriosZip, c.Relatorios, Acompanhamento.Progresso);
        if (!relatorios.Extraido) {
            resultado.Motivo = relatorios.Motivo;
            try {
                Substituicao.Desfaz();
            } catch (const EInOutError& erro) {
                // The new program stays without its conversion: that must be known.
                resultado.Motivo = erro.Mensagem();
            }
            return resultado;
        }
    }
    resultado.Instalado = true;
    resultado.Substituicao.emplace(std::move(Substituicao));
    return resultado;
}

} // namespace

TCaminhosPacote CaminhosPacote(const TItemAtualizacao& Item, const QString& PastaTemp) {
    const QString sigla = Sigla(Item.Sistema);
    const QString executavel = ExecutavelSistema(Item.Sistema);
    TCaminhosPacote c;
    c.Pacote = Junta(PastaTemp, Item.Pacote);
    c.Pasta = Item.Pasta;
    c.Exe = Junta(c.Pasta, executavel);
    c.Trabalho = Junta(PastaTemp, sigla);
    c.Dados = Junta(c.Trabalho, sigla + QStringLiteral("-DADOS.ZIP"));
    c.Novo = Junta(c.Trabalho, executavel);
    c.RelatoriosZip = Junta(c.Trabalho, sigla + QStringLiteral(".ZIP"));
    c.Relatorios = Junta(c.Pasta, QStringLiteral("Relatórios"));
    c.Reconstruido = Item.Reconstruido;
    if (c.Reconstruido) {
        c.Pacote = c.Novo;
    }
    return c;
}

TResultadoPacote InstalaPacote(const TItemAtualizacao& Item, const TCaminhosPacote& Caminhos,
                               const TAcompanhamentoPacote& Acompanhamento, const ChavesPublicas& Chaves,
                               TExtracaoAntecipada& Extracoes) {
    const TCaminhosPacote& c = Caminhos;
    Acompanhamento.Etapa(TStatusItem::Descompactando);
    Acompanhamento.Log(QStringLiteral("Criando pasta temporária ") + c.Trabalho);
    QDir().mkdir(c.Trabalho);
    if (Chaves.Fixadas()) {
        // A rebuilt program has no package: its files are held to the
        // digests the statement signs instead.
        const QString motivo = c.Reconstruido ? VerificaProgramaRefeito(Item, c.Novo, c.RelatoriosZip, Chaves)
                                              : VerificaPacoteBaixado(Item, c.Pacote, Chaves);
        if (!motivo.isEmpty()) {
            // What was taken out of the package when it arrived is not the
            // package now on disk: none of it is installed, none of it stays.
            Extracoes.Descarta(c);
            TResultadoPacote recusa = Falha(TStatusItem::Descompactando, motivo);
            recusa.Recusado = true;
            return recusa;
        }
    }
    if (!c.Reconstruido) {
        // Usually taken apart already, while the next packages arrived.
        const TExtracao pacote =
            Extracao(Extracoes.Aguarda(c, ConfiguracaoRenovex::SenhaPacote(), Acompanhamento.Progresso));
        if (!pacote.Extraido) {
            return Falha(TStatusItem::Descompactando, pacote.Motivo);
        }
    }

    // A report folder made a link would send the reports elsewhere: refused
    // before the program is touched, so that nothing at all is written.
    if (TemRelatorios(Item.Sistema) && QFileInfo::exists(c.RelatoriosZip) &&
        QFileInfo(c.Relatorios).isSymLink()) {
        Acompanhamento.Etapa(TStatusItem::Relatorios);
        return Falha(
            TStatusItem::Relatorios,
            QStringLiteral("A pasta de relatórios \"%1\" é um link; nada é gravado através de um link.")
                .arg(c.Relatorios));
    }

    Acompanhamento.Etapa(TStatusItem::Instalando);
    Acompanhamento.Log(QStringLiteral("Iniciando atualizado de ") + c.Exe);
    std::optional<plataforma::SubstituicaoArquivo> substituicao;
    try {
        substituicao.emplace(plataforma::SubstituicaoArquivo::Substitui(c.Novo, c.Exe));
    } catch (const EInOutError& erro) {
        return Falha(TStatusItem::Instalando, erro.Mensagem());
    }
    return InstalaRelatorios(Item.Sistema, c, Acompanhamento, std::move(*substituicao));
}
