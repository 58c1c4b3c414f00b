#pragma once

#include "sistemas/DeclaracaoPacote.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plataforma {
class ArquivoIni;
}

// The maker's side of signed packages: the key pair, and the signature of a
// package's statement written into its section of versoes.ini.

// Writes PASTA/chave-privada.pem (PEM, mode 0600) and PASTA/chave-publica.txt
// (one line of base64 of the 32 raw bytes, the text to pin). Replaces
// nothing: when either file exists, nothing is written. Answers both paths;
// raises EOrvErro.
QStringList GeraChave(const QString& Pasta);

// The private key, from a file that only its owner may read. Raises EOrvErro
// when it cannot be read, others may read it, or it is no Ed25519 key.
QByteArray LeChavePrivada(const QString& Arquivo);

// Signs the statement and sets the system's "Sha256" and "Assinatura"
// (lower-case hexadecimal) in the file's section.
void AssinaSecao(plataforma::ArquivoIni& Ini, const DeclaracaoPacote& Declaracao, const QByteArray& ChavePem);

// --assina: the statement of a package already in its output folder, from
// its file (size, digest) and its section of versoes.ini there (Versao, DB,
// Data), signed into that section. Answers the package's path; raises
// EOrvErro naming what is missing or wrong.
QString AssinaPacoteExistente(const QString& Pacote, const QString& ArquivoChave);
