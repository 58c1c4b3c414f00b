#pragma once

#include <QString>
#include <QStringList>

// What one command line of renovex-pacote asks for.
struct OpcoesPacote {
    bool ajuda = false;
    QString sigla;
    QString executavel;
    QString relatorios; // a folder, or a ready SIGLA.ZIP; empty: none
    QString versao = QStringLiteral("1.0.0.0");
    int db = 0;
    QString saida;
    QString chavePrivada;   // signs the package's statement; empty: unsigned
    QStringList anteriores; // packages of earlier releases: one delta against each
    QString geraChave;      // a folder: only make a key pair there
    QString assina;         // a package already published: only sign it
};

// Reads the arguments (without the program's name). Raises EOrvErro with the
// reason when they are not understood.
OpcoesPacote InterpretaOpcoes(const QStringList& argumentos);

QString TextoAjuda();
