/*
 * Picks the published delta whose base is the installed program's SHA-256 and rebuilds the new
 * program from it. EscolheDelta reads the installed executable's digest and compares it, ignoring
 * case, with each published base. RefazPrograma then checks the downloaded delta's size and digest
 * against the chosen one before compactacao::AplicaDelta does the rebuild. Failures the delta
 * library raises come back as text, so the caller can fall back to the full package.
 */
#include "app/DeltaItem.h"

#include "sistemas/ResumoPacote.h"
#include "zip/DeltaExecutavel.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

TEscolhaDelta EscolheDelta(const TItemAtualizacao& Item) {
    TEscolhaDelta escolha;
    // Without deltas or the expected digest, the answer has no delta and an empty Motivo; the
    // later failures fill Motivo.
    if (Item.Deltas.empty() || Item.Sha256Executavel.isEmpty()) {
        return escolha;
    }
    const QString exe = Junta(Item.Pasta, ExecutavelSistema(Item.Sistema));
    if (!QFileInfo(exe).isFile()) {
        escolha.Motivo = QStringLiteral("não há programa instalado em %1").arg(exe);
        return escolha;
    }
    try {
        escolha.Sha256Instalado = compactacao::LePrograma(exe).Sha256;
    } catch (const compactacao::EFalhaDelta& falha) {
        escolha.Motivo = falha.Mensagem();
        return escolha;
    }
    // The first delta whose Base matches is taken, so a later delta with the same base is never
    // reached.
    const auto delta = std::find_if(Item.Deltas.begin(), Item.Deltas.end(), [&](const DeltaPublicado& d) {
        return d.Base.compare(escolha.Sha256Instalado, Qt::CaseInsensitive) == 0;
    });
    if (delta == Item.Deltas.end()) {
        escolha.Motivo = QStringLiteral("o programa instalado (SHA-256 %1) não é um dos publicados com delta")
                             .arg(escolha.Sha256Instalado);
    } else {
        escolha.Delta = *delta;
    }
    return escolha;
}

QString RefazPrograma(const TItemAtualizacao& Item, const QString& ArquivoDelta,
                      const TCaminhosPacote& Caminhos) {
    if (!Item.Delta) {
        return QStringLiteral("nenhum delta escolhido");
    }
    const std::optional<MedidaPacote> medida = MedePacote(ArquivoDelta);
    if (!medida) {
        return QStringLiteral("não foi possível ler o delta %1").arg(ArquivoDelta);
    }
    // Size and digest must both equal the published ones, otherwise nothing is rebuilt.
    if (medida->Tamanho != Item.Delta->Tamanho || medida->Sha256 != Item.Delta->Sha256) {
        return QStringLiteral(
                   "o delta recebido (%1 bytes, SHA-256 %2) não é o publicado (%3 bytes, SHA-256 %4)")
            .arg(medida->Tamanho)
            .arg(medida->Sha256)
            .arg(Item.Delta->Tamanho)
            .arg(Item.Delta->Sha256);
    }
    // An existing work folder is left as it is, and this result is not checked.
    QDir().mkdir(Caminhos.Trabalho);
    try {
        compactacao::AplicaDelta(Caminhos.Exe, ArquivoDelta, Caminhos.Novo, Caminhos.RelatoriosZip,
                                 {Item.Delta->Base, Item.Sha256Executavel, Item.Sha256Relatorios});
    } catch (const compactacao::EFalhaDelta& falha) {
        return falha.Mensagem();
    }
    return QString();
}
