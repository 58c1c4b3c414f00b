#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What one command line of renovex-servidor asks for.
struct OpcoesServidor {
    bool ajuda = false;
    QString pasta; // the published packages and versoes.ini
    QString endereco = QStringLiteral("127.0.0.1");
    quint16 porta = 8080; // 0: any free port
    QString certificado;  // both given: HTTPS
    QString chavePrivada;
    QByteArray chaveAcesso; // empty: every package refused

    bool Https() const { return !certificado.isEmpty(); }
};

// Reads the arguments (without the program's name). Raises EOrvErro with the
// reason when they are not understood.
OpcoesServidor InterpretaOpcoes(const QStringList& argumentos);

QString TextoAjuda();
