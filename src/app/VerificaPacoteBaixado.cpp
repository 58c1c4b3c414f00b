#include "app/VerificaPacoteBaixado.h"

#include "platform/LacoEventos.h"
#include "util/ConfiguracaoAssinatura.h"

DeclaracaoPacote DeclaracaoDoItem(const TItemAtualizacao& Item) {
    return {Sigla(Item.Sistema), Item.VersaoDisponivel, Item.VersaoSite,
            Item.DataPublicacao, Item.Tamanho,          Item.Sha256};
}

QString VerificaPacoteBaixado(const TItemAtualizacao& Item, const QString& Arquivo,
                              const ChavesPublicas& Chaves) {
    const DeclaracaoPacote declaracao = DeclaracaoDoItem(Item);
    // What the catalogue says comes first: it costs nothing, and a refusal
    // there needs no read of the file.
    if (const QString motivo = VerificaAssinatura(declaracao, Item.Assinatura, Chaves); !motivo.isEmpty()) {
        return motivo;
    }
    if (const QString motivo = VerificaRetrocesso(declaracao.Data, DataAssinadaInstalada(declaracao.Sigla));
        !motivo.isEmpty()) {
        return motivo;
    }
    return plataforma::EmSegundoPlano([&] { return ConfereArquivo(declaracao, Arquivo); });
}

QString TextoRecusa(TOrvSistema Sistema, const QString& Motivo) {
    return QStringLiteral("Pacote de atualização recusado: o sistema %1 não será atualizado, pois %2.")
        .arg(Sigla(Sistema), Motivo);
}
