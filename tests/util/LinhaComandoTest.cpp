/*
 * Tests InterpretaLinhaComando, which parses an argument list with a QCommandLineParser and a set
 * of options. It reports the first fault as a kind plus the argument exactly as it was typed. The
 * helper Le builds one fixed tool, runs the parse and then copies out both the fault and what the
 * parser holds, so each case can check both together.
 */
#include "util/LinhaComando.h"

#include <gtest/gtest.h>

namespace {

using Tipo = FalhaLinhaComando::Tipo;

// A tool with one switch, two options that take a value and, when it takes
// them, positional arguments.
struct Leitura {
    // Empty when the arguments were accepted.
    std::optional<FalhaLinhaComando> falha;
    bool ajuda = false;
    QString nome;
    QString saida;
    QStringList posicionais;
};

// aceitaPosicionais decides whether bare words are allowed. When it is false, a bare word such as
// "extra" is reported as an unknown option.
Leitura Le(const QStringList& argumentos, bool aceitaPosicionais) {
    // With two names and no value name this option is a switch. nome and saida each take a value.
    const QCommandLineOption ajuda(QStringList{QStringLiteral("help"), QStringLiteral("h")});
    const QCommandLineOption nome(QStringLiteral("nome"), {}, QStringLiteral("NOME"));
    const QCommandLineOption saida(QStringLiteral("saida"), {}, QStringLiteral("PASTA"));
    QCommandLineParser parser;
    Leitura leitura;
    // The remaining fields are read from the parser after the call.
    leitura.falha = InterpretaLinhaComando(parser, {ajuda, nome, saida}, argumentos, aceitaPosicionais);
    leitura.ajuda = parser.isSet(ajuda);
    leitura.nome = parser.value(nome);
    leitura.saida = parser.value(saida);
    leitura.posicionais = parser.positionalArguments();
    return leitura;
}

} // namespace

// Every case must fail. The reported argument keeps its dashes and any "=value" part, so "-hx" is
// named whole. The one-dash "-nome" is taken as the long option nome and reported as missing its
// value.
TEST(InterpretaLinhaComando, FaultsNameTheArgumentAsTyped) {
    const struct {
        QStringList argumentos;
        bool aceitaPosicionais;
        Tipo tipo;
        QString argumento;
    } casos[] = {
        {{"--nome", "a", "--pin", "1234"}, true, Tipo::OpcaoDesconhecida, "--pin"},
        {{"-x"}, true, Tipo::OpcaoDesconhecida, "-x"},
        {{"-hx"}, true, Tipo::OpcaoDesconhecida, "-hx"},
        {{"--nomes=a"}, true, Tipo::OpcaoDesconhecida, "--nomes=a"},
        // A switch takes no value.
        {{"--help=1"}, true, Tipo::OpcaoDesconhecida, "--help=1"},
        {{"--nome", "a", "extra"}, false, Tipo::OpcaoDesconhecida, "extra"},
        // The earliest kind wins: unknown options before stray words before a missing value.
        {{"extra", "--zzz", "--saida"}, false, Tipo::OpcaoDesconhecida, "--zzz"},
        {{"extra", "--saida"}, false, Tipo::OpcaoDesconhecida, "extra"},
        {{"--nome", "a", "--saida"}, true, Tipo::FaltaValor, "--saida"},
        {{"-nome"}, true, Tipo::FaltaValor, "-nome"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(' ').toStdString());
        const Leitura leitura = Le(caso.argumentos, caso.aceitaPosicionais);
        ASSERT_TRUE(leitura.falha);
        EXPECT_EQ(leitura.falha->tipo, caso.tipo);
        EXPECT_EQ(leitura.falha->argumento, caso.argumento);
    }
}

// An option that takes a value consumes the next argument even when it starts with a dash. Here
// "--help=1" becomes saida and "-x" becomes a value of nome. "--nome=b=c" is split only at its
// first "=", which leaves "b=c".
TEST(InterpretaLinhaComando, ValuesAreTheNextArgumentWhateverItLooksLike) {
    const Leitura leitura = Le({"entrada.xml", "--saida", "--help=1", "-h", "--nome", "a", "--nome", "-x",
                                "segunda.xml", "--nome=b=c"},
                               true);
    EXPECT_FALSE(leitura.falha);
    EXPECT_EQ(leitura.saida, QStringLiteral("--help=1"));
    EXPECT_TRUE(leitura.ajuda);
    // The last one given counts.
    EXPECT_EQ(leitura.nome, QStringLiteral("b=c"));
    EXPECT_EQ(leitura.posicionais, (QStringList{"entrada.xml", "segunda.xml"}));

    // An empty list is accepted even when positionals are refused. After "--" every argument,
    // "--nome" included, is positional and "--" itself is dropped. A lone "-" is also positional.
    EXPECT_FALSE(Le({}, false).falha);
    EXPECT_EQ(Le({"-", "--", "--nome"}, true).posicionais, (QStringList{"-", "--nome"}));
}
