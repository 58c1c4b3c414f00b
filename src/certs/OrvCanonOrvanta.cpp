// The system's own canonical form of an element, written in one pass of its
// own XML reader (certs/OrvLeituraXML.h).
#include "certs/OrvCanonicalizacao.h"
#include "platform/OrvExcecoes.h"

TLeituraXML CanonizaOrvanta(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    TLeituraXML leitura = LeXML(XML, Pedido);
    // A text that does not parse has no element to find.
    if (!leitura.Legivel || leitura.Achado.isEmpty())
        throw EOrvErro(QStringLiteral("Elemento %1 não encontrado pra canonicalização XML Orvanta.")
                           .arg(Pedido.Id.isEmpty()
                                    ? Pedido.Elemento
                                    : QStringLiteral("%1 com Id=\"%2\"").arg(Pedido.Elemento, Pedido.Id)));
    return leitura;
}

QByteArray TCertFuncs::CanonOrvanta(const QString& XML, const QString& Elemento) {
    return CanonizaOrvanta(XML.toUtf8(), TPedidoLeitura{.Elemento = Elemento}).Canonico;
}
