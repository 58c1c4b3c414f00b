#pragma once

// Fiscal documents as files hold them: in the encoding their XML declaration
// names. A signed document is written back in the same encoding, so it holds
// exactly the characters the person wrote.
#include <QByteArray>
#include <QString>

// The encodings fiscal documents come in. The name is the one the decoders
// know; a document without a declaration is UTF-8.
struct TCodificacaoXML {
    QByteArray Nome = "UTF-8";
};

// The text in UTF-8, whatever the file's encoding: a UTF-8 document, the
// common case, is signed on the very bytes it was read in.
struct TDocumentoXML {
    QByteArray Utf8;
    TCodificacaoXML Codificacao;
};

// The text of Bytes, read in the encoding its declaration names: UTF-8 (a
// byte-order mark is dropped), ISO-8859-1 or Windows-1252. Raises EOrvErro
// naming the encoding when the declaration names another one, or when a byte
// is not valid in it: the text is never guessed.
TDocumentoXML DecodificaXML(const QByteArray& Bytes);

// Utf8 in that encoding. Raises EOrvErro when a character has no byte there.
QByteArray CodificaXML(const QByteArray& Utf8, const TCodificacaoXML& Codificacao);
