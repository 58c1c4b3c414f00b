#include "util/LinhaComando.h"

namespace {

// The option an argument names: "--nome=valor" and "-nome" give "nome";
// nothing for a word that is no option.
std::optional<QString> NomeDaOpcao(const QString& Argumento) {
    if (Argumento.size() < 2 || !Argumento.startsWith(QLatin1Char('-')) || Argumento == QLatin1String("--")) {
        return std::nullopt;
    }
    const qsizetype inicio = Argumento.startsWith(QLatin1String("--")) ? 2 : 1;
    return Argumento.mid(inicio).section(QLatin1Char('='), 0, 0);
}

// The first argument that names the option; Qt reports names without dashes
// or value, and the person must see what was typed.
QString ArgumentoQueNomeia(const QStringList& Argumentos, const QString& Nome) {
    for (const QString& argumento : Argumentos) {
        if (NomeDaOpcao(argumento) == Nome) {
            return argumento;
        }
    }
    return Nome;
}

// Qt refuses "--switch=value" for an option that takes no value without
// naming it as unknown.
std::optional<QString> SwitchComValor(const QCommandLineParser& Parser, const QStringList& Argumentos,
                                      const QList<QCommandLineOption>& Opcoes) {
    for (const QString& argumento : Argumentos) {
        const auto nome = NomeDaOpcao(argumento);
        if (!nome || !argumento.contains(QLatin1Char('='))) {
            continue;
        }
        for (const QCommandLineOption& opcao : Opcoes) {
            if (opcao.names().contains(*nome) && opcao.valueName().isEmpty() && Parser.isSet(*nome)) {
                return argumento;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FalhaLinhaComando> InterpretaLinhaComando(QCommandLineParser& Parser,
                                                        const QList<QCommandLineOption>& Opcoes,
                                                        const QStringList& Argumentos,
                                                        bool AceitaPosicionais) {
    Parser.addOptions(Opcoes);
    Parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool entendida = Parser.parse(QStringList{QString()} + Argumentos);
    using Tipo = FalhaLinhaComando::Tipo;
    if (!Parser.unknownOptionNames().isEmpty()) {
        return FalhaLinhaComando{Tipo::OpcaoDesconhecida,
                                 ArgumentoQueNomeia(Argumentos, Parser.unknownOptionNames().front())};
    }
    if (!AceitaPosicionais && !Parser.positionalArguments().isEmpty()) {
        return FalhaLinhaComando{Tipo::OpcaoDesconhecida, Parser.positionalArguments().front()};
    }
    if (entendida) {
        return std::nullopt;
    }
    if (const auto argumento = SwitchComValor(Parser, Argumentos, Opcoes)) {
        return FalhaLinhaComando{Tipo::OpcaoDesconhecida, *argumento};
    }
    return FalhaLinhaComando{Tipo::FaltaValor, Argumentos.value(Argumentos.size() - 1)};
}
