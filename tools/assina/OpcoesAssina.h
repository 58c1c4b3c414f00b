#pragma once

#include "certs/OrvSignHash.h"

#include <QString>
#include <QStringList>

// What one command line of renovex-assina asks for.
struct OpcoesAssina {
    bool ajuda = false;
    bool lista = false;
    QString certificado; // serial, CNPJ or CPF
    QString elemento;    // the element whose content is signed
    QString uri;         // the reference, with its "#"; empty: the whole document
    QString id;          // the Id of the Signature element
    TOrvSignHash hash = sha256;
    QStringList entradas;
    QString saida; // a folder, or a file for a single input
};

// Reads the arguments (without the program's name). Raises EOrvErro with the
// reason when they are not understood. A PIN is never taken from here.
OpcoesAssina InterpretaOpcoes(const QStringList& argumentos);

QString TextoAjuda();
