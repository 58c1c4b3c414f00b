#include "certs/MensagemDoErro.h"
#include "certs/OrvCanonicalizacao.h"
#include "certs/OrvLeituraXML.h"
#include "certs/OrvLibXML2.h"
#include "platform/OrvExcecoes.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

QString Orvanta(const QString& XML, const QString& Elemento) {
    return QString::fromUtf8(TCertFuncs::CanonOrvanta(XML, Elemento));
}

QString LibXML2(const QString& XML, const QString& Elemento) {
    return QString::fromUtf8(TCertFuncs::CanonLibXML2(XML, Elemento));
}

// Fiscal documents as they are signed, and the shapes of what an element
// inherits from above, on which the two canonicalisers must agree byte for
// byte: each element named "c" or, where there is none, "infNFe".
const QString Documentos[] = {
    QStringLiteral(
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe1\"><emit>"
        "<xNome>Pão &amp; Cia &lt;Ltda&gt;</xNome><vazio/></emit><det nItem=\"1\"><prod>"
        "<xProd>Açúcar</xProd></prod></det></infNFe></NFe>"),
    QStringLiteral(
        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe2\"><obs b=\"x &amp; y\" "
        "a=\"&quot;\">z</obs></infNFe></NFe></enviNFe>"),
    // The default namespace before the prefixed ones, as many generators
    // write the root.
    QStringLiteral("<NFe xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe3\">x</infNFe></NFe>"),
    // Only ancestors pass declarations on, the nearest one winning; a
    // sibling's stay with it.
    QStringLiteral("<a xmlns:p=\"urn:um\"><s xmlns:q=\"urn:q\"/><b xmlns:p=\"urn:dois\"><c/></b></a>"),
    // An emptied default namespace declares nothing.
    QStringLiteral("<a xmlns=\"urn:a\"><c xmlns=\"\"><d/></c></a>"),
    // xml:* attributes are inherited, the nearest winning.
    QStringLiteral("<a xml:lang=\"pt-BR\" xml:space=\"preserve\"><b xml:lang=\"en\"><c Id=\"1\"/></b></a>"),
    // Blanks between elements, comments, CDATA and references.
    QStringLiteral("<a><c> <d>&#233;&#xE7;&gt;</d> <!-- nota --><![CDATA[<b> & ]]></c></a>"),
};

} // namespace

TEST(Canonicalizacao, BothCanonicalisersAgreeOnFiscalDocuments) {
    for (const QString& documento : Documentos) {
        for (const QString& elemento : {QStringLiteral("infNFe"), QStringLiteral("c")}) {
            if (!documento.contains(QLatin1Char('<') + elemento))
                continue;
            EXPECT_EQ(Orvanta(documento, elemento), LibXML2(documento, elemento))
                << documento.toStdString() << ' ' << elemento.toStdString();
        }
    }
}

TEST(CanonOrvanta, DeclarationsOfTheWayGoOnTheTopElementOnly) {
    const QString xml = QStringLiteral("<a xmlns:z=\"urn:z\"><b xmlns:y=\"urn:y\" n=\"1\"><c "
                                       "xmlns:z=\"urn:z\" Id=\"c1\"><d xmlns:y=\"urn:y\" "
                                       "xmlns:w=\"urn:w\">t</d></c></b></a>");
    EXPECT_EQ(
        Orvanta(xml, QStringLiteral("c")),
        QStringLiteral("<c xmlns:y=\"urn:y\" xmlns:z=\"urn:z\" Id=\"c1\"><d xmlns:w=\"urn:w\">t</d></c>"));
    // The names compare with their case.
    EXPECT_TRUE(certs_teste::MensagemDoErro([&] {
                    Orvanta(xml, QStringLiteral("C"));
                }).contains(QStringLiteral("não encontrado")));
}

TEST(CanonOrvanta, Serialisation) {
    const struct {
        const char* xml;
        const char* canonico;
    } casos[] = {
        // Attributes sorted without regard to case; empty elements written out.
        {"<e b=\"2\" C=\"3\" a=\"1\"/>", "<e a=\"1\" b=\"2\" C=\"3\"></e>"},
        {"<e>a &amp; b &lt; c &gt; d</e>", "<e>a &amp; b &lt; c &gt; d</e>"},
        // A carriage return kept by a reference becomes a line feed.
        {"<e>x&#13;y&#13;&#10;z</e>", "<e>x\ny\nz</e>"},
        // ... and only the line feed right after it goes with it: markup
        // between them, or a second line feed, keeps the breaks apart.
        {"<e>x&#13;<b/>&#10;y&#13;&#10;&#10;z</e>", "<e>x\n<b></b>\ny\n\nz</e>"},
        // Tabs and line breaks in a value become blanks.
        {"<e v=\"a&#9;b&#10;c\"/>", "<e v=\"a b c\"></e>"},
        // An ampersand, a less-than sign or a quote in a value is escaped, as
        // every verifier canonicalises it.
        {"<e v=\"x &amp; y &lt; &quot;z&quot;\"/>", "<e v=\"x &amp; y &lt; &quot;z&quot;\"></e>"},
        // Canonical XML without comments; processing instructions kept.
        {"<e><!-- nota --><?alvo dado?>t</e>", "<e><?alvo dado?>t</e>"},
        {"<e><![CDATA[<b> & c]]></e>", "<e>&lt;b&gt; &amp; c</e>"},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(Orvanta(QString::fromUtf8(caso.xml), QStringLiteral("e")), QString::fromUtf8(caso.canonico))
            << caso.xml;
}

// What comes before the document element (the declaration, comments,
// processing instructions) is passed over; a text that does not parse has
// nothing to find.
TEST(CanonOrvanta, SearchStartsAtTheDocumentElement) {
    for (const char* xml : {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><e/>", "<!-- antes --><?pi x?><e/>",
                            "<?xml version=\"1.0\"?><!DOCTYPE e SYSTEM \"e.dtd\"><r><e/></r>"})
        EXPECT_EQ(Orvanta(QString::fromUtf8(xml), QStringLiteral("e")), QStringLiteral("<e></e>")) << xml;
    const QString mensagem = QStringLiteral("Elemento e não encontrado pra canonicalização XML Orvanta.");
    for (const char* xml : {"<a/><e/>", "<a><b/></a>", "não é XML", "<a><e></a>"})
        EXPECT_EQ(certs_teste::MensagemDoErro([&] { Orvanta(QString::fromUtf8(xml), QStringLiteral("e")); }),
                  mensagem)
            << xml;
}

// Nesting is bounded where fiscal documents never reach; the reading is a
// loop, so the bound is a choice, not a stack's limit.
TEST(CanonOrvanta, NestingBoundedAtItsDepth) {
    const auto aninhado = [](int Niveis) {
        return QStringLiteral("<e>").repeated(Niveis) + QStringLiteral("</e>").repeated(Niveis);
    };
    EXPECT_EQ(Orvanta(aninhado(ProfundidadeMaximaXML), QStringLiteral("e")), aninhado(ProfundidadeMaximaXML));
    EXPECT_EQ(certs_teste::MensagemDoErro(
                  [&] { Orvanta(aninhado(ProfundidadeMaximaXML + 1), QStringLiteral("e")); }),
              QStringLiteral("O XML passa de 256 níveis de elementos aninhados e não é aceito."));
}

// Entities of an internal subset would expand in the canonical form without
// bound; an external identifier alone is never fetched and does no harm.
TEST(Canonicalizacao, InternalDtdRefusedByBoth) {
    const QString dtd = QStringLiteral("<!DOCTYPE a [<!ENTITY b \"bb\"><!ENTITY c \"&b;&b;\">]><a>&c;</a>");
    const QString mensagem =
        QStringLiteral("O XML traz uma DTD interna (<!DOCTYPE ... [ ... ]>), que documentos "
                       "fiscais não usam, e não é aceito.");
    EXPECT_EQ(certs_teste::MensagemDoErro([&] { Orvanta(dtd, QStringLiteral("a")); }), mensagem);
    EXPECT_EQ(certs_teste::MensagemDoErro([&] { LibXML2(dtd, QStringLiteral("a")); }), mensagem);
    const QString externa = QStringLiteral("<!DOCTYPE a SYSTEM \"a[1].dtd\"><a>x</a>");
    EXPECT_EQ(Orvanta(externa, QStringLiteral("a")), QStringLiteral("<a>x</a>"));
    EXPECT_EQ(LibXML2(externa, QStringLiteral("a")), QStringLiteral("<a>x</a>"));
}

TEST(CanonLibXML2, EverySubtreeOfTheName) {
    EXPECT_EQ(LibXML2(QStringLiteral("<r xmlns=\"urn:r\"><x>1</x><y><x a=\"2\">3</x></y></r>"),
                      QStringLiteral("x")),
              QStringLiteral("<x xmlns=\"urn:r\">1</x><x xmlns=\"urn:r\" a=\"2\">3</x>"));
    // The XML declaration and the comments stay out.
    EXPECT_EQ(LibXML2(QStringLiteral("<?xml version=\"1.0\"?><r><!--c--><x/></r>"), QStringLiteral("r")),
              QStringLiteral("<r><x></x></r>"));
}

TEST(CanonLibXML2, Errors) {
    const struct {
        const char* xml;
        const char* elemento;
        QString mensagem;
    } casos[] = {
        // Fails as UTF-8, and as ISO-8859-1 too.
        {"<a>€ sem fim", "a", QStringLiteral("Erro ao carregar XML para canonicalização C14N!")},
        {"<a/>", "b", QStringLiteral("Nenhum elemento encontrado.")},
        // A quote cannot be part of a name; it must not reach the expression.
        {"<a/>", "a']|//*['", QStringLiteral("Nenhum elemento encontrado.")},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(certs_teste::MensagemDoErro(
                      [&] { LibXML2(QString::fromUtf8(caso.xml), QString::fromUtf8(caso.elemento)); }),
                  caso.mensagem)
            << caso.xml;
}

TEST(CanonLibXML2, MissingLibraryNamesThePackage) {
    DefineArquivoLibXML2(QStringLiteral("libxml2-que-nao-existe.so.2"));
    const QString mensagem =
        certs_teste::MensagemDoErro([] { LibXML2(QStringLiteral("<a/>"), QStringLiteral("a")); });
    EXPECT_TRUE(mensagem.startsWith(
        QStringLiteral("Não foi carregar biblioteca LibXML2 para canonicalização de XMLs.\r\n\r\n")))
        << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(QStringLiteral("pacote Debian \"libxml2\""))) << mensagem.toStdString();

    // A library without libxml2's functions does not count as loaded.
    DefineArquivoLibXML2(QStringLiteral("libz.so.1"));
    EXPECT_EQ(certs_teste::MensagemDoErro([] { CarregaLibXML2(); }),
              QStringLiteral("Erro ao carregar função \"xmlXPathNewContext\" da biblioteca LibXML2."));
    DefineArquivoLibXML2(QStringLiteral("libxml2.so.2"));
    EXPECT_TRUE(CarregaLibXML2());
}

TEST(CanonLibXML2, AskedAgainUntilTheLibraryIsThere) {
    DefineArquivoLibXML2(QStringLiteral("libxml2-que-nao-existe.so.2"));
    QStringList motivos;
    // The person installs the package after the first question.
    EXPECT_TRUE(CarregaLibXML2([&](const QString& motivo) {
        motivos << motivo;
        DefineArquivoLibXML2(QStringLiteral("libxml2.so.2"));
        return true;
    }));
    ASSERT_EQ(motivos.size(), 1);
    EXPECT_TRUE(motivos[0].contains(QStringLiteral("libxml2-que-nao-existe.so.2")));
}

TEST(Canonicalizacao, SettingsChooseTheCanonicaliser) {
    EXPECT_EQ(TCertFuncs::DefCanon(), cnOrvanta);
    const std::pair<TCanonLib, bool> casos[] = {{cnAuto, true},
                                                {cnOrvanta, true},
                                                {cnLibXML2, true},
                                                {static_cast<TCanonLib>(3), false},
                                                {static_cast<TCanonLib>(-1), false}};
    for (const auto& [lib, compativel] : casos)
        EXPECT_EQ(TCertFuncs::IsCanonCompat(lib), compativel) << lib;
}
