// The system's own reader: one pass over the UTF-8 bytes, the element's text
// copied in runs straight into the output, no tree. The plain reader of
// certs/OrvLeituraXMLSimples.h takes the documents in the form fiscal notes
// come in; expat reads the rest, and is the judge of every document the
// plain reader leaves. Qt's stream reader took three times as long over a
// fiscal note as expat, most of what signing one cost beside the RSA itself.
#include "certs/OrvLeituraXML.h"

#include "certs/OrvLeituraXMLSimples.h"
#include "platform/OrvExcecoes.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <climits>
#include <expat.h>
#include <memory>
#include <random>
#include <string>

namespace {

bool EDeclaracao(QByteArrayView Nome) {
    return Nome.size() >= 5 && qstrnicmp(Nome.data(), 5, "xmlns", 5) == 0;
}

bool EAtributoXml(QByteArrayView Nome) {
    return Nome.startsWith("xml:");
}

// The canonical form is built in a std::string: a fiscal note is a few
// hundred small appends, and QByteArray's cost several times as much each.
void Poe(std::string& Saida, QByteArrayView Texto) {
    Saida.append(Texto.data(), static_cast<size_t>(Texto.size()));
}

// Texto copied in runs; a character for which Troca answers a text is
// written as that text instead. A CR LF counts as one CR.
template <typename Funcao> void CopiaTrocando(QByteArrayView Texto, std::string& Saida, Funcao Troca) {
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < Texto.size(); ++i) {
        const char* troca = Troca(Texto[i]);
        if (!troca)
            continue;
        Poe(Saida, Texto.sliced(inicio, i - inicio));
        Saida.append(troca);
        if (Texto[i] == '\r' && i + 1 < Texto.size() && Texto[i + 1] == '\n')
            ++i;
        inicio = i + 1;
    }
    Poe(Saida, Texto.sliced(inicio));
}

// Text in canonical form; a CR that a reference kept becomes a line feed.
void EscreveTexto(QByteArrayView Texto, std::string& Saida) {
    CopiaTrocando(Texto, Saida, [](char c) -> const char* {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\r':
            return "\n";
        }
        return nullptr;
    });
}

// A value between quotes: each tab or line break a blank, and the characters
// that would end or break it escaped, so that every verifier canonicalises it
// the same way.
void EscreveValor(QByteArrayView Valor, std::string& Saida) {
    CopiaTrocando(Valor, Saida, [](char c) -> const char* {
        switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '"':
            return "&quot;";
        case '\t':
        case '\r':
        case '\n':
            return " ";
        }
        return nullptr;
    });
}

// name="value", as written on a start tag.
std::string TextoAtributo(QByteArrayView Nome, QByteArrayView Valor) {
    std::string texto;
    Poe(texto, Nome);
    texto += "=\"";
    EscreveValor(Valor, texto);
    return texto + '"';
}

// By name without regard to case, in the order of the locale; names equal so
// by their characters, as Canonical XML orders them (UTF-8 bytes sort as the
// characters do). A name goes before the longer names it begins, so the
// default namespace comes before prefixed ones.
void Ordena(TAtributosLidos& Atributos) {
    if (Atributos.size() < 2)
        return;
    // Made once per thread: a collator is costly to build and not to be
    // shared between threads.
    thread_local const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    std::vector<std::pair<QString, TAtributoLido>> porNome;
    for (const TAtributoLido& atributo : Atributos)
        porNome.emplace_back(QString::fromUtf8(atributo.Nome), atributo);
    std::sort(porNome.begin(), porNome.end(), [](const auto& a, const auto& b) {
        const int ordem = collator.compare(a.first, b.first);
        return ordem != 0 ? ordem < 0 : a.second.Nome < b.second.Nome;
    });
    std::transform(porNome.begin(), porNome.end(), Atributos.begin(),
                   [](const auto& par) { return par.second; });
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

// expat's attributes: name, value, name, value..., then a null.
void AtributosDoExpat(const XML_Char** Atributos, TAtributosLidos& Lidos) {
    Lidos.clear();
    for (const XML_Char** par = Atributos; par && *par; par += 2)
        Lidos.push_back({QByteArrayView(par[0]), QByteArrayView(par[1])});
}

// What an element passes on to its descendants.
TContextoXML Herdaveis(const TAtributosLidos& Atributos) {
    TContextoXML proprio;
    for (const TAtributoLido& atributo : Atributos) {
        if (EDeclaracao(atributo.Nome))
            proprio.Declaracoes.push_back(
                {QString::fromUtf8(atributo.Nome), QString::fromUtf8(atributo.Valor)});
        else if (EAtributoXml(atributo.Nome))
            proprio.AtributosXml.push_back(
                {QString::fromUtf8(atributo.Nome), QString::fromUtf8(atributo.Valor)});
    }
    return proprio;
}

QByteArrayView ValorDoId(const TAtributosLidos& Atributos) {
    const auto id = std::find_if(Atributos.begin(), Atributos.end(),
                                 [](const TAtributoLido& a) { return a.Nome == "Id"; });
    return id == Atributos.end() ? QByteArrayView() : id->Valor;
}

// Writes the element found and its content, in UTF-8.
class TEscritor {
public:
    // Room for the whole document: the element is most of it.
    explicit TEscritor(qsizetype Tamanho) { FSaida.reserve(static_cast<size_t>(Tamanho + Tamanho / 8)); }

    // The element found: it carries everything in scope on it.
    void AbreTopo(QByteArrayView Nome, const TAtributosLidos& Atributos, const TContextoXML& Contexto) {
        for (const TAtributoXML& declaracao : Contexto.Declaracoes) {
            // An empty default namespace declares nothing in scope.
            if (declaracao.Nome != u"xmlns" || !declaracao.Valor.isEmpty())
                FDeclaracoesHerdadas.push_back({declaracao.Nome.toUtf8(), declaracao.Valor.toUtf8()});
        }
        for (const TAtributoXML& herdado : Contexto.AtributosXml)
            FAtributosHerdados.push_back({herdado.Nome.toUtf8(), herdado.Valor.toUtf8()});
        TAtributosLidos declaracoes;
        for (const auto& [nome, valor] : FDeclaracoesHerdadas) {
            declaracoes.push_back({nome, valor});
            FHerdadas.push_back(TextoAtributo(nome, valor));
        }
        FOutros.clear();
        std::copy_if(Atributos.begin(), Atributos.end(), std::back_inserter(FOutros),
                     [](const TAtributoLido& a) { return !EDeclaracao(a.Nome); });
        // xml:* attributes of the ancestors, unless the element has its own.
        for (const auto& herdado : FAtributosHerdados) {
            if (std::none_of(FOutros.begin(), FOutros.end(),
                             [&](const TAtributoLido& a) { return a.Nome == herdado.first; }))
                FOutros.push_back({herdado.first, herdado.second});
        }
        Escreve(Nome, declaracoes, FOutros);
    }

    // Inside it, a declaration already in scope on the top is left out.
    void Abre(QByteArrayView Nome, const TAtributosLidos& Atributos) {
        FDeclaracoes.clear();
        FOutros.clear();
        for (const TAtributoLido& atributo : Atributos) {
            if (!EDeclaracao(atributo.Nome))
                FOutros.push_back(atributo);
            else if (std::find(FHerdadas.begin(), FHerdadas.end(),
                               TextoAtributo(atributo.Nome, atributo.Valor)) == FHerdadas.end())
                FDeclaracoes.push_back(atributo);
        }
        Escreve(Nome, FDeclaracoes, FOutros);
    }

    void Fecha(QByteArrayView Nome) {
        FimDoTexto();
        FSaida += "</";
        Poe(FSaida, Nome);
        FSaida += '>';
    }

    // expat hands text over in pieces (a reference is one, a CR kept by one
    // and the LF after it two): a CR that ends one piece and the LF that
    // starts the next are written as one break.
    void Texto(QByteArrayView Texto) {
        if (FCrNoFim && Texto.startsWith('\n'))
            Texto = Texto.sliced(1);
        FCrNoFim = Texto.endsWith('\r');
        EscreveTexto(Texto, FSaida);
    }

    void Instrucao(QByteArrayView Alvo, QByteArrayView Dados) {
        FimDoTexto();
        FSaida += "<?";
        Poe(FSaida, Alvo);
        FSaida += ' ';
        Poe(FSaida, Dados);
        FSaida += "?>";
    }

    QByteArray Resultado() const { return QByteArray(FSaida.data(), static_cast<qsizetype>(FSaida.size())); }

private:
    // Markup ends the text: a CR before it and a LF after it are two breaks.
    void FimDoTexto() { FCrNoFim = false; }

    // Declarations first, then the other attributes, each list sorted.
    void Escreve(QByteArrayView Nome, TAtributosLidos& Declaracoes, TAtributosLidos& Outros) {
        FimDoTexto();
        FSaida += '<';
        Poe(FSaida, Nome);
        for (TAtributosLidos* lista : {&Declaracoes, &Outros}) {
            Ordena(*lista);
            for (const TAtributoLido& atributo : *lista) {
                FSaida += ' ';
                Poe(FSaida, atributo.Nome);
                FSaida += "=\"";
                EscreveValor(atributo.Valor, FSaida);
                FSaida += '"';
            }
        }
        FSaida += '>';
    }

    // What the top inherits, in UTF-8.
    std::vector<std::pair<QByteArray, QByteArray>> FDeclaracoesHerdadas;
    std::vector<std::pair<QByteArray, QByteArray>> FAtributosHerdados;
    // The declarations on the top, as written there.
    std::vector<std::string> FHerdadas;
    // The attributes of the element being written, kept between elements so
    // that an element costs no allocation.
    TAtributosLidos FDeclaracoes;
    TAtributosLidos FOutros;
    bool FCrNoFim = false;
    std::string FSaida;
};

// expat salts its hash tables against names made to collide. Left to itself
// it asks the kernel for a salt for every parser, two system calls a signed
// document; a secret drawn once for each thread is as good against that.
unsigned long SalDaThread() {
    thread_local const unsigned long sal = [] {
        std::random_device fonte;
        const unsigned long sorteado = (static_cast<unsigned long>(fonte()) << 32) ^ fonte();
        return sorteado != 0 ? sorteado : 1;
    }();
    return sal;
}

QString MensagemDtdInterna() {
    // Entities declared there can make a few bytes expand without bound.
    return QStringLiteral("O XML traz uma DTD interna (<!DOCTYPE ... [ ... ]>), que documentos fiscais não "
                          "usam, e não é aceito.");
}

// One pass over a document, heard from the plain reader or from expat.
// expat's handlers are C callbacks and must not throw: a refusal is noted
// and the parse stopped, then raised once it has returned.
class TLeitor final : public TOuvinteXML {
public:
    TLeitor(QByteArrayView XML, const TPedidoLeitura& Pedido)
        : FBytes(XML), FPedido(Pedido), FElemento(Pedido.Elemento.toUtf8()), FId(Pedido.Id.toUtf8()) {
        if (Pedido.Lugar >= 0 && Pedido.Lugar <= XML.size())
            FLugar = Pedido.Lugar;
    }

    // None when the document is not in the plain form, and when it is to be
    // refused: expat reads it again then, and the refusal is raised as
    // expat's reading finds it.
    std::optional<TLeituraXML> LeSimples() {
        // More than expat takes in one call: its to turn down.
        if (FBytes.size() > INT_MAX || !LeXMLSimples(FBytes, *this) || FRecusa)
            return std::nullopt;
        return Resultado();
    }

    TLeituraXML LeExpat() {
        // The text was decoded already; its declaration names what it was.
        const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> leitor(XML_ParserCreate("UTF-8"),
                                                                                  &XML_ParserFree);
        if (!leitor || FBytes.size() > INT_MAX)
            return {};
        FLeitor = leitor.get();
        XML_SetHashSalt(FLeitor, SalDaThread());
        XML_SetUserData(FLeitor, this);
        XML_SetElementHandler(FLeitor, &AbreNoExpat, &FechaNoExpat);
        XML_SetCharacterDataHandler(FLeitor, &TextoNoExpat);
        XML_SetProcessingInstructionHandler(FLeitor, &Instrucao);
        XML_SetCdataSectionHandler(FLeitor, &AbreCdata, &FechaCdata);
        XML_SetStartDoctypeDeclHandler(FLeitor, &Doctype);
        XML_SetSkippedEntityHandler(FLeitor, &EntidadeIgnorada);
        // Comments and the rest of the markup: seen only to know where they are.
        XML_SetDefaultHandlerExpand(FLeitor, &Marcacao);
        const bool lido = XML_Parse(FLeitor, FBytes.constData(), static_cast<int>(FBytes.size()), XML_TRUE) ==
                          XML_STATUS_OK;
        if (FRecusa)
            throw EOrvErro(*FRecusa);
        if (!lido || FIlegivel)
            return {};
        return Resultado();
    }

    bool Abre(QByteArrayView Nome, const TAtributosLidos& Atributos, TTrechoXML Trecho) override {
        NotaLugar(false, Trecho);
        AbreElemento(Nome, Atributos);
        return !Parado();
    }

    void Fecha(QByteArrayView Nome, TTrechoXML Trecho) override {
        NotaLugar(false, Trecho);
        if (Escrevendo())
            FEscritor->Fecha(Nome);
        if (FPilha.size() == FProfundidadeTopo)
            FProfundidadeTopo = 0;
        FPilha.pop_back();
    }

    void Texto(QByteArrayView Conteudo, TTrechoXML Trecho) override {
        NotaLugar(!FEmCdata, Trecho);
        if (Escrevendo())
            FEscritor->Texto(Conteudo);
    }

private:
    TLeituraXML Resultado() {
        FResultado.Legivel = true;
        if (FEscritor)
            FResultado.Canonico = FEscritor->Resultado();
        return std::move(FResultado);
    }

    static TLeitor& Do(void* Dados) { return *static_cast<TLeitor*>(Dados); }

    TTrechoXML TrechoDoExpat() const {
        return {static_cast<qsizetype>(XML_GetCurrentByteIndex(FLeitor)), XML_GetCurrentByteCount(FLeitor)};
    }

    static void XMLCALL AbreNoExpat(void* Dados, const XML_Char* Nome, const XML_Char** Atributos) {
        TLeitor& leitor = Do(Dados);
        if (leitor.Parado())
            return;
        AtributosDoExpat(Atributos, leitor.FAtributos);
        leitor.Abre(QByteArrayView(Nome), leitor.FAtributos, leitor.TrechoDoExpat());
    }

    static void XMLCALL FechaNoExpat(void* Dados, const XML_Char* Nome) {
        TLeitor& leitor = Do(Dados);
        if (!leitor.Parado())
            leitor.Fecha(QByteArrayView(Nome), leitor.TrechoDoExpat());
    }

    static void XMLCALL TextoNoExpat(void* Dados, const XML_Char* Texto, int Tamanho) {
        TLeitor& leitor = Do(Dados);
        if (!leitor.Parado())
            leitor.Texto(QByteArrayView(Texto, Tamanho), leitor.TrechoDoExpat());
    }

    static void XMLCALL Instrucao(void* Dados, const XML_Char* Alvo, const XML_Char* Conteudo) {
        TLeitor& leitor = Do(Dados);
        if (leitor.Parado())
            return;
        leitor.NotaLugar(false, leitor.TrechoDoExpat());
        if (leitor.Escrevendo())
            leitor.FEscritor->Instrucao(QByteArrayView(Alvo), QByteArrayView(Conteudo));
    }

    static void XMLCALL AbreCdata(void* Dados) {
        Do(Dados).NotaLugar(false, Do(Dados).TrechoDoExpat());
        Do(Dados).FEmCdata = true;
    }

    static void XMLCALL FechaCdata(void* Dados) {
        Do(Dados).NotaLugar(false, Do(Dados).TrechoDoExpat());
        Do(Dados).FEmCdata = false;
    }

    static void XMLCALL Doctype(void* Dados, const XML_Char*, const XML_Char*, const XML_Char*, int Interno) {
        if (Interno)
            Do(Dados).Para(MensagemDtdInterna());
        else
            Do(Dados).NotaLugar(false, Do(Dados).TrechoDoExpat());
    }

    // A reference to an entity no declaration gave: the text is not whole.
    static void XMLCALL EntidadeIgnorada(void* Dados, const XML_Char*, int) {
        TLeitor& leitor = Do(Dados);
        leitor.FIlegivel = true;
        XML_StopParser(leitor.FLeitor, XML_FALSE);
    }

    static void XMLCALL Marcacao(void* Dados, const XML_Char*, int) {
        Do(Dados).NotaLugar(false, Do(Dados).TrechoDoExpat());
    }

    void Para(const QString& Motivo) {
        if (!FRecusa)
            FRecusa = Motivo;
        if (FLeitor)
            XML_StopParser(FLeitor, XML_FALSE);
    }

    bool Parado() const { return FRecusa || FIlegivel; }

    // The context of the offset asked for is the one before the first event
    // that ends past it; only text outside CDATA may span it.
    void NotaLugar(bool TextoSimples, TTrechoXML Trecho) {
        if (FLugarVisto || FLugar < 0)
            return;
        if (Trecho.Inicio + Trecho.Tamanho <= FLugar)
            return;
        FLugarVisto = true;
        if (!FPilha.empty() && (Trecho.Inicio >= FLugar || TextoSimples))
            FResultado.Contexto = ContextoDa(FPilha);
    }

    void AbreElemento(QByteArrayView Nome, const TAtributosLidos& Atributos) {
        if (FPilha.size() >= ProfundidadeMaximaXML)
            return Para(QStringLiteral("O XML passa de %1 níveis de elementos aninhados e não é aceito.")
                            .arg(ProfundidadeMaximaXML));
        FPilha.push_back(Herdaveis(Atributos));
        if (FPilha.size() == 1)
            FResultado.Raiz = QString::fromUtf8(Nome);
        const bool comId = !FId.isEmpty() && ValorDoId(Atributos) == FId;
        if (comId && FIdVisto)
            return Para(
                QStringLiteral(
                    "O XML traz mais de um elemento com Id=\"%1\": a referência da assinatura seria ambígua.")
                    .arg(FPedido.Id));
        FIdVisto = FIdVisto || comId;
        if (Escrevendo())
            return FEscritor->Abre(Nome, Atributos);
        const bool procurado = FId.isEmpty() ? Nome == FElemento : comId;
        if (!procurado || !FResultado.Achado.isEmpty())
            return;
        FResultado.Achado = QString::fromUtf8(Nome);
        if (!FPedido.Escreve)
            return;
        FProfundidadeTopo = FPilha.size();
        FEscritor.emplace(FBytes.size());
        FEscritor->AbreTopo(Nome, Atributos, ContextoDa(FPilha));
    }

    bool Escrevendo() const { return FProfundidadeTopo != 0; }

    const QByteArrayView FBytes;
    const TPedidoLeitura& FPedido;
    const QByteArray FElemento;
    const QByteArray FId;
    // The offset asked for, in bytes of FBytes; negative: none.
    qint64 FLugar = -1;
    // Set only while expat reads.
    XML_Parser FLeitor = nullptr;
    TLeituraXML FResultado;
    std::vector<TContextoXML> FPilha;
    // The attributes of the element expat is opening.
    TAtributosLidos FAtributos;
    // How deep the element being written stands; 0 when none is.
    size_t FProfundidadeTopo = 0;
    std::optional<TEscritor> FEscritor;
    std::optional<QString> FRecusa;
    bool FIlegivel = false;
    bool FEmCdata = false;
    bool FLugarVisto = false;
    bool FIdVisto = false;
};

} // namespace

TLeituraXML LeXML(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    // A reading the plain reader gave up leaves its reader spent: expat
    // starts afresh.
    if (std::optional<TLeituraXML> leitura = LeXMLRapido(XML, Pedido))
        return std::move(*leitura);
    return LeXMLExpat(XML, Pedido);
}

std::optional<TLeituraXML> LeXMLRapido(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    return TLeitor(XML, Pedido).LeSimples();
}

TLeituraXML LeXMLExpat(QByteArrayView XML, const TPedidoLeitura& Pedido) {
    return TLeitor(XML, Pedido).LeExpat();
}

void RecusaDtdInterna() {
    throw EOrvErro(MensagemDtdInterna());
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
