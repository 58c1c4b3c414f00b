#pragma once

#include <QByteArray>
#include <QString>

namespace certs_teste {

// A note with enough items to weigh about 10 KB; every note carries the Id
// the run's reference names, its number telling them apart.
inline QByteArray NotaDezKB(int Numero) {
    QString itens;
    for (int i = 1; itens.size() < 9500; ++i)
        itens += QStringLiteral("<det nItem=\"%1\"><prod><cProd>%1</cProd><xProd>Pão francês nº %1 — fornada "
                                "da manhã</xProd><NCM>19059090</NCM><CFOP>5102</CFOP><uCom>KG</uCom>"
                                "<qCom>1.0000</qCom><vUnCom>12.50</vUnCom><vProd>12.50</vProd></prod></det>")
                     .arg(i);
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
               "<ide><nNF>%1</nNF></ide><emit><CNPJ>11222333000181</CNPJ><xNome>Padaria São "
               "João</xNome></emit>%2"
               "</infNFe>"
               "<Signature></Signature></NFe>")
        .arg(Numero)
        .arg(itens)
        .toUtf8();
}

} // namespace certs_teste
