#include "certs/OrvLeituraXML.h"

#include "platform/OrvExcecoes.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>

namespace {

// An attribute as the reader holds it, until its next token.
struct TVisto {
    QStringView Nome;
    QStringView Valor;
};
using TVistos = std::vector<TVisto>;

bool EDeclaracao(QStringView Nome) {
    return Nome.startsWith(u"xmlns", Qt::CaseInsensitive);
}

bool EAtributoXml(QStringView Nome) {
    return Nome.startsWith(u"xml:");
}

// Texto copied in runs; a character for which Troca answers a text is
// written as that text instead. A CR LF counts as one CR.
template <typename Funcao> void CopiaTrocando(QStringView Texto, QString& Saida, Funcao Troca) {
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const char* troca = Troca(Texto[i].unicode());
        if (!troca)
            continue;
        Saida += Texto.sliced(inicio, i - inicio);
        Saida += QLatin1String(troca);
        if (Texto[i] == u'\r' && i + 1 < Texto.size() && Texto[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    Saida += Texto.sliced(inicio);
}

// Text in canonical form; a CR that a reference kept becomes a line feed.
void EscreveTexto(QStringView Texto, QString& Saida) {
    CopiaTrocando(Texto, Saida, [](char16_t c) -> const char* {
        switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'>':
            return "&gt;";
        case u'\r':
            return "\n";
        }
        return nullptr;
    });
}

// A value between quotes: each tab or line break a blank, and the characters
// that would end or break it escaped, so that every verifier canonicalises it
// the same way.
void EscreveValor(QStringView Valor, QString& Saida) {
    CopiaTrocando(Valor, Saida, [](char16_t c) -> const char* {
        switch (c) {
        case u'&':
            return "&amp;";
        case u'<':
            return "&lt;";
        case u'"':
            return "&quot;";
        case u'\t':
        case u'\r':
        case u'\n':
            return " ";
        }
        return nullptr;
    });
}

// name="value", as written on a start tag.
QString TextoAtributo(QStringView Nome, QStringView Valor) {
    QString texto = Nome.toString() + QStringLiteral("=\"");
    EscreveValor(Valor, texto);
    return texto + QLatin1Char('"');
}

// By name without regard to case, in the order of the locale; names equal so
// by their characters, as Canonical XML orders them. A name goes before the
// longer names it begins, so the default namespace comes before prefixed
// ones.
void Ordena(TVistos& Atributos) {
    if (Atributos.size() < 2)
        return;
    // Made once per thread: a collator is costly to build and not to be
    // shared between threads.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    std::sort(Atributos.begin(), Atributos.end(), [](const TVisto& a, const TVisto& b) {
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

// What the open elements pass on, outermost first.
TContextoXML ContextoDa(const std::vector<TContextoXML>& Pilha) {
    TContextoXML contexto;
    for (const TContextoXML& proprio : Pilha) {
        Acumula(contexto.Declaracoes, proprio.Declaracoes);
        Acumula(contexto.AtributosXml, proprio.AtributosXml);
    }
    return contexto;
}

// What an element passes on to its descendants.
TContextoXML Herdaveis(const QXmlStreamAttributes& Atributos) {
    TContextoXML proprio;
    for (const QXmlStreamAttribute& atributo : Atributos) {
        const QStringView nome = atributo.qualifiedName();
        if (EDeclaracao(nome))
            proprio.Declaracoes.push_back({nome.toString(), atributo.value().toString()});
        else if (EAtributoXml(nome))
            proprio.AtributosXml.push_back({nome.toString(), atributo.value().toString()});
    }
    return proprio;
}

QStringView ValorDoId(const QXmlStreamAttributes& Atributos) {
    for (const QXmlStreamAttribute& atributo : Atributos) {
        if (atributo.qualifiedName() == u"Id")
            return atributo.value();
    }
    return {};
}

// Writes the element found and its content.
class TEscritor {
public:
    // Room for the whole document: the element is most of it.
    explicit TEscritor(qsizetype Tamanho) { FSaida.reserve(Tamanho + Tamanho / 8); }

    // The element found: it carries everything in scope on it.
    void AbreTopo(QStringView Nome, const QXmlStreamAttributes& Atributos, const TContextoXML& Contexto) {
        TVistos declaracoes;
        for (const TAtributoXML& declaracao : Contexto.Declaracoes) {
            // An empty default namespace declares nothing in scope.
            if (declaracao.Nome == u"xmlns" && declaracao.Valor.isEmpty())
                continue;
            declaracoes.push_back({declaracao.Nome, declaracao.Valor});
            FHerdadas << TextoAtributo(declaracao.Nome, declaracao.Valor);
        }
        TVistos outros;
        for (const QXmlStreamAttribute& atributo : Atributos) {
            if (!EDeclaracao(atributo.qualifiedName()))
                outros.push_back({atributo.qualifiedName(), atributo.value()});
        }
        for (const TAtributoXML& herdado : Contexto.AtributosXml) {
            if (std::none_of(outros.begin(), outros.end(),
                             [&](const TVisto& a) { return a.Nome == herdado.Nome; }))
                outros.push_back({herdado.Nome, herdado.Valor});
        }
        Escreve(Nome, declaracoes, outros);
    }

    // Inside it, a declaration already in scope on the top is left out.
    void Abre(QStringView Nome, const QXmlStreamAttributes& Atributos) {
        TVistos declaracoes;
        TVistos outros;
        for (const QXmlStreamAttribute& atributo : Atributos) {
            const TVisto visto{atributo.qualifiedName(), atributo.value()};
            if (!EDeclaracao(visto.Nome))
                outros.push_back(visto);
            else if (!FHerdadas.contains(TextoAtributo(visto.Nome, visto.Valor)))
                declaracoes.push_back(visto);
        }
        Escreve(Nome, declaracoes, outros);
    }

    void Fecha(QStringView Nome) {
        FSaida += QLatin1String("</");
        FSaida += Nome;
        FSaida += QLatin1Char('>');
    }

    void Texto(QStringView Texto) { EscreveTexto(Texto, FSaida); }

    void Instrucao(QStringView Alvo, QStringView Dados) {
        FSaida += QLatin1String("<?");
        FSaida += Alvo;
        FSaida += QLatin1Char(' ');
        FSaida += Dados;
        FSaida += QLatin1String("?>");
    }

    QByteArray Resultado() const { return FSaida.toUtf8(); }

private:
    // Declarations first, then the other attributes, each list sorted.
    void Escreve(QStringView Nome, TVistos& Declaracoes, TVistos& Outros) {
        FSaida += QLatin1Char('<');
        FSaida += Nome;
        for (TVistos* lista : {&Declaracoes, &Outros}) {
            Ordena(*lista);
            for (const TVisto& atributo : *lista) {
                FSaida += QLatin1Char(' ');
                FSaida += atributo.Nome;
                FSaida += QLatin1String("=\"");
                EscreveValor(atributo.Valor, FSaida);
                FSaida += QLatin1Char('"');
            }
        }
        FSaida += QLatin1Char('>');
    }

    // The declarations on the top, as written there.
    QStringList FHerdadas;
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
    TLeitor(const QString& XML, const TPedidoLeitura& Pedido)
        : FLeitor(XML), FPedido(Pedido), FTamanho(XML.size()) {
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
        const QStringView nome = FLeitor.qualifiedName();
        const QXmlStreamAttributes atributos = FLeitor.attributes();
        FPilha.push_back(Herdaveis(atributos));
        if (FPilha.size() == 1)
            FResultado.Raiz = nome.toString();
        const bool comId = !FPedido.Id.isEmpty() && ValorDoId(atributos) == FPedido.Id;
        if (comId && FIdVisto)
            throw EOrvErro(QStringLiteral("O XML traz mais de um elemento com Id=\"%1\": a referência da "
                                          "assinatura seria ambígua.")
                               .arg(FPedido.Id));
        FIdVisto = FIdVisto || comId;
        if (Escrevendo()) {
            FEscritor->Abre(nome, atributos);
            return;
        }
        const bool procurado = FPedido.Id.isEmpty() ? nome == FPedido.Elemento : comId;
        if (!procurado || !FResultado.Achado.isEmpty())
            return;
        FResultado.Achado = nome.toString();
        if (!FPedido.Escreve)
            return;
        FProfundidadeTopo = FPilha.size();
        FEscritor.emplace(FTamanho);
        FEscritor->AbreTopo(nome, atributos, ContextoDa(FPilha));
    }

    bool Escrevendo() const { return FProfundidadeTopo != 0; }

    QXmlStreamReader FLeitor;
    const TPedidoLeitura& FPedido;
    const qsizetype FTamanho;
    TLeituraXML FResultado;
    std::vector<TContextoXML> FPilha;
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
