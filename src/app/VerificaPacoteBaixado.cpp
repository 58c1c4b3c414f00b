#include "app/VerificaPacoteBaixado.h"

#include "platform/LacoEventos.h"
#include "sistemas/ResumoPacote.h"
#include "util/ConfiguracaoAssinatura.h"

#include <QFileInfo>

namespace {

// What the catalogue says is checked first: it costs nothing, and a refusal
// there needs no read of a file.
QString VerificaDeclaracao(const DeclaracaoPacote& Declaracao, const TItemAtualizacao& Item,
                           const ChavesPublicas& Chaves) {
    if (const QString motivo = VerificaAssinatura(Declaracao, Item.Assinatura, Chaves); !motivo.isEmpty()) {
        return motivo;
    }
    return VerificaRetrocesso(Declaracao.Data, DataAssinadaInstalada(Declaracao.Sigla));
}

// A rebuilt file is the one signed when its digest is the signed one.
QString ConfereRefeito(const QString& Arquivo, const QString& Assinado) {
    const std::optional<QString> resumo = ResumoPacote(Arquivo);
    if (resumo && !Assinado.isEmpty() && resumo->compare(Assinado, Qt::CaseInsensitive) == 0) {
        return QString();
    }
    return QStringLiteral("o arquivo refeito %1 (SHA-256 %2) não é o assinado (SHA-256 %3)")
        .arg(QFileInfo(Arquivo).fileName(), resumo.value_or(QStringLiteral("ilegível")),
             Assinado.isEmpty() ? QStringLiteral("nenhum") : Assinado);
}

} // namespace

DeclaracaoPacote DeclaracaoDoItem(const TItemAtualizacao& Item) {
    return {Sigla(Item.Sistema), Item.VersaoDisponivel, Item.VersaoSite,       Item.DataPublicacao,
            Item.Tamanho,        Item.Sha256,           Item.Sha256Executavel, Item.Sha256Relatorios};
}

QString VerificaPacoteBaixado(const TItemAtualizacao& Item, const QString& Arquivo,
                              const ChavesPublicas& Chaves) {
    const DeclaracaoPacote declaracao = DeclaracaoDoItem(Item);
    if (const QString motivo = VerificaDeclaracao(declaracao, Item, Chaves); !motivo.isEmpty()) {
        return motivo;
    }
    return plataforma::EmSegundoPlano([&] { return ConfereArquivo(declaracao, Arquivo); });
}

QString VerificaProgramaRefeito(const TItemAtualizacao& Item, const QString& Novo,
                                const QString& RelatoriosZip, const ChavesPublicas& Chaves) {
    const DeclaracaoPacote declaracao = DeclaracaoDoItem(Item);
    // Without the program's digest in the signed text nothing binds a
    // rebuilt program to the maker.
    if (declaracao.Sha256Executavel.isEmpty()) {
        return QStringLiteral("a declaração assinada não traz o resumo do programa novo");
    }
    if (const QString motivo = VerificaDeclaracao(declaracao, Item, Chaves); !motivo.isEmpty()) {
        return motivo;
    }
    return plataforma::EmSegundoPlano([&] {
        if (QString motivo = ConfereRefeito(Novo, declaracao.Sha256Executavel); !motivo.isEmpty()) {
            return motivo;
        }
        // Reports that did not change since the installed release are not in
        // the delta, and none are installed.
        if (QFileInfo::exists(RelatoriosZip)) {
            return ConfereRefeito(RelatoriosZip, declaracao.Sha256Relatorios);
        }
        return QString();
    });
}

QString TextoRecusa(TOrvSistema Sistema, const QString& Motivo) {
    return QStringLiteral("Pacote de atualização recusado: o sistema %1 não será atualizado, pois %2.")
        .arg(Sigla(Sistema), Motivo);
}
