#pragma once

#include <QtGlobal>
#include <string>

// Which part of a published file a request asks for: its "Range" header,
// honoured only while its "If-Range" names the file as it is now, so a
// client resuming a transfer never gets the rest of another file. One range
// is served; a header of several is answered with the whole file (which a
// server may always do), so no request can make the answer larger than the
// file itself. A header that cannot be read is ignored, as HTTP says.
struct FaixaPedido {
    enum Tipo { Inteiro, Parcial, Insatisfazivel };
    Tipo tipo = Inteiro;
    qint64 inicio = 0; // Parcial: the first and the last byte, inclusive
    qint64 fim = -1;

    qint64 Tamanho() const { return fim - inicio + 1; }
};

// The file's validators, as the server sends them.
struct ValidadoresArquivo {
    std::string etag;
    std::string ultimaModificacao;
};

FaixaPedido DecideFaixa(const std::string& range, const std::string& seRange, qint64 tamanhoArquivo,
                        const ValidadoresArquivo& validadores);
