/*
 * Turns the discovery's records into the run's per-system items, with the path-joining and
 * status-text helpers they need.
 */
#include "app/ExecucaoAtualizacao.h"

#include <algorithm>

QString TextoStatus(TStatusItem Status) {
    switch (Status) {
    case TStatusItem::Listado:
        return QString();
    case TStatusItem::Recusado:
        return QStringLiteral("Recusado");
    case TStatusItem::Pendente:
        return QStringLiteral("Pendente");
    case TStatusItem::Verificando:
        return QStringLiteral("Verificando");
    case TStatusItem::Descompactando:
        return QStringLiteral("Descompactando");
    case TStatusItem::Instalando:
        return QStringLiteral("Instalando");
    case TStatusItem::Relatorios:
        return QStringLiteral("Relatórios");
    case TStatusItem::Executando:
        return QStringLiteral("Executando");
    case TStatusItem::Concluido:
        return QStringLiteral("Concluido");
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return QString();
}

QString Junta(const QString& Pasta, const QString& Nome) {
    // Only a trailing slash is checked. For example, Junta("/opt/orv/", "KTR") and
    // Junta("/opt/orv", "KTR") both give "/opt/orv/KTR".
    return Pasta.endsWith(QLatin1Char('/')) ? Pasta + Nome : Pasta + QLatin1Char('/') + Nome;
}

// Catalogue fields are copied as they are. Delta, Reconstruido and Status keep their defaults, so
// a new item starts Listado with no delta chosen.
TItemAtualizacao ItemAtualizacao(const TOrvAppReg& Registro, const QString& PastaBase) {
    TItemAtualizacao item;
    item.Sistema = Registro.Sistema;
    item.Pacote = PacoteSistema(Registro.Sistema);
    item.Tamanho = Registro.Tamanho;
    item.VersaoDB = Registro.VersaoDB;
    item.VersaoSite = Registro.VersaoSite;
    item.VersaoDisponivel = Registro.VersaoDisponivel;
    item.DataHora = Registro.DataHora;
    item.DataPublicacao = Registro.DataPublicacao;
    item.Sha256 = Registro.Sha256;
    item.Sha256Executavel = Registro.Sha256Executavel;
    item.Sha256Relatorios = Registro.Sha256Relatorios;
    item.Deltas = Registro.Deltas;
    item.Assinatura = Registro.Assinatura;
    item.Pasta = Junta(PastaBase, Sigla(Registro.Sistema));
    return item;
}

void TExecucaoAtualizacao::AdicionaSistema(std::unique_ptr<TOrvAppReg> Registro) {
    // The first record of a system wins. A later one is dropped and freed when Registro goes out
    // of scope.
    const bool listado = std::any_of(ListaSistemas.begin(), ListaSistemas.end(), [&](const auto& listadoJa) {
        return listadoJa->Sistema == Registro->Sistema;
    });
    if (!listado) {
        ListaSistemas.push_back(std::move(Registro));
    }
}
