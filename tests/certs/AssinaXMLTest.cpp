#include "certs/BancoCertificados.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvInterfaceCertificados.h"
#include "certs/Xmlsec.h"
#include "platform/OrvExcecoes.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

using certs_teste::BancoCertificados;
using certs_teste::Modelo;
using certs_teste::OidCNPJ;

namespace {

const QString IdNota = QStringLiteral("NFe35240111222333000181550010000012341000012345");

// A fiscal document in the shape the tax authority receives it: a default
// namespace, the signed part carrying the Id the reference names, nested
// elements, accented text and an escaped ampersand.
QString Nota(const QString& Marca = QStringLiteral("<Signature></Signature>")) {
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"") + IdNota +
           QStringLiteral(
               "\" versao=\"4.00\"><ide><cUF>35</cUF><natOp>Venda de produção do estabelecimento"
               "</natOp></ide><emit><CNPJ>11222333000181</CNPJ><xNome>Padaria São João &amp; "
               "Filhos Ltda</xNome><enderEmit><xLgr>Rua Açaí</xLgr><nro>10</nro></enderEmit></emit>"
               "<det nItem=\"1\"><prod><xProd>Pão de queijo</xProd><vProd>12.50</vProd></prod></det>"
               "<total><ICMSTot><vNF>12.50</vNF></ICMSTot></total></infNFe>") +
           Marca + QStringLiteral("</NFe>");
}

class Assinatura : public testing::Test {
protected:
    void SetUp() override {
        banco.Adiciona(Modelo{.nome = "EMPRESA A1",
                              .serial = "0B01",
                              .outrosNomes = {{OidCNPJ, "11222333000181"}},
                              .bitsRsa = 2048});
        banco.AdicionaNoToken(Modelo{.nome = "EMPRESA A3",
                                     .serial = "0B02",
                                     .outrosNomes = {{OidCNPJ, "11444777000161"}},
                                     .bitsRsa = 2048});
        lista = std::make_unique<TCertificados>(false, false, false, QString());
        lista->Localiza(false, false, false, QString());
        a1 = lista->Encontra(QStringLiteral("0B01"));
        a3 = lista->Encontra(QStringLiteral("0B02"));
        ASSERT_TRUE(a1 && a3);
    }

    static void Usa(TCryptoLib Crypto, TCanonLib Canon) {
        CertConfig->SetCrypto(Crypto);
        CertConfig->SetCanon(Canon);
    }

    BancoCertificados banco;
    std::unique_ptr<TCertificados> lista;
    TCertificado* a1 = nullptr;
    TCertificado* a3 = nullptr;
};

struct Motores {
    TCryptoLib Crypto;
    TCanonLib Canon;
};

class AssinaturaVerificada : public Assinatura, public testing::WithParamInterface<Motores> {};

} // namespace

// Every way of signing gives a signature that xmlsec1 accepts: both kinds of
// key, both hashes, the whole document or the part its Id names.
TEST_P(AssinaturaVerificada, XmlsecAcceptsTheSignature) {
    Usa(GetParam().Crypto, GetParam().Canon);
    struct Forma {
        QString Elemento, URI, TagID;
    };
    const Forma formas[] = {
        {QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, QStringLiteral("Assinatura1")},
        {QStringLiteral("NFe"), QString(), QString()},
    };
    for (TCertificado* cert : {a1, a3}) {
        for (const TOrvSignHash hash : {sha1, sha256}) {
            for (const Forma& forma : formas) {
                const QString assinado = cert->AssinaXML(hash, Nota(), forma.Elemento, forma.URI, forma.TagID,
                                                         QStringLiteral("1234"));
                const auto resultado = certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(),
                                                                      QStringLiteral("infNFe"));
                EXPECT_TRUE(resultado.Ok)
                    << cert->Descricao().toStdString() << ' ' << NomeHash(hash).toStdString() << " URI '"
                    << forma.URI.toStdString() << "'\n"
                    << resultado.Saida.toStdString() << '\n'
                    << assinado.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, AssinaturaVerificada,
                         testing::Values(Motores{cryCNG, cnOrvanta}, Motores{cryCAPI, cnOrvanta},
                                         Motores{cryCNG, cnLibXML2}, Motores{cryCAPI, cnLibXML2}),
                         [](const auto& info) {
                             return std::string(info.param.Crypto == cryCNG ? "Nss" : "OpenSsl") +
                                    (info.param.Canon == cnOrvanta ? "Orvanta" : "LibXML2");
                         });
