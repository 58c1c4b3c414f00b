#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace plataforma {
class FonteBinaria;
}

namespace compactacao {

// The facts of the ZIP layout that libzip keeps to itself and our reader of
// the entries needs: where each entry's bytes lie in the file, how they are
// encrypted and compressed, and whether the archive's two copies of a name
// agree. Every number read is checked against the file's size.

// WinZip AES encryption of an entry, from its extra field 0x9901.
struct AesEntrada {
    quint8 forca = 0;   // 1, 2, 3: a key of 128, 192 or 256 bits; 0: not AES
    quint16 versao = 0; // 1 (AE-1: the CRC is stored) or 2 (AE-2: it is not)
};

// One entry as its central record describes it.
struct EntradaCentral {
    quint64 deslocamentoLocal = 0;
    quint64 tamanhoCompactado = 0;
    QByteArray nome; // the stored bytes, as the local header must repeat them
    quint16 opcoes = 0;
    quint16 metodo = 0; // the compression method (under AES, the one its extra field names)
    AesEntrada aes;
};

struct DiretorioCentral {
    quint64 inicio = 0; // where the central directory starts: no entry's data go past it
    std::vector<EntradaCentral> entradas;
};

// The central directory, in its own order (the order of libzip's indices).
// Raises EFormatoInvalido when it does not fit in the file, EFalhaExtracao
// (LimiteExcedido) when it holds more than MaximoEntradas entries (checked
// before anything is allocated for them).
DiretorioCentral LeDiretorioCentral(const plataforma::FonteBinaria& Arquivo, quint64 MaximoEntradas);

// What the local header of an entry tells.
struct CabecalhoLocal {
    quint64 inicioDados = 0; // offset of the entry's (encrypted) data
    quint16 opcoes = 0;      // general-purpose flags
    quint16 horaDos = 0;     // modification time, MS-DOS layout
};

// Reads the local header of the entry; EFormatoInvalido when it is not one,
// when its name is not the central record's, or when the entry's compressed
// data would not fit after it.
CabecalhoLocal LeCabecalhoLocal(const plataforma::FonteBinaria& Arquivo, const EntradaCentral& Entrada);

// The bytes one entry takes in the file: its local header and its data.
struct TrechoEntrada {
    quint64 inicio = 0;
    quint64 fim = 0;
};

// Raises EFormatoInvalido when two entries share bytes or an entry runs into
// the central directory: an archive that reads the same data under many names
// can make a few kilobytes write gigabytes.
void RecusaSobreposicao(std::vector<TrechoEntrada> Trechos, quint64 InicioDiretorio);

} // namespace compactacao
