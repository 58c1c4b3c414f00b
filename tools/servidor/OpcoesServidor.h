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
    // Behind nginx: answers whether a request may have its file, and which
    // one, instead of sending it.
    bool autorizador = false;
    // What the command line does that the user should change (a key given on
    // the command line, where every local user can read it).
    QStringList avisos;

    bool Https() const { return !certificado.isEmpty(); }

    // One client address cannot take every connection; nor can a client
    // hold one by sending its request head a byte at a time.
    static constexpr unsigned ConexoesPorCliente = 64;
    static constexpr unsigned SegundosPorCabecalho = 10;
};

// Reads the arguments (without the program's name) and, without a key among
// them, the access key from the environment (RENOVEX_CHAVE_ACESSO). Raises
// EOrvErro with the reason when they are not understood, or when the key file
// cannot be read or may be read by other users than its owner.
OpcoesServidor InterpretaOpcoes(const QStringList& argumentos);

QString TextoAjuda();
