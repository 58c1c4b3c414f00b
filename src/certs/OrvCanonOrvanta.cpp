// The system's own canonical form of an element, written from Qt's DOM.
#include "certs/OrvCanonicalizacao.h"
#include "platform/OrvExcecoes.h"

#include <QCollator>
#include <QDomDocument>
#include <QLocale>
#include <algorithm>

namespace {

// Tabs and line breaks of a value become one blank each.
QString SemQuebras(QString Valor) {
    Valor.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        Valor.replace(c, QLatin1Char(' '));
    return Valor;
}

// The characters that would end or break a quoted value; written raw they
// give a text that no verifier canonicalises the same way.
QString EscapaAtributo(QString Valor) {
    Valor.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    Valor.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    Valor.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return Valor;
}

QString EscapaTexto(QString Texto) {
    Texto.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    Texto.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    Texto.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    Texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Texto;
}

bool EDeclaracao(const QString& Nome) {
    return Nome.toLower().startsWith(QLatin1String("xmlns"));
}

QString TextoAtributo(const QDomAttr& Atributo) {
    return Atributo.name() + QStringLiteral("=\"") + EscapaAtributo(SemQuebras(Atributo.value())) +
           QLatin1Char('"');
}

// A list of name="value" texts kept sorted without regard to case, in the
// order of the locale, each text once.
class TListaOrdenada {
public:
    void Adiciona(const QString& Texto) {
        if (!FTextos.contains(Texto))
            FTextos.append(Texto);
    }
    bool Contem(const QString& Texto) const { return FTextos.contains(Texto); }
    QStringList Ordenados() const {
        QStringList textos = FTextos;
        const QCollator& collator = Collator();
        std::stable_sort(textos.begin(), textos.end(),
                         [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
        return textos;
    }

private:
    // Made once per thread: a collator is costly to build and not to be
    // shared between threads.
    static const QCollator& Collator() {
        thread_local const QCollator collator = [] {
            QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }();
        return collator;
    }

    QStringList FTextos;
};

// Depth first from Node: the element named Elemento, noting in Herdadas the
// declarations of every element visited on the way, itself included.
QDomElement Procura(const QDomNode& No, const QString& Elemento, TListaOrdenada& Herdadas) {
    if (!No.isElement())
        return {};
    const QDomElement elemento = No.toElement();
    const QDomNamedNodeMap atributos = elemento.attributes();
    for (int i = 0; i < atributos.count(); ++i) {
        const QDomAttr atributo = atributos.item(i).toAttr();
        if (EDeclaracao(atributo.name()))
            Herdadas.Adiciona(TextoAtributo(atributo));
    }
    if (elemento.tagName() == Elemento)
        return elemento;
    for (QDomNode filho = No.firstChild(); !filho.isNull(); filho = filho.nextSibling()) {
        const QDomElement achado = Procura(filho, Elemento, Herdadas);
        if (!achado.isNull())
            return achado;
    }
    return {};
}

class TEscritor {
public:
    explicit TEscritor(const TListaOrdenada& Herdadas) : FHerdadas(Herdadas) {}

    void Escreve(const QDomNode& No, bool Topo) {
        if (No.isText() || No.isCDATASection()) {
            FSaida += EscapaTexto(No.nodeValue());
            return;
        }
        // Canonical XML without comments, as the signature declares it.
        if (No.isComment())
            return;
        if (No.isProcessingInstruction()) {
            const QDomProcessingInstruction instrucao = No.toProcessingInstruction();
            FSaida += QStringLiteral("<?") + instrucao.target() + QLatin1Char(' ') + instrucao.data() +
                      QStringLiteral("?>");
            return;
        }
        FSaida += QLatin1Char('<') + No.nodeName();
        EscreveAtributos(No, Topo);
        FSaida += QLatin1Char('>');
        for (QDomNode filho = No.firstChild(); !filho.isNull(); filho = filho.nextSibling())
            Escreve(filho, false);
        FSaida += QStringLiteral("</") + No.nodeName() + QLatin1Char('>');
    }

    const QString& Saida() const { return FSaida; }

private:
    // Declarations first, then the other attributes, each list sorted. The
    // top element carries every declaration inherited on the way to it; the
    // others leave out those already there.
    void EscreveAtributos(const QDomNode& No, bool Topo) {
        TListaOrdenada declaracoes = Topo ? FHerdadas : TListaOrdenada();
        TListaOrdenada outros;
        const QDomNamedNodeMap atributos = No.attributes();
        for (int i = 0; i < atributos.count(); ++i) {
            const QDomAttr atributo = atributos.item(i).toAttr();
            const QString texto = TextoAtributo(atributo);
            if (!EDeclaracao(atributo.name()))
                outros.Adiciona(texto);
            else if (Topo || !FHerdadas.Contem(texto))
                declaracoes.Adiciona(texto);
        }
        for (const QStringList& lista : {declaracoes.Ordenados(), outros.Ordenados()}) {
            for (const QString& texto : lista)
                FSaida += QLatin1Char(' ') + texto.trimmed();
        }
    }

    const TListaOrdenada& FHerdadas;
    QString FSaida;
};

} // namespace

QByteArray TCertFuncs::CanonOrvanta(const QString& XML, const QString& Elemento) {
    // A text that does not parse has no element to find.
    QDomDocument documento;
    documento.setContent(XML, false);
    TListaOrdenada herdadas;
    const QDomElement elemento = Procura(documento.firstChild(), Elemento, herdadas);
    if (elemento.isNull())
        throw EOrvErro(
            QStringLiteral("Elemento %1 não encontrado pra canonicalização XML Orvanta.").arg(Elemento));
    TEscritor escritor(herdadas);
    escritor.Escreve(elemento, true);
    return escritor.Saida().toUtf8();
}
