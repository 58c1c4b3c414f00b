// The plain reader in front of expat: wherever it takes a document, the
// reading must be expat's to the byte, refusals included; whatever it leaves,
// expat reads as before.
#include "certs/NotaDezKB.h"
#include "certs/OrvCodificacaoXML.h"
#include "certs/OrvLeituraXML.h"
#include "certs/OrvModeloAssinatura.h"
#include "platform/OrvExcecoes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

std::string Texto(const QString& Texto) {
    return Texto.toStdString();
}

// Each attribute becomes name=[value] after a space, in stored order, so a difference in order
// also shows.
std::string Descricao(const TAtributosXML& Atributos) {
    std::string texto;
    for (const TAtributoXML& atributo : Atributos)
        texto += ' ' + Texto(atributo.Nome) + "=[" + Texto(atributo.Valor) + ']';
    return texto;
}

// Every field, so that a difference shows where it lies.
std::string Descricao(const TLeituraXML& Leitura) {
    // Two readings compare equal only when legibility, the element found, the root, the canonical
    // text and, if present, the context's declarations and xml attributes all match.
    std::string texto = Leitura.Legivel ? "legível" : "ilegível";
    texto += " achado=" + Texto(Leitura.Achado) + " raiz=" + Texto(Leitura.Raiz) +
             " canônico=" + Leitura.Canonico.toStdString();
    if (Leitura.Contexto)
        texto += " declarações:" + Descricao(Leitura.Contexto->Declaracoes) +
                 " xml:" + Descricao(Leitura.Contexto->AtributosXml);
    return texto;
}

// A refusal becomes text as well, so a refusal by one reader and a result from the other compare
// unequal, and the refusal messages themselves must agree.
std::string Descricao(const std::function<TLeituraXML()>& Leitura) {
    try {
        return Descricao(Leitura());
    } catch (const EOrvErro& erro) {
        return "recusado: " + Texto(erro.Mensagem());
    }
}

// LeXML gives expat's reading for every document, and the plain reader,
// where it answers, gives the same. True when it answered.
bool ConfereComExpat(const QByteArray& XML, const TPedidoLeitura& Pedido) {
    // LeXMLRapido gives nullopt for a document it does not take; LeXML must equal expat whichever
    // way it went.
    const std::string expat = Descricao([&] { return LeXMLExpat(XML, Pedido); });
    const std::optional<TLeituraXML> rapida = LeXMLRapido(XML, Pedido);
    const std::string escolhida = Descricao([&] { return LeXML(XML, Pedido); });
    const std::string pedido = Texto(Pedido.Elemento) + " Id=" + Texto(Pedido.Id) +
                               " lugar=" + std::to_string(Pedido.Lugar) +
                               (Pedido.Escreve ? "" : " sem escrita");
    EXPECT_EQ(escolhida, expat) << XML.toStdString() << '\n' << pedido;
    if (rapida) {
        EXPECT_EQ(Descricao(*rapida), expat) << XML.toStdString() << '\n' << pedido;
    }
    // The callers count or assert on this to know whether the plain reader took part.
    return rapida.has_value();
}

// The namespace attribute that the note seeds put on their elements.
const QByteArray Ns = R"(xmlns="http://www.portalfiscal.inf.br/nfe")";

// Documents in the plain form, each of the shapes signing meets.
const QByteArray Sementes[] = {
    certs_teste::NotaDezKB(7),
    R"(<?xml version="1.0" encoding="UTF-8"?><NFe )" + Ns +
        R"(><infNFe versao="4.00" Id="NFe1"><emit>)"
        "<xNome>P\xC3\xA3o &amp; Cia &lt;Ltda&gt;</xNome><vazio/></emit><det nItem=\"1\"><prod>"
        "<xProd>A\xC3\xA7\xC3\xBA\x63\x61r</xProd></prod></det></infNFe><Signature></Signature></NFe>",
    R"(<enviNFe )" + Ns + R"( versao="4.00"><idLote>1</idLote><NFe )" + Ns +
        R"(><infNFe Id="NFe1"><obs b='x &amp; "y"' a="&quot;&apos;"> z </obs></infNFe></NFe></enviNFe>)",
    // What signing reads the second time: the SignedInfo where it will stand.
    R"(<NFe )" + Ns +
        R"(><Signature xmlns="http://www.w3.org/2000/09/xmldsig#"><SignedInfo>)"
        R"(<CanonicalizationMethod Algorithm="http://www.w3.org/TR/2001/REC-xml-c14n-20010315"/>)"
        R"(<Reference URI="#NFe1"><DigestValue>q2Xv+/=</DigestValue></Reference></SignedInfo></Signature></NFe>)",
    R"(<nfe:NFe xmlns:nfe="urn:nfe" xmlns:xsi="urn:xsi" xml:lang="pt-BR"><nfe:infNFe Id="NFe1">)"
    R"(<c xml:space="preserve" xmlns:nfe="urn:outro"><d xmlns="">t</d></c></nfe:infNFe></nfe:NFe>)",
    "<?xml version='1.0' standalone='yes' ?>\n<a>\n\t<c x = \"1\"\ty='&gt;'\n/>\n</a>\n",
};

// The seeds of the reader's fuzz target, as read from disk and as decoded.
std::vector<QByteArray> CorpusDoFuzz() {
    std::vector<QByteArray> corpus;
    // The folder is given by the RENOVEX_CORPUS_LEITURA_XML macro; files that cannot be opened are
    // skipped.
    const QDir pasta(QStringLiteral(RENOVEX_CORPUS_LEITURA_XML));
    for (const QString& nome : pasta.entryList(QDir::Files)) {
        QFile arquivo(pasta.filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly))
            continue;
        corpus.push_back(arquivo.readAll());
        // Files that DecodificaXML refuses stay only as raw bytes; the others appear twice, once
        // raw and once as UTF-8.
        try {
            corpus.push_back(DecodificaXML(corpus.back()).Utf8);
        } catch (const EOrvErro&) {
            // Undecodable: only its bytes as they are.
        }
    }
    return corpus;
}

// Pieces that sit on the edges of the plain form.
const QByteArray Pedacos[] = {"<",
                              "&",
                              "\"",
                              "'",
                              "=",
                              ":",
                              " ",
                              "/>",
                              ">",
                              "]]>",
                              "]]",
                              "&amp;",
                              "&lt;",
                              "&quot;",
                              "&#233;",
                              "&#x41;",
                              "&nbsp;",
                              "&amp",
                              "\t",
                              "\n",
                              "\r",
                              "\r\n",
                              "\x01",
                              "\x7F",
                              "\xC3\xA9",
                              "\xC3",
                              "\xC2\x85",
                              "\xE2\x82\xAC",
                              "\xE2\x82",
                              "\xF0\x9F\x98\x80",
                              "\xF0\x9F\x98",
                              "\xC0\xAF",
                              "\xE0\x80\xAF",
                              "\xED\xA0\x80",
                              "\xEF\xBF\xBE",
                              "\xEF\xBF\xBF",
                              "\xEF\xBF\xBD",
                              "\xEF\xB7\x90",
                              "\xF0\x9F\xBF\xBE",
                              "\xF4\x8F\xBF\xBF",
                              "\xF4\x90\x80\x80",
                              "\xFF",
                              "<!-- c -->",
                              "<?pi x?>",
                              "<![CDATA[<x>]]>",
                              "<!DOCTYPE a>",
                              "<b>",
                              "</b>",
                              "<b/>",
                              "</c>",
                              "<x:y:z/>",
                              "<:a/>",
                              "<a:/>",
                              "<\xC3\xA9/>",
                              " Id=\"NFe1\"",
                              " a=\"1\"",
                              " xmlns:p=\"urn:p\"",
                              " xml:lang=\"en\"",
                              "<?xml version=\"1.0\"?>",
                              "\xEF\xBB\xBF"};

// Both ends are included: Ate itself can be drawn, so a draw equal to a document's size means its
// end.
qsizetype Sorteia(std::mt19937& Sorte, qsizetype Ate) {
    return std::uniform_int_distribution<qsizetype>(0, Ate)(Sorte);
}

// Half the time just after a tag, where text and the next tag begin.
qsizetype Posicao(const QByteArray& XML, std::mt19937& Sorte) {
    const qsizetype qualquer = Sorteia(Sorte, XML.size());
    if (Sorte() % 2 == 0)
        return qualquer;
    // lastIndexOf looks back from qualquer, so this is just after the last '>' at or before it;
    // with no '>' the plain draw stands.
    const qsizetype tag = XML.lastIndexOf('>', qualquer);
    return tag < 0 ? qualquer : tag + 1;
}

// Right after one of Padrao's matches, drawn.
qsizetype DepoisDeUm(const QByteArray& XML, const QRegularExpression& Padrao, std::mt19937& Sorte) {
    std::vector<qsizetype> fins;
    for (auto it = Padrao.globalMatch(QString::fromLatin1(XML)); it.hasNext();)
        fins.push_back(it.next().capturedEnd());
    // With no match it returns -1, which the callers take as nothing to do; otherwise one match
    // end is drawn uniformly.
    return fins.empty() ? -1 : fins[static_cast<size_t>(Sorteia(Sorte, qsizetype(fins.size()) - 1))];
}

// Makes one of seven edits per call, chosen by the generator: overwrite a byte, insert a piece
// from Pedacos, truncate, delete a byte, repeat an attribute, add Id="NFe1" after a tag name, or
// insert a run of nested p elements.
QByteArray Muta(QByteArray XML, std::mt19937& Sorte) {
    // Matches a space, an attribute name and a double-quoted value without '<', the shape the
    // seeds use.
    static const QRegularExpression atributo(QStringLiteral(R"( [A-Za-z_:][^ =<>/]*="[^"<]*")"));
    static const QRegularExpression nomeDeTag(QStringLiteral("<[A-Za-z_:][A-Za-z0-9._:-]*"));
    switch (Sorte() % 7) {
    case 0:
        // Posicao may return the size, one past the last byte, so min keeps the write inside.
        if (!XML.isEmpty())
            XML[std::min(Posicao(XML, Sorte), XML.size() - 1)] = static_cast<char>(Sorte());
        break;
    case 1:
        XML.insert(Posicao(XML, Sorte), Pedacos[Sorte() % std::size(Pedacos)]);
        break;
    case 2:
        // Drawing the full size leaves the document whole.
        XML.truncate(Sorteia(Sorte, XML.size()));
        break;
    case 3:
        if (!XML.isEmpty())
            XML.remove(Sorteia(Sorte, XML.size() - 1), 1);
        break;
    case 4:
        // An attribute twice on its element.
        if (const qsizetype fim = DepoisDeUm(XML, atributo, Sorte); fim >= 0) {
            // Steps back from the end of the match to the last '=' and to the space before it, and
            // inserts that slice again right after the match.
            const qsizetype inicio = XML.lastIndexOf(' ', XML.lastIndexOf('=', fim));
            XML.insert(fim, XML.sliced(inicio, fim - inicio));
        }
        break;
    case 5:
        // The Id asked for on one more element.
        if (const qsizetype fim = DepoisDeUm(XML, nomeDeTag, Sorte); fim >= 0)
            XML.insert(fim, R"( Id="NFe1")");
        break;
    case 6: {
        // Around the bound of nesting, wherever it lands.
        const qsizetype niveis = 240 + Sorteia(Sorte, 20);
        XML.insert(Posicao(XML, Sorte),
                   QByteArray("<p>").repeated(niveis) + QByteArray("</p>").repeated(niveis));
        break;
    }
    }
    return XML;
}

// Each document gets four requests. The first is infNFe at the Signature tag or, without one, at
// the middle. The second is infNFe with Id NFe1 at a drawn offset. The third is SignedInfo at an
// offset from -1 to the size, since drawing up to size+1 and subtracting one can give -1. The
// fourth is c without writing.
std::vector<TPedidoLeitura> Pedidos(const QByteArray& XML, std::mt19937& Sorte) {
    const qsizetype assinatura = XML.indexOf("<Signature");
    return {
        {.Elemento = QStringLiteral("infNFe"), .Lugar = assinatura >= 0 ? assinatura : XML.size() / 2},
        {.Elemento = QStringLiteral("infNFe"),
         .Id = QStringLiteral("NFe1"),
         .Lugar = Sorteia(Sorte, XML.size())},
        {.Elemento = QStringLiteral("SignedInfo"), .Lugar = Sorteia(Sorte, XML.size() + 1) - 1},
        {.Elemento = QStringLiteral("c"), .Lugar = Sorteia(Sorte, XML.size()), .Escreve = false},
    };
}

} // namespace

TEST(LeituraXMLSimples, SeedsAreReadWithoutExpatAndAsExpatReadsThem) {
    // A fixed seed makes the drawn offsets the same on every run; each seed, under every request,
    // must be taken by the plain reader.
    std::mt19937 sorte(23);
    for (const QByteArray& semente : Sementes) {
        for (const TPedidoLeitura& pedido : Pedidos(semente, sorte))
            EXPECT_TRUE(ConfereComExpat(semente, pedido)) << semente.toStdString();
    }
}

// What signing reads, the stripped note and then its SignedInfo where it
// will stand, is in the plain form: neither reading falls back on expat.
TEST(LeituraXMLSimples, SigningsTwoReadingsAreThePlainReaders) {
    QByteArray nota = certs_teste::NotaDezKB(3);
    // Cutting out the signature mark leaves the note as signing reads it first, with the request
    // placed where the mark stood.
    const TMarcaAssinatura marca = LocalizaMarcaAssinatura(nota);
    nota.remove(marca.Posicao, marca.Tamanho);
    const TPedidoLeitura pedido{
        .Elemento = QStringLiteral("infNFe"), .Id = QStringLiteral("NFe1"), .Lugar = marca.Posicao};
    ASSERT_TRUE(ConfereComExpat(nota, pedido));
    // Its context gives SignedInfoNoLugar the declarations and xml attributes in force where
    // SignedInfo will be placed.
    const TLeituraXML referencia = *LeXMLRapido(nota, pedido);
    ASSERT_TRUE(referencia.Contexto);
    // Both hash choices build a SignedInfo that must also be taken by the plain reader and read as
    // expat reads it.
    for (const TOrvSignHash hash : {sha1, sha256}) {
        const QByteArray modelo =
            ModeloAssinatura(hash, QStringLiteral("#NFe1"), QStringLiteral("Assinatura-1"), "q2Xv+/0=");
        EXPECT_TRUE(ConfereComExpat(SignedInfoNoLugar(TrechoSignedInfo(modelo), *referencia.Contexto),
                                    TPedidoLeitura{.Elemento = QStringLiteral("SignedInfo")}));
    }
}

// The heart of the contract, over the seeds, the fuzz corpus and thousands
// of their mutations: no reading of the plain reader differs from expat's.
TEST(LeituraXMLSimples, MutantsReadAsExpatReadsThem) {
    // The seeds come first, then the fuzz corpus. Each document gets a generator seeded by its
    // index, so a failing mutant can be rebuilt from the index and the mutation count.
    std::vector<QByteArray> corpus(std::begin(Sementes), std::end(Sementes));
    for (QByteArray& documento : CorpusDoFuzz())
        corpus.push_back(std::move(documento));
    int tomados = 0;
    for (size_t semente = 0; semente < corpus.size(); ++semente) {
        std::mt19937 sorte(static_cast<unsigned>(semente));
        // Up to 400 mutants per document, each from one to three edits; once the test has a
        // failure, no further mutants are made.
        for (int mutacao = 0; mutacao < 400 && !HasFailure(); ++mutacao) {
            QByteArray mutante = corpus[semente];
            for (int vezes = 1 + static_cast<int>(sorte() % 3); vezes > 0; --vezes)
                mutante = Muta(std::move(mutante), sorte);
            for (const TPedidoLeitura& pedido : Pedidos(mutante, sorte))
                tomados += ConfereComExpat(mutante, pedido);
        }
    }
    // The comparison means something only if the plain reader took part.
    EXPECT_GT(tomados, 1000);
}

// Each case is tried at four offsets: -1, 0, the first <c and the middle. Each is tried with and
// without an Id, and simples says whether the plain reader takes it; expat's reading is compared
// in every case.
TEST(LeituraXMLSimples, WhatIsAndIsNotThePlainReaders) {
    // 255 p levels plus c make 256, which is plain; the q around them makes 257, which is not.
    const QByteArray profundo = QByteArray("<p>").repeated(255) + "<c/>" + QByteArray("</p>").repeated(255);
    const QByteArray fundoDemais = "<q>" + profundo + "</q>";
    const struct {
        const char* caso;
        QByteArray xml;
        bool simples;
    } casos[] = {
        {"declaração com espaços e aspas simples",
         "<?xml  version = '1.0'  encoding = 'ISO-8859-1' ?><a><c/></a>", true},
        {"declaração sem versão", "<?xml encoding=\"UTF-8\"?><a/>", false},
        {"versão 1.1", "<?xml version=\"1.1\"?><a/>", false},
        {"standalone desconhecido", "<?xml version=\"1.0\" standalone=\"talvez\"?><a/>", false},
        {"partes fora de ordem", "<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"?><a/>", false},
        {"declaração após espaço", " <?xml version=\"1.0\"?><a/>", false},
        {"BOM", "\xEF\xBB\xBF<a/>", false},
        {"raiz vazia entre espaços", " \n\t<a/> \r\n", true},
        {"256 níveis", profundo, true},
        {"257 níveis: recusado", fundoDemais, false},
        {"referências predefinidas",
         "<a><c v=\"&lt;&amp;&gt;&quot;&apos;\">&lt;&amp;&gt;&quot;&apos;</c></a>", true},
        {"referência numérica no texto", "<a><c>&#233;</c></a>", false},
        {"referência numérica no valor", "<a><c v=\"&#233;\"/></a>", false},
        {"entidade não declarada", "<a><c>&nbsp;</c></a>", false},
        {"acentos e quatro bytes",
         "<a><c v=\"\xC3\xA9\xF0\x9F\x98\x80\">\xC3\xA7\xE2\x82\xAC\xEF\xB7\x90</c></a>", true},
        {"sobrelongo", "<a><c>\xC0\xAF</c></a>", false},
        {"surrogate", "<a><c>\xED\xA0\x80</c></a>", false},
        {"U+FFFE", "<a><c>\xEF\xBF\xBE</c></a>", false},
        {"além de U+10FFFF", "<a><c>\xF4\x90\x80\x80</c></a>", false},
        {"controle C0", "<a><c>\x01</c></a>", false},
        {"DEL e controle C1", "<a><c v=\"\x7F\xC2\x85\">\x7F\xC2\x85</c></a>", true},
        {"tab e LF no texto", "<a><c>1\t2\n3</c></a>", true},
        {"CR no texto", "<a><c>1\r\n2</c></a>", false},
        {"LF num valor", "<a><c v=\"1\n2\"/></a>", false},
        {"tab num valor", "<a><c v=\"1\t2\"/></a>", false},
        {"]]> no texto", "<a><c>]]></c></a>", false},
        {"] e ]] no texto", "<a><c>]x]]x</c></a>", true},
        {"> no valor e no texto", "<a><c v=\">\">></c></a>", true},
        {"< num valor", "<a><c v=\"<\"/></a>", false},
        {"atributo repetido", "<a><c v=\"1\" v=\"2\"/></a>", false},
        {"atributos sem espaço entre eles", "<a><c v=\"1\"w=\"2\"/></a>", false},
        {"comentário", "<a><!-- x --><c/></a>", false},
        {"instrução", "<a><?pi x?><c/></a>", false},
        {"CDATA", "<a><c><![CDATA[x]]></c></a>", false},
        {"DOCTYPE externo", "<!DOCTYPE a SYSTEM \"a.dtd\"><a><c/></a>", false},
        {"nome com dois-pontos demais", "<a><x:y:z/></a>", false},
        {"nome acentuado", "<a><\xC3\xA9/></a>", false},
        {"prefixo e xml:*", "<p:a xmlns:p=\"urn:p\" xml:lang=\"pt\"><c xml:space=\"preserve\"/></p:a>", true},
        {"fechamento trocado", "<a><c></a></c>", false},
        {"raiz aberta", "<a><c/>", false},
        {"duas raízes", "<a/><a/>", false},
        {"texto após a raiz", "<a/>x", false},
        {"vazio", "", false},
    };
    for (const auto& caso : casos) {
        for (const qsizetype lugar :
             {qsizetype(-1), qsizetype(0), caso.xml.indexOf("<c"), caso.xml.size() / 2}) {
            const TPedidoLeitura pedido{
                .Elemento = QStringLiteral("c"), .Id = QStringLiteral("NFe1"), .Lugar = lugar};
            EXPECT_EQ(ConfereComExpat(caso.xml, pedido), caso.simples) << caso.caso;
            // The same offsets without an Id must give the same answer, so for these documents the
            // Id does not decide whether the plain reader takes them.
            const TPedidoLeitura semId{.Elemento = QStringLiteral("c"), .Lugar = lugar};
            EXPECT_EQ(ConfereComExpat(caso.xml, semId), caso.simples) << caso.caso;
        }
    }
    // A second element with the Id asked for is expat's to refuse; asked
    // for nothing, the same document is plain.
    const QByteArray idRepetido = R"(<a><c Id="NFe1"/><d Id="NFe1"/></a>)";
    EXPECT_FALSE(ConfereComExpat(
        idRepetido, TPedidoLeitura{.Elemento = QStringLiteral("c"), .Id = QStringLiteral("NFe1")}));
    EXPECT_TRUE(ConfereComExpat(idRepetido, TPedidoLeitura{.Elemento = QStringLiteral("c")}));
}

// Where the signature goes decides what it inherits: every offset of a
// document, on the edges of tags, references and empty elements.
TEST(LeituraXMLSimples, ContextAtEveryOffsetIsExpats) {
    // A default and a prefixed namespace, xml:lang overridden on d, an entity reference in text,
    // an empty element and spaces outside the root give the offsets different edges to fall on.
    const QByteArray xml =
        R"(<?xml version="1.0"?> <a xmlns="urn:a" xml:lang="pt"><b xmlns:p="urn:p">x&amp;y)"
        R"(<c p:v="&quot;"/>z</b><d xml:lang="en"/> </a> )";
    // Runs from -1 to one past the size, so offsets outside the document are covered; the plain
    // reader must take every one.
    for (qsizetype lugar = -1; lugar <= xml.size() + 1; ++lugar) {
        EXPECT_TRUE(ConfereComExpat(xml, TPedidoLeitura{.Elemento = QStringLiteral("c"), .Lugar = lugar}))
            << lugar;
    }
    // One offset to make sure the comparison has something to compare.
    const std::optional<TLeituraXML> dentroDaReferencia =
        LeXMLRapido(xml, TPedidoLeitura{.Elemento = QStringLiteral("c"), .Lugar = xml.indexOf("amp;")});
    ASSERT_TRUE(dentroDaReferencia && dentroDaReferencia->Contexto);
    EXPECT_EQ(Descricao(dentroDaReferencia->Contexto->Declaracoes), " xmlns=[urn:a] xmlns:p=[urn:p]");
    EXPECT_EQ(dentroDaReferencia->Canonico,
              R"(<c xmlns="urn:a" xmlns:p="urn:p" p:v="&quot;" xml:lang="pt"></c>)");
}
