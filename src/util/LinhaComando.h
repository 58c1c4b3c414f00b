#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

// What a command-line tool could not accept, as its messages name it: the
// argument as the person typed it ("--pin", "-x", "--help=1", "extra").
struct FalhaLinhaComando {
    enum class Tipo {
        OpcaoDesconhecida, // also a switch given a value, and a word the tool takes none of
        FaltaValor,        // an option that takes a value ended the line
    };
    Tipo tipo;
    QString argumento;
};

// Reads Argumentos (without the program's name) with Parser, given the tool's
// Opcoes (a switch has no value name). A single dash names a long option as two do ("-h" is
// "--help"). Words that are no option are the tool's positional arguments
// when AceitaPosicionais, otherwise a fault. Answers the first fault: an
// unknown option, then a word taken by nobody, then a missing value (only the
// last argument can lack one); nothing when the line is understood.
std::optional<FalhaLinhaComando> InterpretaLinhaComando(QCommandLineParser& Parser,
                                                        const QList<QCommandLineOption>& Opcoes,
                                                        const QStringList& Argumentos,
                                                        bool AceitaPosicionais);
