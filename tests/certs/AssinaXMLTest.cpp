#include "certs/BancoCertificados.h"
#include "certs/MensagemDoErro.h"
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvCertConfig.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/OrvInterfaceCertificados.h"
#include "certs/Xmlsec.h"
#include "certs/janelas/DialogosCertificados.h"
#include "platform/OrvExcecoes.h"
#include "support/Dialogos.h"
#include "support/ObservaModais.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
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

QString Texto(const QString& Documento, const QString& Elemento) {
    const QRegularExpression expressao(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(Elemento));
    return expressao.match(Documento).captured(1);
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

// The two engines are two implementations of the same operations: PKCS #1
// v1.5 is deterministic, so digests and signatures are identical.
TEST_F(Assinatura, BothEnginesGiveTheSameDigestAndSignature) {
    const QByteArray dados = Nota().toUtf8();
    for (TCertificado* cert : {a1, a3}) {
        for (const TOrvSignHash hash : {sha1, sha256}) {
            for (const bool assina : {false, true}) {
                const QByteArray nss =
                    TCertFuncs::CalcHashCNG(cert, dados, hash, assina, QStringLiteral("1234"));
                EXPECT_EQ(nss, TCertFuncs::CalcHashCAPI(cert, dados, hash, assina, QStringLiteral("1234")));
                EXPECT_EQ(QByteArray::fromBase64(nss).size(), assina ? 256 : hash == sha1 ? 20 : 32);
            }
        }
    }
    EXPECT_EQ(TCertFuncs::CalcHashCNG(nullptr, "abc", sha256, false, QString()),
              QByteArrayLiteral("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    EXPECT_EQ(
        certs_teste::MensagemDoErro([] { TCertFuncs::CalcHashCAPI(nullptr, "abc", sha1, true, QString()); }),
        QStringLiteral("Certificado não carregado"));
    EXPECT_EQ(certs_teste::MensagemDoErro([] {
                  TCertFuncs::CalcHashCNG(nullptr, "abc", static_cast<TOrvSignHash>(2), false, QString());
              }),
              QStringLiteral("Cálculo HASH não suportado via Crypto CNG."));
    EXPECT_EQ(certs_teste::MensagemDoErro([] {
                  TCertFuncs::CalcHashCAPI(nullptr, "abc", static_cast<TOrvSignHash>(2), false, QString());
              }),
              QStringLiteral("Cálculo HASH não suportado via CryptoAPI"));
}

// The PIN opens a token; the database's own key signs without one, and a
// PIN given for it goes nowhere.
TEST_F(Assinatura, PinOnlyForATokenKey) {
    const QString semPin =
        a1->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), QString(), QString(), QString());
    EXPECT_EQ(
        a1->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), QString(), QString(), QStringLiteral("9999")),
        semPin);
    for (const TCryptoLib lib : {cryCNG, cryCAPI}) {
        Usa(lib, cnOrvanta);
        const QString mensagem = certs_teste::MensagemDoErro(
            [&] { a3->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), QString(), QString(), QString()); });
        EXPECT_TRUE(mensagem.startsWith(
            QStringLiteral("Erro ao assinar documento XML via certificado digital.\r\n\r\n"
                           "O ")))
            << mensagem.toStdString();
        EXPECT_TRUE(mensagem.contains(QStringLiteral("aparenta não estar conectado")))
            << mensagem.toStdString();
    }
}

TEST_F(Assinatura, PlaceholderIdAndUri) {
    EXPECT_EQ(certs_teste::MensagemDoErro(
                  [&] { a1->AssinaXML(sha1, Nota(QString()), QStringLiteral("NFe"), {}, {}, {}); }),
              QStringLiteral("Tag de assinatura Signature não encontrada no XML!"));
    // The empty element's short form, and the first placeholder only.
    const QString curta =
        a1->AssinaXML(sha1, Nota(QStringLiteral("<Signature/>")), QStringLiteral("NFe"), {}, {}, {});
    EXPECT_TRUE(
        curta.contains(QStringLiteral("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                      "<SignedInfo><CanonicalizationMethod")));
    const QString comId = a1->AssinaXML(sha256, Nota(), QStringLiteral("infNFe"), QLatin1Char('#') + IdNota,
                                        QStringLiteral("Sig\"1"), {});
    EXPECT_TRUE(comId.contains(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
                                              "Id=\"Sig&quot;1\"><SignedInfo>")));
    EXPECT_TRUE(comId.contains(QStringLiteral("<Reference URI=\"#") + IdNota + QStringLiteral("\">")));
    EXPECT_EQ(comId.count(QStringLiteral("<Signature ")), 1);
}

// Line breaks and tabs are taken out before the digest, so the signature
// still holds for a document that came indented.
TEST_F(Assinatura, NoTabOrLineBreakAndTheSignatureHolds) {
    QString indentada = Nota();
    indentada.replace(QStringLiteral("><"), QStringLiteral(">\r\n\t<"));
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        const QString assinado =
            a1->AssinaXML(sha256, indentada, QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, {}, {});
        EXPECT_FALSE(assinado.contains(QLatin1Char('\t')) || assinado.contains(QLatin1Char('\r')) ||
                     assinado.contains(QLatin1Char('\n')));
        const auto resultado =
            certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(), QStringLiteral("infNFe"));
        EXPECT_TRUE(resultado.Ok) << resultado.Saida.toStdString();
    }
}

// A document signed by xmlsec1 gives, through either canonicaliser, the
// digest xmlsec1 wrote into it.
TEST(AssinaturaDoXmlsec, SameDigestThroughOurCanonicalisers) {
    const certs_teste::Chave chave(EVP_RSA_gen(2048));
    QByteArray pem;
    {
        const std::unique_ptr<BIO, certs_teste::Liberador<BIO_free>> saida(BIO_new(BIO_s_mem()));
        PEM_write_bio_PrivateKey(saida.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
        BUF_MEM* memoria = nullptr;
        BIO_get_mem_ptr(saida.get(), &memoria);
        pem = QByteArray(memoria->data, static_cast<qsizetype>(memoria->length));
    }
    const QString arquivoChave = certs_teste::GravaTemporario(QStringLiteral("chave.pem"), pem);
    for (const TOrvSignHash hash : {sha1, sha256}) {
        const QString modelo =
            QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
                           "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/"
                           "REC-xml-c14n-20010315\"/><SignatureMethod Algorithm=\"") +
            MetodoAssinatura(hash) + QStringLiteral("\"/><Reference URI=\"#") + IdNota +
            QStringLiteral("\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/"
                           "xmldsig#enveloped-signature\"/><Transform Algorithm=\"http://www.w3."
                           "org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
                           "Algorithm=\"") +
            MetodoDigest(hash) +
            QStringLiteral("\"/><DigestValue/></Reference></SignedInfo><SignatureValue/>"
                           "</Signature>");
        const QString arquivo =
            certs_teste::GravaTemporario(QStringLiteral("modelo.xml"), Nota(modelo).toUtf8());
        const QString assinado = arquivo + QStringLiteral(".assinado");
        const auto resultado = certs_teste::Xmlsec(
            {QStringLiteral("--sign"), QStringLiteral("--privkey-pem"), arquivoChave,
             QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"),
             QStringLiteral("--output"), assinado, arquivo});
        ASSERT_TRUE(resultado.Ok) << resultado.Saida.toStdString();
        QFile saida(assinado);
        ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
        // xmlsec1 writes an XML declaration first; the system's own
        // canonicaliser looks only at the first node, so it goes.
        QString documento = QString::fromUtf8(saida.readAll());
        documento.remove(0, documento.indexOf(QStringLiteral("?>")) + 2);
        documento = documento.trimmed();
        const QString digest = Texto(documento, QStringLiteral("DigestValue"));
        ASSERT_FALSE(digest.isEmpty()) << documento.toStdString();
        for (const auto canoniza : {&TCertFuncs::CanonOrvanta, &TCertFuncs::CanonLibXML2}) {
            const QByteArray canonico = canoniza(documento, QStringLiteral("infNFe"));
            EXPECT_EQ(QString::fromLatin1(TCertFuncs::CalcHashCNG(nullptr, canonico, hash, false, QString())),
                      digest);
        }
    }
}

// The person hears once per run about a certificate close to its end; from
// another thread no window is shown, yet the certificate counts as warned.
TEST_F(Assinatura, ExpiryWarnedOncePerCertificateOnTheInterfaceThread) {
    banco.Adiciona(Modelo{.nome = "QUASE VENCIDO", .serial = "0B03", .fimDias = 10, .bitsRsa = 2048});
    banco.Adiciona(Modelo{.nome = "TAMBEM QUASE", .serial = "0B04", .fimDias = 5, .bitsRsa = 2048});
    lista->Localiza(false, false, false, QString());
    const TCertificado* quase = lista->Encontra(QStringLiteral("0B03"));
    const TCertificado* tambem = lista->Encontra(QStringLiteral("0B04"));
    ASSERT_TRUE(quase && tambem);
    UsaDialogosCertificados();

    QString texto, botao;
    suporte::RespondeModal([&](QWidget* dialogo) {
        for (const QLabel* rotulo : dialogo->findChildren<QLabel*>())
            texto += rotulo->text();
        const QAbstractButton* ok = suporte::Botao(dialogo, QStringLiteral("OK"));
        botao = ok ? ok->text() : QString();
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });
    const QString assinado = quase->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    EXPECT_TRUE(
        texto.contains(QStringLiteral("O certificado digital selecionado está a 9 dia(s) de expirar. Favor "
                                      "providenciar sua renovação!")) ||
        texto.contains(QStringLiteral("está a 10 dia(s) de expirar")))
        << texto.toStdString();
    EXPECT_TRUE(botao.contains(QStringLiteral("(30)"))) << botao.toStdString();
    EXPECT_TRUE(assinado.contains(QStringLiteral("<SignatureValue>")));

    const suporte::ObservaModais modais;
    quase->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    std::thread trabalho([&] { tambem->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {}); });
    trabalho.join();
    tambem->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    EXPECT_TRUE(modais.Titulos().isEmpty()) << modais.Titulos().join(',').toStdString();
    // A certificate with time to spare is never warned about.
    a1->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    EXPECT_TRUE(modais.Titulos().isEmpty());
}

// With the log on, each canonicalisation leaves its input and output under
// one time stamp beside the program.
TEST_F(Assinatura, DebugCopiesInAndOutUnderOneStamp) {
    const QDir pasta(QCoreApplication::applicationDirPath());
    const QStringList filtro = {QStringLiteral("2*-in.txt"), QStringLiteral("2*-out.txt")};
    const QStringList antes = pasta.entryList(filtro, QDir::Files);
    CertConfig->SetLog(true);
    a1->AssinaXML(sha256, Nota(), QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, {}, {});
    QStringList novos = pasta.entryList(filtro, QDir::Files);
    for (const QString& velho : antes)
        novos.removeAll(velho);
    for (const QString& novo : novos)
        QFile::remove(pasta.filePath(novo));
    // The document and the signed information, each an in/out pair.
    ASSERT_EQ(novos.size(), 4) << novos.join(' ').toStdString();
    novos.sort();
    for (int i = 0; i < 4; i += 2) {
        EXPECT_TRUE(novos[i].endsWith(QStringLiteral("-in.txt")));
        EXPECT_EQ(novos[i + 1],
                  QString(novos[i]).replace(QStringLiteral("-in.txt"), QStringLiteral("-out.txt")));
    }
}
