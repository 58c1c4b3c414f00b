/*
 * Checks XML signing through TCertificado::AssinaXML under each pairing of crypto engine (cryCNG,
 * cryCAPI) and canonicaliser (cnOrvanta, cnLibXML2), chosen through the global CertConfig. The
 * Assinatura fixture fills a BancoCertificados with one key held in the database and one held on a
 * token, lists them with TCertificados::Localiza, and finds them by serial. Signed output is then
 * judged in four ways: by xmlsec1 through the certs_teste helpers, by OpenSSL EVP verification,
 * against QCryptographicHash digests of hand-built canonical text, and, for refusals, by the exact
 * message MensagemDoErro captures. Tests that depend on an engine select it with Usa before they
 * sign.
 */
#include "certs/BancoCertificados.h"
#include "certs/MensagemDoErro.h"
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvCertConfig.h"
#include "certs/OrvCertificados.h"
#include "certs/OrvCodificacaoXML.h"
#include "certs/OrvHashAssinatura.h"
#include "certs/OrvInterfaceCertificados.h"
#include "certs/Xmlsec.h"
#include "certs/janelas/DialogosCertificados.h"
#include "platform/OrvExcecoes.h"
#include "support/Dialogos.h"
#include "support/ObservaModais.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <thread>

using certs_teste::BancoCertificados;
using certs_teste::Modelo;
using certs_teste::OidCNPJ;

namespace {

// Id carried by infNFe in Nota; references to the signed part are '#' followed by this value.
const QString IdNota = QStringLiteral("NFe35240111222333000181550010000012341000012345");

// A fiscal document in the shape the tax authority receives it: a default
// namespace, the signed part carrying the Id the reference names, nested
// elements, accented text and an escaped ampersand.
QString Nota(const QString& Marca = QStringLiteral("<Signature></Signature>")) {
    // Marca stands where the signature goes; the default empty Signature element is the
    // placeholder AssinaXML fills, and passing an empty QString gives the same document with no
    // placeholder, used both to provoke the missing-tag error and as the text expected once the
    // signature is cut out.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"") + IdNota +
           QStringLiteral(
               "\" versao=\"4.00\"><ide><cUF>35</cUF><natOp>Venda de produção do estabelecimento"
               "</natOp></ide><emit><CNPJ>11222333000181</CNPJ><xNome>Padaria São João &amp; "
               "Filhos Ltda</xNome><enderEmit><xLgr>Rua Açaí</xLgr><nro>10</nro></enderEmit></emit>"
               "<det nItem=\"1\"><prod><xProd>Pão de queijo</xProd><vProd>12.50</vProd></prod></det>"
               "<total><ICMSTot><vNF>12.50</vNF></ICMSTot></total></infNFe>") +
           Marca + QStringLiteral("</NFe>");
}

// Returns the text of the first Elemento whose content holds no child tag, or an empty string when
// nothing matches, because captured(1) of a failed match is empty. For example, with
// "<a><DigestValue>xyz</DigestValue></a>" and "DigestValue" it gives "xyz"; a self-closed
// <DigestValue/> does not match.
QString Texto(const QString& Documento, const QString& Elemento) {
    // Elemento goes into the pattern unescaped, and [^>]* lets the opening tag carry attributes.
    const QRegularExpression expressao(QStringLiteral("<%1[^>]*>([^<]*)</%1>").arg(Elemento));
    return expressao.match(Documento).captured(1);
}

class Assinatura : public testing::Test {
protected:
    void SetUp() override {
        // Database certificate: signs with no PIN. Its CNPJ is the one Nota's emitter carries.
        banco.Adiciona(Modelo{.nome = "EMPRESA A1",
                              .serial = "0B01",
                              .outrosNomes = {{OidCNPJ, "11222333000181"}},
                              .bitsRsa = 2048});
        // Token certificate: signing with it needs the PIN, which PinOnlyForATokenKey relies on.
        banco.AdicionaNoToken(Modelo{.nome = "EMPRESA A3",
                                     .serial = "0B02",
                                     .outrosNomes = {{OidCNPJ, "11444777000161"}},
                                     .bitsRsa = 2048});
        // The list starts empty; Localiza fills it, and tests that add certificates later call
        // Localiza again so that Encontra can see them.
        lista = std::make_unique<TCertificados>(false, false, false, QString());
        lista->Localiza(false, false, false, QString());
        a1 = lista->Encontra(QStringLiteral("0B01"));
        a3 = lista->Encontra(QStringLiteral("0B02"));
        // Stops the test here if either serial was not found, so later dereferences of a1 and a3
        // are not reached with null.
        ASSERT_TRUE(a1 && a3);
    }

    // Both settings go to CertConfig, so they apply to every later AssinaXML call until changed.
    static void Usa(TCryptoLib Crypto, TCanonLib Canon) {
        CertConfig->SetCrypto(Crypto);
        CertConfig->SetCanon(Canon);
    }

    // Kept for the whole test because ArquivoAutoridade supplies the trust file xmlsec1 verifies
    // against.
    BancoCertificados banco;
    std::unique_ptr<TCertificados> lista;
    TCertificado* a1 = nullptr;
    TCertificado* a3 = nullptr;
};

// One crypto engine with one canonicaliser: the parameter of AssinaturaVerificada.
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
    // The first form signs infNFe by its Id and gives the Signature an Id; the second signs the
    // whole document with no URI and no signature Id.
    const Forma formas[] = {
        {QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, QStringLiteral("Assinatura1")},
        {QStringLiteral("NFe"), QString(), QString()},
    };
    // Two certificates, two hashes and two forms make eight signatures per engine pairing, 32
    // across the four instantiations.
    for (TCertificado* cert : {a1, a3}) {
        for (const TOrvSignHash hash : {sha1, sha256}) {
            for (const Forma& forma : formas) {
                const QString assinado = cert->AssinaXML(hash, Nota(), forma.Elemento, forma.URI, forma.TagID,
                                                         QStringLiteral("1234"));
                const auto resultado = certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(),
                                                                      QStringLiteral("infNFe"));
                // On failure the message names the certificate, hash and URI, then prints
                // xmlsec1's output and the signed text, so a single failing combination can be
                // traced.
                EXPECT_TRUE(resultado.Ok)
                    << cert->Descricao().toStdString() << ' ' << NomeHash(hash).toStdString() << " URI '"
                    << forma.URI.toStdString() << "'\n"
                    << resultado.Saida.toStdString() << '\n'
                    << assinado.toStdString();
            }
        }
    }
}

// Every crypto engine is crossed with every canonicaliser, four pairings in all.
INSTANTIATE_TEST_SUITE_P(Engines, AssinaturaVerificada,
                         testing::Values(Motores{cryCNG, cnOrvanta}, Motores{cryCAPI, cnOrvanta},
                                         Motores{cryCNG, cnLibXML2}, Motores{cryCAPI, cnLibXML2}),
                         [](const auto& info) {
                             // Builds test names such as NssOrvanta or OpenSslLibXML2 from the
                             // pairing.
                             return std::string(info.param.Crypto == cryCNG ? "Nss" : "OpenSsl") +
                                    (info.param.Canon == cnOrvanta ? "Orvanta" : "LibXML2");
                         });

// The two engines are two implementations of the same operations: PKCS #1
// v1.5 is deterministic, so digests and signatures are identical.
TEST_F(Assinatura, BothEnginesGiveTheSameDigestAndSignature) {
    const QByteArray dados = Nota().toUtf8();
    for (TCertificado* cert : {a1, a3}) {
        for (const TOrvSignHash hash : {sha1, sha256}) {
            // With assina false the result is only the digest; with true it is the signature over
            // the data.
            for (const bool assina : {false, true}) {
                const QByteArray nss =
                    TCertFuncs::CalcHashCNG(cert, dados, hash, assina, QStringLiteral("1234"));
                // Equality is possible only because RSA PKCS #1 v1.5 adds no randomness; both
                // paths return Base64.
                EXPECT_EQ(nss, TCertFuncs::CalcHashCAPI(cert, dados, hash, assina, QStringLiteral("1234")));
                // Decoded sizes: 256 bytes for a signature by a 2048-bit RSA key, 20 for a SHA-1
                // digest, 32 for a SHA-256 digest.
                EXPECT_EQ(QByteArray::fromBase64(nss).size(), assina ? 256 : hash == sha1 ? 20 : 32);
            }
        }
    }
    // A plain digest needs no certificate: a null certificate with assina false still yields this
    // fixed Base64 value for "abc".
    EXPECT_EQ(TCertFuncs::CalcHashCNG(nullptr, "abc", sha256, false, QString()),
              QByteArrayLiteral("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    // Signing, in contrast, with a null certificate is refused with this message.
    EXPECT_EQ(
        certs_teste::MensagemDoErro([] { TCertFuncs::CalcHashCAPI(nullptr, "abc", sha1, true, QString()); }),
        QStringLiteral("Certificado não carregado"));
    // A hash value cast from 2 is rejected before any certificate is used, since null is passed;
    // each engine has its own wording.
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
    // The database key signs with an empty PIN.
    const QString semPin =
        a1->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), QString(), QString(), QString());
    // A PIN given for the database key leaves the output the same, byte for byte, which
    // deterministic padding makes testable.
    EXPECT_EQ(
        a1->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), QString(), QString(), QStringLiteral("9999")),
        semPin);
    // With the token key and no PIN, both engines fail with the same framed message.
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
    // Without any Signature element there is nowhere to put the signature, so AssinaXML refuses.
    EXPECT_EQ(certs_teste::MensagemDoErro(
                  [&] { a1->AssinaXML(sha1, Nota(QString()), QStringLiteral("NFe"), {}, {}, {}); }),
              QStringLiteral("Tag de assinatura Signature não encontrada no XML!"));
    // The empty element's short form, and the first placeholder only.
    const QString curta =
        a1->AssinaXML(sha1, Nota(QStringLiteral("<Signature/>")), QStringLiteral("NFe"), {}, {}, {});
    // The filled signature appears where the short placeholder stood, right after </infNFe>, with
    // the xmldsig namespace and SignedInfo opening on CanonicalizationMethod.
    EXPECT_TRUE(
        curta.contains(QStringLiteral("</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                                      "<SignedInfo><CanonicalizationMethod")));
    // A TagID holding a double quote checks that the Id attribute is escaped, Sig"1 becoming
    // Sig&quot;1.
    const QString comId = a1->AssinaXML(sha256, Nota(), QStringLiteral("infNFe"), QLatin1Char('#') + IdNota,
                                        QStringLiteral("Sig\"1"), {});
    EXPECT_TRUE(comId.contains(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" "
                                              "Id=\"Sig&quot;1\"><SignedInfo>")));
    EXPECT_TRUE(comId.contains(QStringLiteral("<Reference URI=\"#") + IdNota + QStringLiteral("\">")));
    // Only one Signature element with attributes comes out: the placeholder is replaced, not kept
    // beside it.
    EXPECT_EQ(comId.count(QStringLiteral("<Signature ")), 1);
}

// Line breaks and tabs are taken out before the digest, so the signature
// still holds for a document that came indented.
TEST_F(Assinatura, NoTabOrLineBreakAndTheSignatureHolds) {
    QString indentada = Nota();
    // Every "><" becomes ">\r\n\t<", so "</cUF><natOp>" turns into "</cUF>\r\n\t<natOp>":
    // indentation as an editor would write it.
    indentada.replace(QStringLiteral("><"), QStringLiteral(">\r\n\t<"));
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        const QString assinado =
            a1->AssinaXML(sha256, indentada, QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, {}, {});
        // No tab, carriage return or line feed survives anywhere in the signed output, not just in
        // the digested part.
        EXPECT_FALSE(assinado.contains(QLatin1Char('\t')) || assinado.contains(QLatin1Char('\r')) ||
                     assinado.contains(QLatin1Char('\n')));
        const auto resultado =
            certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(), QStringLiteral("infNFe"));
        EXPECT_TRUE(resultado.Ok) << resultado.Saida.toStdString();
    }
}

// A document of the shape that verified before SignedInfo was canonicalised
// where it stands (the fiscal namespace alone, on the root) comes out byte
// for byte as it did: its own text untouched, the digest of its element, and
// PKCS #1 v1.5 (deterministic) over SignedInfo canonicalised on its own.
TEST_F(Assinatura, DocumentsThatVerifiedBeforeComeOutTheSame) {
    // A key generated here, so that SignatureValue can later be checked with OpenSSL against the
    // same key.
    const certs_teste::Chave chave(EVP_RSA_gen(2048));
    // Added with the explicit key, then listed again so Encontra finds serial 0B09.
    banco.Adiciona(Modelo{.nome = "CHAVE CONHECIDA", .serial = "0B09", .bitsRsa = 2048}, chave.get());
    lista->Localiza(false, false, false, QString());
    const TCertificado* cert = lista->Encontra(QStringLiteral("0B09"));
    ASSERT_TRUE(cert);
    const QString semMarca = Nota(QString());
    const qsizetype inicio = semMarca.indexOf(QStringLiteral("<infNFe"));
    // Cuts from "<infNFe" through the 9 characters of "</infNFe>", then inserts, after the 7
    // characters of "<infNFe", the default namespace the element inherits from the root, as
    // Canonical XML writes it on the apex of a signed subset.
    const QString infNFe = semMarca.mid(inicio, semMarca.indexOf(QStringLiteral("</infNFe>")) + 9 - inicio)
                               .insert(7, QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    // Canonico is the exact byte text whose digest must appear: the cut infNFe, or for the whole
    // document semMarca itself, since the enveloped-signature transform drops the Signature
    // element.
    const struct {
        QString Elemento, URI, TagID, Canonico;
    } formas[] = {
        {QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, QStringLiteral("Assinatura1"), infNFe},
        {QStringLiteral("NFe"), QString(), QString(), semMarca},
    };
    // The greedy ".*" spans from the first "<Signature " to the last "</Signature>"; with one
    // signature and no line breaks in the output, that is exactly the element.
    const QRegularExpression assinatura(QStringLiteral("<Signature .*</Signature>"));
    // Matches a self-closed element, capturing its name and attributes, so it can be rewritten as
    // a start and end tag pair, the form Canonical XML uses.
    const QRegularExpression vazio(QStringLiteral("<(\\w+)([^<>]*)/>"));
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        for (const TOrvSignHash hash : {sha1, sha256}) {
            for (const auto& forma : formas) {
                const QString assinado =
                    cert->AssinaXML(hash, Nota(), forma.Elemento, forma.URI, forma.TagID, {});
                const std::string caso = forma.Elemento.toStdString() + ' ' + NomeHash(hash).toStdString() +
                                         (canon == cnOrvanta ? " Orvanta" : " LibXML2");
                // The document outside the signature must equal the unsigned text exactly.
                EXPECT_EQ(QString(assinado).remove(assinatura), semMarca) << caso;
                // DigestValue must equal the Base64 hash of the expected canonical text.
                EXPECT_EQ(
                    Texto(assinado, QStringLiteral("DigestValue")),
                    QString::fromLatin1(QCryptographicHash::hash(forma.Canonico.toUtf8(),
                                                                 hash == sha1 ? QCryptographicHash::Sha1
                                                                              : QCryptographicHash::Sha256)
                                            .toBase64()))
                    << caso;
                const qsizetype si = assinado.indexOf(QStringLiteral("<SignedInfo>"));
                // Cuts SignedInfo through the 13 characters of "</SignedInfo>" and expands its
                // self-closed children.
                QString signedInfo =
                    assinado.mid(si, assinado.indexOf(QStringLiteral("</SignedInfo>")) + 13 - si)
                        .replace(vazio, QStringLiteral("<\\1\\2></\\1>"));
                // Position 11 is just after "<SignedInfo", so the xmldsig namespace inherited from
                // Signature lands before the ">".
                signedInfo.insert(11, QStringLiteral(" xmlns=\"http://www.w3.org/2000/09/xmldsig#\""));
                // SignatureValue is Base64 and therefore plain ASCII, so toLatin1 loses nothing.
                const QByteArray valor =
                    QByteArray::fromBase64(Texto(assinado, QStringLiteral("SignatureValue")).toLatin1());
                const QByteArray dados = signedInfo.toUtf8();
                const std::unique_ptr<EVP_MD_CTX, certs_teste::Liberador<EVP_MD_CTX_free>> verifica(
                    EVP_MD_CTX_new());
                // The digest matches the hash chosen for signing; for an RSA key OpenSSL verifies
                // with PKCS #1 v1.5 padding by default.
                ASSERT_EQ(EVP_DigestVerifyInit(verifica.get(), nullptr,
                                               hash == sha1 ? EVP_sha1() : EVP_sha256(), nullptr,
                                               chave.get()),
                          1);
                // Returns 1 only when the signature holds over the rebuilt SignedInfo, showing it
                // was signed as canonicalised on its own.
                EXPECT_EQ(EVP_DigestVerify(verifica.get(),
                                           reinterpret_cast<const unsigned char*>(valor.data()),
                                           static_cast<size_t>(valor.size()),
                                           reinterpret_cast<const unsigned char*>(dados.data()),
                                           static_cast<size_t>(dados.size())),
                          1)
                    << caso << '\n'
                    << signedInfo.toStdString();
            }
        }
    }
}

// A document signed by xmlsec1 gives, through either canonicaliser, the
// digest xmlsec1 wrote into it.
TEST(AssinaturaDoXmlsec, SameDigestThroughOurCanonicalisers) {
    const certs_teste::Chave chave(EVP_RSA_gen(2048));
    QByteArray pem;
    {
        const std::unique_ptr<BIO, certs_teste::Liberador<BIO_free>> saida(BIO_new(BIO_s_mem()));
        // The private key goes to a memory BIO as unencrypted PEM so xmlsec1 can read it from a
        // file.
        PEM_write_bio_PrivateKey(saida.get(), chave.get(), nullptr, nullptr, 0, nullptr, nullptr);
        BUF_MEM* memoria = nullptr;
        BIO_get_mem_ptr(saida.get(), &memoria);
        // memoria points into the BIO's buffer, so the bytes are copied before the block ends and
        // the BIO is freed.
        pem = QByteArray(memoria->data, static_cast<qsizetype>(memoria->length));
    }
    const QString arquivoChave = certs_teste::GravaTemporario(QStringLiteral("chave.pem"), pem);
    for (const TOrvSignHash hash : {sha1, sha256}) {
        // A template with empty DigestValue and SignatureValue for xmlsec1 to fill, using
        // inclusive Canonical XML and the algorithm URIs that MetodoAssinatura and MetodoDigest
        // return for the hash.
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
        // --id-attr:Id with the namespace-qualified infNFe tells xmlsec1 that this attribute is an
        // ID, so "#" plus IdNota resolves to infNFe.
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
        // Removes everything through the declaration's closing "?>", and trimmed then drops the
        // line break that follows it.
        documento.remove(0, documento.indexOf(QStringLiteral("?>")) + 2);
        documento = documento.trimmed();
        const QString digest = Texto(documento, QStringLiteral("DigestValue"));
        // An empty digest means Texto found no filled DigestValue, and comparing against it would
        // prove nothing.
        ASSERT_FALSE(digest.isEmpty()) << documento.toStdString();
        // Each canonicaliser is called directly, with no signing step, and its output hashed with
        // no certificate must reproduce xmlsec1's digest.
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
    // Two certificates ending in 10 and 5 days, both close enough to their end to be warned about,
    // unlike a1.
    banco.Adiciona(Modelo{.nome = "QUASE VENCIDO", .serial = "0B03", .fimDias = 10, .bitsRsa = 2048});
    banco.Adiciona(Modelo{.nome = "TAMBEM QUASE", .serial = "0B04", .fimDias = 5, .bitsRsa = 2048});
    lista->Localiza(false, false, false, QString());
    const TCertificado* quase = lista->Encontra(QStringLiteral("0B03"));
    const TCertificado* tambem = lista->Encontra(QStringLiteral("0B04"));
    ASSERT_TRUE(quase && tambem);
    UsaDialogosCertificados();

    QString texto, botao;
    // Each modal window that opens has its label text and OK button text collected, then OK is
    // clicked so signing can carry on.
    suporte::RespondeModal([&](QWidget* dialogo) {
        for (const QLabel* rotulo : dialogo->findChildren<QLabel*>())
            texto += rotulo->text();
        const QAbstractButton* ok = suporte::Botao(dialogo, QStringLiteral("OK"));
        botao = ok ? ok->text() : QString();
        suporte::Clica(dialogo, QStringLiteral("OK"));
    });
    const QString assinado = quase->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    // Nine or ten days are both accepted, as whole days left can be counted either way depending
    // on the time of the run against the certificate's end.
    EXPECT_TRUE(
        texto.contains(QStringLiteral("O certificado digital selecionado está a 9 dia(s) de expirar. Favor "
                                      "providenciar sua renovação!")) ||
        texto.contains(QStringLiteral("está a 10 dia(s) de expirar")))
        << texto.toStdString();
    EXPECT_TRUE(botao.contains(QStringLiteral("(30)"))) << botao.toStdString();
    // Answering the warning does not stop the signature.
    EXPECT_TRUE(assinado.contains(QStringLiteral("<SignatureValue>")));

    // From here on, any modal window opened is recorded by title.
    const suporte::ObservaModais modais;
    // A second signing with the same certificate shows nothing: it was already warned about.
    quase->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {});
    // On another thread the warning is not shown, yet 0B04 is marked as warned.
    std::thread trabalho([&] { tambem->AssinaXML(sha256, Nota(), QStringLiteral("NFe"), {}, {}, {}); });
    trabalho.join();
    // Back on the interface thread, 0B04 therefore brings no window either.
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
    // Matches stamped log names beginning with "2" and ending in -in.txt or -out.txt.
    const QStringList filtro = {QStringLiteral("2*-in.txt"), QStringLiteral("2*-out.txt")};
    // Files already present are remembered so only those from this signing are counted.
    const QStringList antes = pasta.entryList(filtro, QDir::Files);
    CertConfig->SetLog(true);
    a1->AssinaXML(sha256, Nota(), QStringLiteral("infNFe"), QLatin1Char('#') + IdNota, {}, {});
    QStringList novos = pasta.entryList(filtro, QDir::Files);
    for (const QString& velho : antes)
        novos.removeAll(velho);
    // The new files are deleted before the assertion, so a failure does not leave them behind for
    // the next run.
    for (const QString& novo : novos)
        QFile::remove(pasta.filePath(novo));
    // The document and the signed information, each an in/out pair.
    ASSERT_EQ(novos.size(), 4) << novos.join(' ').toStdString();
    // Sorting puts each -in name just before its -out twin, since both share a stamp and "in"
    // sorts before "out".
    novos.sort();
    for (int i = 0; i < 4; i += 2) {
        EXPECT_TRUE(novos[i].endsWith(QStringLiteral("-in.txt")));
        EXPECT_EQ(novos[i + 1],
                  QString(novos[i]).replace(QStringLiteral("-in.txt"), QStringLiteral("-out.txt")));
    }
}

namespace {

// A fiscal document as a file holds it.
struct DocumentoDeDisco {
    // Label shown with a failing case.
    const char* Nome;
    // The file's raw bytes, in whatever encoding it declares.
    QByteArray Bytes;
    // False where the document needs what the system's own canonical form
    // does not do as Canonical XML does (attributes whose order depends on
    // case): only the libxml2 signature is expected to verify.
    bool DentroDasRegrasProprias = true;
    // Elemento and URI default to signing infNFe by its Id; one case overrides them to sign the
    // whole document.
    QString Elemento = QStringLiteral("infNFe");
    QString URI = QStringLiteral("#NFe1");
};

const QByteArray Ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const QByteArray Xsi = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

// Root NFe with the given attributes, an infNFe with Id NFe1 holding Conteudo, and the empty
// Signature placeholder after it.
QByteArray NotaSimples(const QByteArray& AtributosRaiz, const QByteArray& Conteudo) {
    return "<NFe " + AtributosRaiz + "><infNFe Id=\"NFe1\" versao=\"4.00\">" + Conteudo +
           "</infNFe><Signature></Signature></NFe>";
}

std::vector<DocumentoDeDisco> DocumentosDeDisco() {
    // The emitter's name as multi-byte UTF-8 text, shared by most cases.
    const QByteArray xNome = "<emit><xNome>Padaria S\xC3\xA3o Jo\xC3\xA3o</xNome></emit>";
    return {
        {"outra declaração na raiz", NotaSimples(Ns + ' ' + Xsi, xNome)},
        {"prefixo do fiscal",
         "<nfe:NFe xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:infNFe Id=\"NFe1\"><nfe:emit>"
         "<nfe:xNome>P\xC3\xA3o</nfe:xNome></nfe:emit></nfe:infNFe><Signature/></nfe:NFe>"},
        {"declarações e xml:lang entre a raiz e a nota",
         "<enviNFe " + Ns +
             " versao=\"4.00\" xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><idLote>1"
             "</idLote><NFe " +
             Xsi + " xml:lang=\"pt-BR\"><infNFe Id=\"NFe1\">" + xNome +
             "</infNFe><Signature></Signature></NFe></enviNFe>"},
        {"declaração XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + NotaSimples(Ns, xNome)},
        {"BOM", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>" + NotaSimples(Ns, xNome)},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                           NotaSimples(Ns, "<emit><xNome>P\xE3o de a\xE7\xFA"
                                           "car</xNome></emit>")},
        {"Windows-1252", "<?xml version='1.0' encoding='windows-1252'?>" +
                             NotaSimples(Ns, "<det><vProd>\x80 12,50 \x96 p\xE3o</vProd></det>")},
        {"entidades e referências",
         NotaSimples(Ns, "<emit obs=\"a &amp; b &#233; &quot;c&quot; &lt;d&gt;\"><xNome>P&#227;o &amp; Cia "
                         "&lt;Ltda&gt; &quot;&apos; &#xE7;&#x20AC;</xNome></emit>")},
        {"CDATA", NotaSimples(Ns, "<infAdic><infCpl><![CDATA[<b>P\xC3\xA3o & Cia</b>]]></infCpl></infAdic>")},
        {"comentários",
         "<!-- gerado pelo emissor --><NFe " + Ns +
             "><infNFe Id=\"NFe1\"><!-- dentro --><ide><cUF>35</cUF></ide></infNFe><!-- fora -->"
             "<Signature></Signature></NFe>"},
        {"xml:lang na raiz", NotaSimples(Ns + " xml:lang=\"pt-BR\"", xNome)},
        {"espaços entre elementos",
         "<NFe " + Ns +
             "> <infNFe Id=\"NFe1\"> <ide> <cUF>35</cUF> </ide> </infNFe> <Signature></Signature> </NFe>"},
        {"o documento inteiro", NotaSimples(Ns + ' ' + Xsi, xNome), true, QStringLiteral("NFe"), QString()},
        {"atributos em ordem de maiúsculas", NotaSimples(Ns, "<det B=\"1\" a=\"2\"/>"), false},
    };
}

// What the person wrote: the file's text without its byte-order mark, its
// breaks and tabs, and the empty signature element.
QByteArray TextoDaPessoa(QByteArray Bytes) {
    // Drops a UTF-8 byte-order mark, three bytes, when present.
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        Bytes.remove(0, 3);
    // Line breaks and tabs go everywhere, including the one after an XML declaration, matching
    // what signing removes.
    for (const char c : {'\n', '\r', '\t'})
        Bytes.replace(QByteArray(1, c), QByteArray());
    // Both forms of the empty placeholder are removed, so the result compares with a signed file
    // whose signature has been cut out.
    return Bytes.replace("<Signature></Signature>", "").replace("<Signature/>", "");
}

QByteArray SemAssinatura(QByteArray Assinado) {
    // Only the filled signature carries an xmlns attribute, so the placeholder is never matched
    // here.
    const qsizetype inicio = Assinado.indexOf("<Signature xmlns=");
    const qsizetype fim = Assinado.indexOf("</Signature>", inicio);
    // Removes through the 12 characters of "</Signature>"; with no signature found, the bytes come
    // back unchanged.
    return inicio < 0 || fim < 0 ? Assinado : Assinado.remove(inicio, fim + 12 - inicio);
}

} // namespace

// Documents as other programs write them, read in their declared encoding,
// signed with each canonicaliser and hash, written back in that encoding and
// checked by xmlsec1: the signature verifies and the file still holds
// exactly what the person wrote.
TEST_F(Assinatura, DocumentsAsTheyComeFromDiskVerifyWithEitherCanonicaliser) {
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        for (const TOrvSignHash hash : {sha1, sha256}) {
            for (const DocumentoDeDisco& documento : DocumentosDeDisco()) {
                const std::string caso = std::string(documento.Nome) +
                                         (canon == cnOrvanta ? " Orvanta " : " LibXML2 ") +
                                         NomeHash(hash).toStdString();
                // DecodificaXML gives the text as UTF-8 with its declared encoding, and
                // CodificaXML writes the signed text back in that same encoding.
                const TDocumentoXML lido = DecodificaXML(documento.Bytes);
                const QByteArray assinado =
                    CodificaXML(a1->AssinaXMLUtf8(hash, lido.Utf8, documento.Elemento, documento.URI, {}, {}),
                                lido.Codificacao);
                // Checked for every canonicaliser, so the file must keep what was written even in
                // cases whose xmlsec1 check is skipped.
                EXPECT_EQ(SemAssinatura(assinado), TextoDaPessoa(documento.Bytes)) << caso;
                // Documents beyond the system's own canonical rules are not expected to verify
                // under cnOrvanta.
                if (canon == cnOrvanta && !documento.DentroDasRegrasProprias)
                    continue;
                const auto resultado = certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(),
                                                                      QStringLiteral("infNFe"));
                EXPECT_TRUE(resultado.Ok) << caso << '\n'
                                          << resultado.Saida.toStdString() << '\n'
                                          << assinado.toStdString();
            }
        }
    }
}

// With two elements of the signed name the reference's Id decides which one
// is digested; an Id must name exactly one element, of that name, and a
// signature without a reference covers the whole document.
TEST_F(Assinatura, TheReferenceNamesTheSignedElement) {
    // Two infNFe elements, the first with Id A and the second with the given Id, so "#B" has to
    // select the second one.
    const auto nota = [](const QString& IdSegunda) {
        return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"A\"><x>1</x>"
                              "</infNFe><infNFe Id=\"%1\"><x>2</x></infNFe><Signature/></NFe>")
            .arg(IdSegunda);
    };
    // Each row pairs one misuse with the exact refusal: a duplicated Id, an Id naming an element
    // of another name, no URI for an element that is not the root, and an unsupported xpointer
    // reference.
    const struct {
        QString Documento, Elemento, URI, Mensagem;
    } erros[] = {
        {nota(QStringLiteral("A")), QStringLiteral("infNFe"), QStringLiteral("#A"),
         QStringLiteral(
             "O XML traz mais de um elemento com Id=\"A\": a referência da assinatura seria ambígua.")},
        {nota(QStringLiteral("B")), QStringLiteral("x"), QStringLiteral("#B"),
         QStringLiteral("O elemento com Id=\"B\" é infNFe, não x.")},
        {nota(QStringLiteral("B")), QStringLiteral("infNFe"), QString(),
         QStringLiteral(
             "Sem referência (URI) a assinatura é do documento inteiro: o elemento assinado precisa "
             "ser a raiz do XML, NFe, não infNFe.")},
        {nota(QStringLiteral("B")), QStringLiteral("NFe"), QStringLiteral("#xpointer(/)"),
         QStringLiteral(
             "Referência #xpointer(/) não suportada: use \"#\" seguido do Id do elemento assinado, ou "
             "nenhuma para o documento inteiro.")},
    };
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        // Signing the second infNFe by "#B" must verify, showing the Id and not document order
        // picked the digested element.
        const QString assinado = a1->AssinaXML(sha256, nota(QStringLiteral("B")), QStringLiteral("infNFe"),
                                               QStringLiteral("#B"), {}, {});
        const auto resultado =
            certs_teste::VerificaComXmlsec(assinado, banco.ArquivoAutoridade(), QStringLiteral("infNFe"));
        EXPECT_TRUE(resultado.Ok) << resultado.Saida.toStdString();
        // Both canonicalisers must refuse with identical text; the canonicaliser value is printed
        // on failure.
        for (const auto& erro : erros)
            EXPECT_EQ(certs_teste::MensagemDoErro(
                          [&] { a1->AssinaXML(sha256, erro.Documento, erro.Elemento, erro.URI, {}, {}); }),
                      erro.Mensagem)
                << canon << ' ' << erro.URI.toStdString();
    }
}

// What no fiscal document carries and would make the work unbounded is
// refused before anything is digested, by either canonicaliser; so is a
// placeholder that is no element.
TEST_F(Assinatura, RefusesDocumentsNoSignatureCanHold) {
    // 20000 nested e elements, well past the 256-level limit.
    const QString profundo = QStringLiteral("<NFe>") + QStringLiteral("<e>").repeated(20000) +
                             QStringLiteral("</e>").repeated(20000) + QStringLiteral("<Signature/></NFe>");
    // Eleven doublings of a short text: enough to show it, little to expand.
    QString entidades = QStringLiteral("<!ENTITY e0 \"risos\">");
    // Each entity doubles the one before it, so e11 expands to 2048 copies of e0's text.
    for (int i = 1; i <= 11; ++i)
        entidades += QStringLiteral("<!ENTITY e%1 \"&e%2;&e%2;\">").arg(i).arg(i - 1);
    const QString dtd = QStringLiteral("<!DOCTYPE NFe [") + entidades +
                        QStringLiteral("]><NFe><infNFe Id=\"NFe1\">&e11;</infNFe><Signature/></NFe>");
    // The only Signature sits inside a comment, which is no element, so it counts as missing.
    const QString comentario =
        QStringLiteral("<NFe><infNFe Id=\"NFe1\">x</infNFe><!-- <Signature></Signature> --></NFe>");
    const struct {
        QString Documento, Mensagem;
    } casos[] = {
        {profundo, QStringLiteral("O XML passa de 256 níveis de elementos aninhados e não é aceito.")},
        {dtd,
         QStringLiteral("O XML traz uma DTD interna (<!DOCTYPE ... [ ... ]>), que documentos fiscais não "
                        "usam, e não é aceito.")},
        {comentario, QStringLiteral("Tag de assinatura Signature não encontrada no XML!")},
    };
    for (const TCanonLib canon : {cnOrvanta, cnLibXML2}) {
        Usa(cryCNG, canon);
        for (const auto& caso : casos)
            EXPECT_EQ(certs_teste::MensagemDoErro([&] {
                          // Every case is refused before any digest is taken, with the same
                          // message under either canonicaliser.
                          a1->AssinaXML(sha256, caso.Documento, QStringLiteral("infNFe"),
                                        QStringLiteral("#NFe1"), {}, {});
                      }),
                      caso.Mensagem)
                << canon;
    }
}
