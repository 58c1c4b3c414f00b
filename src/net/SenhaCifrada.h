#pragma once

#include <QString>

// Passwords kept in the user's registry are never stored as typed: they are
// sealed with AES-256-GCM under a key of the user's own, kept in a file of its
// own (mode 0600) beside the registry store, so a copy of the store alone does
// not give them away. The stored text is the Base64 of the 12-byte nonce, the
// ciphertext and the 16-byte tag.

// The file of the user's key.
QString ArquivoChaveSenhas();

// Seals Senha, creating the user's key on first use. Raises EOrvErro when the
// key can be neither read nor created.
QString CifraSenha(const QString& Senha);

// The password sealed in Valor; empty when Valor is not a sealed password, was
// altered, or the key that sealed it is gone.
QString DecifraSenha(const QString& Valor);
