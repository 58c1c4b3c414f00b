#include "certs/OrvLeituraXML.h"

#include "platform/OrvExcecoes.h"

#include <QCollator>
#include <QLocale>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

bool EDeclaracao(QStringView Nome) {
    return Nome.startsWith(u"xmlns", Qt::CaseInsensitive);
}

bool EAtributoXml(QStringView Nome) {
    return Nome.startsWith(u"xml:");
}

// Tabs and line breaks of a value become one blank each.
QString SemQuebras(QString Valor) {
    Valor.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (const QChar c : {QLatin1Char('\t'), QLatin1Char('\r'), QLatin1Char('\n')})
        Valor.replace(c, QLatin1Char(' '));
    return Valor;
}

void EscreveTexto(QStringView Texto, QString& Saida) {
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const QChar c = Texto[i];
        switch (c.unicode()) {
        case '&':
            Saida += QLatin1String("&amp;");
            break;
        case '<':
            Saida += QLatin1String("&lt;");
            break;
        case '>':
            Saida += QLatin1String("&gt;");
            break;
        case '\r':
            // A CR that a reference kept: alone it becomes a line feed; before
            // a line feed it goes.
            if (i + 1 >= Texto.size() || Texto[i + 1] != QLatin1Char('\n'))
                Saida += QLatin1Char('\n');
            break;
        default:
            Saida += c;
        }
    }
}

QString TextoAtributo(const TAtributoXML& Atributo) {
    return Atributo.Nome + QStringLiteral("=\"") + EscapaAtributoXML(SemQuebras(Atributo.Valor)) +
           QLatin1Char('"');
}

// By name without regard to case, in the order of the locale; names equal so
// by their characters, as Canonical XML orders them. A name goes before the
// longer names it begins, so the default namespace comes before prefixed
// ones.
void Ordena(TAtributosXML& Atributos) {
    // Made once per thread: a collator is costly to build and not to be
    // shared between threads.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    std::sort(Atributos.begin(), Atributos.end(), [](const TAtributoXML& a, const TAtributoXML& b) {
        const int ordem = collator.compare(a.Nome, b.Nome);
        return ordem != 0 ? ordem < 0 : a.Nome < b.Nome;
    });
}

// Later entries override earlier ones of the same name.
void Acumula(TAtributosXML& Destino, const TAtributosXML& Origem) {
    for (const TAtributoXML& atributo : Origem) {
        const auto mesmo = std::find_if(Destino.begin(), Destino.end(),
                                        [&](const TAtributoXML& a) { return a.Nome == atributo.Nome; });
        if (mesmo == Destino.end())
            Destino.push_back(atributo);
        else
            mesmo->Valor = atributo.Valor;
    }
}

// One open element: what it passes on to its descendants.
struct TQuadro {
    TContextoXML Proprio;
};

TContextoXML ContextoDa(const std::vector<TQuadro>& Pilha) {
    TContextoXML contexto;
    for (const TQuadro& quadro : Pilha) {
        Acumula(contexto.Declaracoes, quadro.Proprio.Declaracoes);
        Acumula(contexto.AtributosXml, quadro.Proprio.AtributosXml);
    }
    return contexto;
}

// Writes the element found and its content.
class TEscritor {
public:
    // The element found: it carries everything in scope on it.
    void AbreTopo(const TAtributosXML& Atributos, QStringView Nome, const TContextoXML& Contexto) {
        FHerdadas = Contexto.Declaracoes;
        // An empty default namespace declares nothing in scope.
        std::erase_if(FHerdadas,
                      [](const TAtributoXML& a) { return a.Nome == u"xmlns" && a.Valor.isEmpty(); });
        TAtributosXML outros = SemDeclaracoes(Atributos);
        for (const TAtributoXML& herdado : Contexto.AtributosXml) {
            if (std::none_of(outros.begin(), outros.end(),
                             [&](const TAtributoXML& a) { return a.Nome == herdado.Nome; }))
                outros.push_back(herdado);
        }
        Escreve(Nome, FHerdadas, std::move(outros));
    }

    // Inside it, a declaration already in scope on the top is left out.
    void Abre(const TAtributosXML& Atributos, QStringView Nome) {
        TAtributosXML declaracoes;
        for (const TAtributoXML& atributo : Atributos) {
            if (EDeclaracao(atributo.Nome) && !Herdada(atributo))
                declaracoes.push_back(atributo);
        }
        Escreve(Nome, std::move(declaracoes), SemDeclaracoes(Atributos));
    }

    void Fecha(QStringView Nome) {
        FSaida += QStringLiteral("</");
        FSaida += Nome;
        FSaida += QLatin1Char('>');
    }

    void Texto(QStringView Texto) { EscreveTexto(Texto, FSaida); }

    void Instrucao(QStringView Alvo, QStringView Dados) {
        FSaida += QStringLiteral("<?");
        FSaida += Alvo;
        FSaida += QLatin1Char(' ');
        FSaida += Dados;
        FSaida += QStringLiteral("?>");
    }

    QByteArray Resultado() const { return FSaida.toUtf8(); }

private:
    static TAtributosXML SemDeclaracoes(const TAtributosXML& Atributos) {
        TAtributosXML outros;
        std::copy_if(Atributos.begin(), Atributos.end(), std::back_inserter(outros),
                     [](const TAtributoXML& a) { return !EDeclaracao(a.Nome); });
        return outros;
    }

    bool Herdada(const TAtributoXML& Declaracao) const {
        const QString texto = TextoAtributo(Declaracao);
        return std::any_of(FHerdadas.begin(), FHerdadas.end(),
                           [&](const TAtributoXML& a) { return TextoAtributo(a) == texto; });
    }

    void Escreve(QStringView Nome, TAtributosXML Declaracoes, TAtributosXML Outros) {
        FSaida += QLatin1Char('<');
        FSaida += Nome;
        for (TAtributosXML* lista : {&Declaracoes, &Outros}) {
            Ordena(*lista);
            for (const TAtributoXML& atributo : *lista) {
                FSaida += QLatin1Char(' ');
                FSaida += TextoAtributo(atributo);
            }
        }
        FSaida += QLatin1Char('>');
    }

    TAtributosXML FHerdadas;
    QString FSaida;
};

// Whether a DOCTYPE declaration carries declarations of its own between
// brackets (quoted identifiers may hold any character).
bool TemSubconjuntoInterno(QStringView Dtd) {
    QChar aspas;
    for (const QChar c : Dtd) {
        if (!aspas.isNull()) {
            if (c == aspas)
                aspas = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            aspas = c;
        } else if (c == QLatin1Char('[')) {
            return true;
        }
    }
    return false;
}

class TLeitor {
public:
    TLeitor(const QString& XML, const TPedidoLeitura& Pedido) : FLeitor(XML), FPedido(Pedido) {
        // Declarations are read as the attributes they are written as.
        FLeitor.setNamespaceProcessing(false);
        // Outside the text a "<" only opens markup, so an offset right after
        // one is inside a tag; that tag's token may start there, its "<" read
        // with the text before it.
        FLugarNaMarcacao =
            Pedido.Lugar > 0 && Pedido.Lugar <= XML.size() && XML.at(Pedido.Lugar - 1) == QLatin1Char('<');
    }

    TLeituraXML Le() {
        qint64 inicio = 0;
        while (!FLeitor.atEnd()) {
            const QXmlStreamReader::TokenType tipo = FLeitor.readNext();
            NotaLugar(tipo, inicio);
            Trata(tipo);
            inicio = FLeitor.characterOffset();
        }
        if (FLeitor.hasError())
            return {};
        FResultado.Legivel = true;
        if (FEscritor)
            FResultado.Canonico = FEscritor->Resultado();
        return std::move(FResultado);
    }

private:
    // The context of the offset asked for is the one before the first token
    // that ends past it; only text may span it.
    void NotaLugar(QXmlStreamReader::TokenType Tipo, qint64 Inicio) {
        if (FLugarVisto || FPedido.Lugar < 0 || FLeitor.characterOffset() <= FPedido.Lugar)
            return;
        FLugarVisto = true;
        const bool dentroDoToken = Inicio < FPedido.Lugar || FLugarNaMarcacao;
        const bool textoSimples = Tipo == QXmlStreamReader::Characters && !FLeitor.isCDATA();
        if (!FPilha.empty() && (!dentroDoToken || textoSimples))
            FResultado.Contexto = ContextoDa(FPilha);
    }

    void Trata(QXmlStreamReader::TokenType Tipo) {
        switch (Tipo) {
        case QXmlStreamReader::DTD:
            if (TemSubconjuntoInterno(FLeitor.text()))
                RecusaDtdInterna();
            break;
        case QXmlStreamReader::StartElement:
            Abre();
            break;
        case QXmlStreamReader::EndElement:
            if (Escrevendo())
                FEscritor->Fecha(FLeitor.qualifiedName());
            if (FPilha.size() == FProfundidadeTopo)
                FProfundidadeTopo = 0;
            FPilha.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (Escrevendo())
                FEscritor->Texto(FLeitor.text());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            if (Escrevendo())
                FEscritor->Instrucao(FLeitor.processingInstructionTarget(),
                                     FLeitor.processingInstructionData());
            break;
        case QXmlStreamReader::EntityReference:
            // Only a DTD declares entities, and none is read.
            FLeitor.raiseError(QStringLiteral("entidade não declarada"));
            break;
        default:
            // Comments are left out, as Canonical XML without comments has it.
            break;
        }
    }

    void Abre() {
        if (FPilha.size() >= ProfundidadeMaximaXML)
            throw EOrvErro(QStringLiteral("O XML passa de %1 níveis de elementos aninhados e não é aceito.")
                               .arg(ProfundidadeMaximaXML));
        const QString nome = FLeitor.qualifiedName().toString();
        const TAtributosXML atributos = Atributos();
        FPilha.push_back(TQuadro{Herdaveis(atributos)});
        if (FPilha.size() == 1)
            FResultado.Raiz = nome;
        const bool comId = !FPedido.Id.isEmpty() && ValorDoId(atributos) == FPedido.Id;
        if (comId && FIdVisto)
            throw EOrvErro(QStringLiteral("O XML traz mais de um elemento com Id=\"%1\": a referência da "
                                          "assinatura seria ambígua.")
                               .arg(FPedido.Id));
        FIdVisto = FIdVisto || comId;
        if (Escrevendo()) {
            FEscritor->Abre(atributos, nome);
            return;
        }
        const bool procurado = FPedido.Id.isEmpty() ? nome == FPedido.Elemento : comId;
        if (!procurado || !FResultado.Achado.isEmpty())
            return;
        FResultado.Achado = nome;
        FResultado.ProfundidadeAchado = static_cast<int>(FPilha.size());
        if (!FPedido.Escreve)
            return;
        FProfundidadeTopo = FPilha.size();
        FEscritor.emplace();
        FEscritor->AbreTopo(atributos, nome, ContextoDa(FPilha));
    }

    TAtributosXML Atributos() const {
        TAtributosXML atributos;
        for (const QXmlStreamAttribute& atributo : FLeitor.attributes())
            atributos.push_back({atributo.qualifiedName().toString(), atributo.value().toString()});
        return atributos;
    }

    static TContextoXML Herdaveis(const TAtributosXML& Atributos) {
        TContextoXML proprio;
        for (const TAtributoXML& atributo : Atributos) {
            if (EDeclaracao(atributo.Nome))
                proprio.Declaracoes.push_back(atributo);
            else if (EAtributoXml(atributo.Nome))
                proprio.AtributosXml.push_back(atributo);
        }
        return proprio;
    }

    static QString ValorDoId(const TAtributosXML& Atributos) {
        const auto id = std::find_if(Atributos.begin(), Atributos.end(),
                                     [](const TAtributoXML& a) { return a.Nome == u"Id"; });
        return id == Atributos.end() ? QString() : id->Valor;
    }

    bool Escrevendo() const { return FProfundidadeTopo != 0; }

    QXmlStreamReader FLeitor;
    const TPedidoLeitura& FPedido;
    TLeituraXML FResultado;
    std::vector<TQuadro> FPilha;
    // How deep the element being written stands; 0 when none is.
    size_t FProfundidadeTopo = 0;
    std::optional<TEscritor> FEscritor;
    bool FLugarVisto = false;
    bool FLugarNaMarcacao = false;
    bool FIdVisto = false;
};

} // namespace

TLeituraXML LeXML(const QString& XML, const TPedidoLeitura& Pedido) {
    return TLeitor(XML, Pedido).Le();
}

void RecusaDtdInterna() {
    // Entities declared there can make a few bytes expand without bound.
    throw EOrvErro(
        QStringLiteral("O XML traz uma DTD interna (<!DOCTYPE ... [ ... ]>), que documentos fiscais "
                       "não usam, e não é aceito."));
}

// The characters that would end or break a quoted value; written raw they
// give a text that no verifier canonicalises the same way.
QString EscapaAtributoXML(QString Valor) {
    Valor.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    Valor.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    Valor.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return Valor;
}

QString EscapaValorXML(QString Valor) {
    Valor = EscapaAtributoXML(std::move(Valor));
    Valor.replace(QLatin1Char('\t'), QLatin1String("&#9;"));
    Valor.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    Valor.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    return Valor;
}
