#pragma once

#include <QByteArray>

// Ed25519 (OpenSSL 3) for the maker's update packages: the maker signs with a
// private key kept as PEM (PKCS#8), the updater checks with the 32 raw bytes
// of a public key. Nothing here touches a file.

constexpr qsizetype TamanhoChavePublica = 32;
constexpr qsizetype TamanhoAssinatura = 64;

struct ParChavesEd25519 {
    QByteArray privadaPem; // "-----BEGIN PRIVATE KEY-----" ...
    QByteArray publica;    // 32 raw bytes
};

// A new key pair from the system's random source. Raises EOrvErro when
// OpenSSL cannot make one.
ParChavesEd25519 GeraParChaves();

// The 32 raw bytes of the public half of a private key in PEM. Raises
// EOrvErro when the text is no Ed25519 private key.
QByteArray ChavePublicaDaPrivada(const QByteArray& PrivadaPem);

// The 64-byte signature of Mensagem (pure Ed25519, the message itself, no
// digest before it, as `openssl pkeyutl -sign -rawin` makes it). Raises
// EOrvErro when the text is no Ed25519 private key.
QByteArray AssinaEd25519(const QByteArray& PrivadaPem, const QByteArray& Mensagem);

// Whether Assinatura is the signature of Mensagem by the key whose raw bytes
// are Publica. False, never an error, for a key or a signature of the wrong size.
bool VerificaEd25519(const QByteArray& Publica, const QByteArray& Mensagem, const QByteArray& Assinatura);
