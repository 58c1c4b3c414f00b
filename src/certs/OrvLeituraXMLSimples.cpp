// The plain reader walks the bytes once; plain ASCII runs are skipped by a
// table look-up a byte, and nothing is copied but the values that carry a
// reference.
#include "certs/OrvLeituraXMLSimples.h"

#include <array>
#include <string>
#include <string_view>

namespace {

bool EEspaco(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

constexpr bool ELetra(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr bool IniciaNome(char c) {
    return ELetra(c) || c == '_' || c == ':';
}

constexpr std::array<bool, 256> DeNome = [] {
    std::array<bool, 256> tabela{};
    for (int c = 0; c < 0x80; ++c)
        tabela[static_cast<size_t>(c)] =
            IniciaNome(static_cast<char>(c)) || (c >= '0' && c <= '9') || c == '.' || c == '-';
    return tabela;
}();

bool ContinuaNome(char c) {
    return DeNome[static_cast<unsigned char>(c)];
}

// Printable ASCII but the characters given: the bytes that need no closer
// look.
template <typename... Especiais> constexpr std::array<bool, 256> Corriqueiros(Especiais... Fora) {
    std::array<bool, 256> tabela{};
    for (int c = 0x20; c < 0x80; ++c)
        tabela[static_cast<size_t>(c)] = true;
    for (const char c : {Fora...})
        tabela[static_cast<unsigned char>(c)] = false;
    return tabela;
}

// In text a "]" is looked at for "]]>"; tabs and line feeds go through as
// they are. In values they would be turned into blanks: expat's to do.
constexpr std::array<bool, 256> CorriqueiroNoTexto = [] {
    std::array<bool, 256> tabela = Corriqueiros('<', '&', ']');
    tabela['\t'] = tabela['\n'] = true;
    return tabela;
}();
constexpr std::array<bool, 256> CorriqueiroNoValor = Corriqueiros('<', '&', '"', '\'');

// The length of the UTF-8 character at Inicio, whose first byte is past ASCII;
// 0 when it is no character XML allows: an overlong form, a surrogate,
// past U+10FFFF, U+FFFE or U+FFFF, or cut short.
int CaractereUtf8(const char* Inicio, const char* Fim) {
    const auto* p = reinterpret_cast<const unsigned char*>(Inicio);
    const auto resta = Fim - Inicio;
    const auto segue = [&](qsizetype i, unsigned char Menor, unsigned char Maior) {
        return i < resta && p[i] >= Menor && p[i] <= Maior;
    };
    const unsigned char c = p[0];
    if (c >= 0xC2 && c <= 0xDF)
        return segue(1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!segue(1, c == 0xE0 ? 0xA0 : 0x80, c == 0xED ? 0x9F : 0xBF) || !segue(2, 0x80, 0xBF))
            return 0;
        return c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE ? 0 : 3;
    }
    if (c >= 0xF0 && c <= 0xF4)
        return segue(1, c == 0xF0 ? 0x90 : 0x80, c == 0xF4 ? 0x8F : 0xBF) && segue(2, 0x80, 0xBF) &&
                       segue(3, 0x80, 0xBF)
                   ? 4
                   : 0;
    return 0;
}

struct TReferencia {
    std::string_view Escrita;
    std::string_view Caractere;
};
constexpr TReferencia Predefinidas[] = {
    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};

// A value holding references, resolved into the element's buffer: its
// attribute's view is set once the whole tag is read and the buffer grows
// no more.
struct TValorResolvido {
    size_t Atributo;
    size_t Inicio;
    size_t Tamanho;
};

class TVarredor {
public:
    TVarredor(QByteArrayView XML, TOuvinteXML& Ouvinte)
        : FInicio(XML.data()), FPos(XML.data()), FFim(XML.data() + XML.size()), FOuvinte(Ouvinte) {}

    bool Le() {
        if (!Declaracao())
            return false;
        PulaEspacos();
        if (!Marcacao())
            return false;
        while (!FAbertos.empty()) {
            if (!(Resta() && *FPos == '<' ? Marcacao() : Texto()))
                return false;
        }
        PulaEspacos();
        return FPos == FFim;
    }

private:
    bool Resta() const { return FPos < FFim; }

    bool Segue(std::string_view Texto) const {
        return static_cast<size_t>(FFim - FPos) >= Texto.size() &&
               std::string_view(FPos, Texto.size()) == Texto;
    }

    bool Palavra(std::string_view Texto) {
        if (!Segue(Texto))
            return false;
        FPos += Texto.size();
        return true;
    }

    bool PulaEspacos() {
        const char* inicio = FPos;
        while (Resta() && EEspaco(*FPos))
            ++FPos;
        return FPos != inicio;
    }

    TTrechoXML Trecho(const char* Inicio) const { return {Inicio - FInicio, FPos - Inicio}; }

    // <?xml version="1.0" encoding="..." standalone="..."?>, each part in
    // that order; any other instruction at the start is expat's.
    bool Declaracao() {
        if (!Segue("<?"))
            return true;
        if (!Palavra("<?xml") || !PulaEspacos() || !Palavra("version") || !Igual() || Aspas() != "1.0")
            return false;
        bool espaco = PulaEspacos();
        if (espaco && Palavra("encoding")) {
            if (!Igual() || !NomeDeCodificacao(Aspas()))
                return false;
            espaco = PulaEspacos();
        }
        if (espaco && Palavra("standalone")) {
            if (!Igual())
                return false;
            const std::string_view valor = Aspas();
            if (valor != "yes" && valor != "no")
                return false;
            PulaEspacos();
        }
        return Palavra("?>");
    }

    bool Igual() {
        PulaEspacos();
        if (!Palavra("="))
            return false;
        PulaEspacos();
        return true;
    }

    // A quoted value of the declaration; empty, which no part takes, when
    // there is none.
    std::string_view Aspas() {
        if (!Resta() || (*FPos != '"' && *FPos != '\''))
            return {};
        const char aspas = *FPos;
        const char* inicio = FPos + 1;
        for (const char* p = inicio; p < FFim; ++p) {
            if (*p == aspas) {
                FPos = p + 1;
                return std::string_view(inicio, static_cast<size_t>(p - inicio));
            }
        }
        return {};
    }

    static bool NomeDeCodificacao(std::string_view Nome) {
        if (Nome.empty() || !ELetra(Nome.front()))
            return false;
        for (const char c : Nome) {
            if (!ELetra(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-')
                return false;
        }
        return true;
    }

    // An ASCII name with one colon at most, neither first nor last; empty
    // when there is none.
    QByteArrayView Nome() {
        const char* inicio = FPos;
        if (!Resta() || !IniciaNome(*FPos) || *FPos == ':')
            return {};
        while (Resta() && ContinuaNome(*FPos))
            ++FPos;
        const std::string_view nome(inicio, static_cast<size_t>(FPos - inicio));
        const size_t doisPontos = nome.find(':');
        if (doisPontos != std::string_view::npos &&
            (nome.back() == ':' || nome.find(':', doisPontos + 1) != std::string_view::npos))
            return {};
        return QByteArrayView(inicio, FPos - inicio);
    }

    bool Marcacao() {
        if (Segue("</"))
            return !FAbertos.empty() && FechaTag();
        return Segue("<") && AbreTag();
    }

    bool AbreTag() {
        const char* inicio = FPos++;
        const QByteArrayView nome = Nome();
        if (nome.isEmpty())
            return false;
        FAtributos.clear();
        FValores.clear();
        FResolvidos.clear();
        for (;;) {
            const bool espaco = PulaEspacos();
            if (!Resta())
                return false;
            if (*FPos == '>' || *FPos == '/')
                break;
            if (!espaco || !Atributo())
                return false;
        }
        const bool vazio = *FPos == '/';
        if (!Palavra(vazio ? "/>" : ">") || !AtributosUnicos())
            return false;
        for (const TValorResolvido& valor : FResolvidos)
            FAtributos[valor.Atributo].Valor =
                QByteArrayView(FValores.data() + valor.Inicio, static_cast<qsizetype>(valor.Tamanho));
        if (!FOuvinte.Abre(nome, FAtributos, Trecho(inicio)))
            return false;
        if (vazio)
            FOuvinte.Fecha(nome, {FPos - FInicio, 0});
        else
            FAbertos.push_back(nome);
        return true;
    }

    bool Atributo() {
        const QByteArrayView nome = Nome();
        if (nome.isEmpty() || !Igual() || !Resta() || (*FPos != '"' && *FPos != '\''))
            return false;
        const char aspas = *FPos++;
        const char* inicio = FPos;
        const char* corrido = FPos;
        const size_t resolvido = FValores.size();
        bool comReferencia = false;
        for (;;) {
            while (Resta() && CorriqueiroNoValor[static_cast<unsigned char>(*FPos)])
                ++FPos;
            if (!Resta())
                return false;
            if (*FPos == aspas)
                break;
            if (*FPos == '"' || *FPos == '\'') {
                ++FPos;
            } else if (static_cast<unsigned char>(*FPos) >= 0x80) {
                const int tamanho = CaractereUtf8(FPos, FFim);
                if (tamanho == 0)
                    return false;
                FPos += tamanho;
            } else if (*FPos == '&') {
                FValores.append(corrido, static_cast<size_t>(FPos - corrido));
                const std::string_view caractere = Referencia();
                if (caractere.empty())
                    return false;
                FValores.append(caractere);
                comReferencia = true;
                corrido = FPos;
            } else {
                return false;
            }
        }
        if (comReferencia) {
            FValores.append(corrido, static_cast<size_t>(FPos - corrido));
            FResolvidos.push_back({FAtributos.size(), resolvido, FValores.size() - resolvido});
            FAtributos.push_back({nome, {}});
        } else {
            FAtributos.push_back({nome, QByteArrayView(inicio, FPos - inicio)});
        }
        ++FPos;
        return true;
    }

    bool AtributosUnicos() const {
        for (size_t i = 1; i < FAtributos.size(); ++i) {
            for (size_t j = 0; j < i; ++j) {
                if (FAtributos[i].Nome == FAtributos[j].Nome)
                    return false;
            }
        }
        return true;
    }

    // One of the five predefined references, passed over; empty when it is
    // anything else.
    std::string_view Referencia() {
        for (const TReferencia& referencia : Predefinidas) {
            if (Palavra(referencia.Escrita))
                return referencia.Caractere;
        }
        return {};
    }

    // Only the name of the element open there can follow.
    bool FechaTag() {
        const char* inicio = FPos;
        FPos += 2;
        const QByteArrayView nome = FAbertos.back();
        if (!Palavra(std::string_view(nome.data(), static_cast<size_t>(nome.size()))) ||
            (Resta() && ContinuaNome(*FPos)))
            return false;
        PulaEspacos();
        if (!Palavra(">"))
            return false;
        FOuvinte.Fecha(nome, Trecho(inicio));
        FAbertos.pop_back();
        return true;
    }

    // Text up to the next markup, told in runs between references.
    bool Texto() {
        const char* corrido = FPos;
        for (;;) {
            while (Resta() && CorriqueiroNoTexto[static_cast<unsigned char>(*FPos)])
                ++FPos;
            if (!Resta() || *FPos == '<')
                break;
            if (static_cast<unsigned char>(*FPos) >= 0x80) {
                const int tamanho = CaractereUtf8(FPos, FFim);
                if (tamanho == 0)
                    return false;
                FPos += tamanho;
            } else if (*FPos == ']') {
                if (Segue("]]>"))
                    return false;
                ++FPos;
            } else if (*FPos == '&') {
                ContaTexto(corrido);
                const char* inicio = FPos;
                const std::string_view caractere = Referencia();
                if (caractere.empty())
                    return false;
                FOuvinte.Texto(QByteArrayView(caractere.data(), static_cast<qsizetype>(caractere.size())),
                               Trecho(inicio));
                corrido = FPos;
            } else {
                return false;
            }
        }
        ContaTexto(corrido);
        // Text running to the end leaves an element open.
        return Resta();
    }

    void ContaTexto(const char* Inicio) {
        if (FPos != Inicio)
            FOuvinte.Texto(QByteArrayView(Inicio, FPos - Inicio), Trecho(Inicio));
    }

    const char* const FInicio;
    const char* FPos;
    const char* const FFim;
    TOuvinteXML& FOuvinte;
    // The names of the open elements, outermost first.
    std::vector<QByteArrayView> FAbertos;
    // The tag being read: its attributes and its resolved values.
    TAtributosLidos FAtributos;
    std::string FValores;
    std::vector<TValorResolvido> FResolvidos;
};

} // namespace

bool LeXMLSimples(QByteArrayView XML, TOuvinteXML& Ouvinte) {
    return TVarredor(XML, Ouvinte).Le();
}
