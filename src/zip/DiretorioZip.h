#pragma once

#include <QtGlobal>
#include <vector>

namespace plataforma {
class FonteBinaria;
}

namespace compactacao {

// The few facts of the ZIP layout that libzip keeps to itself and the fast
// path of the extraction needs: where each entry's bytes lie in the file.
// Every number read is checked against the file's size.

// Offset of each entry's local header, in central-directory order (the order
// of libzip's indices). Raises EFormatoInvalido when the directory does not
// fit in the file.
std::vector<quint64> DeslocamentosLocais(const plataforma::FonteBinaria& Arquivo);

// What the local header of an entry tells.
struct CabecalhoLocal {
    quint64 inicioDados = 0; // offset of the entry's (encrypted) data
    quint16 opcoes = 0;      // general-purpose flags
    quint16 horaDos = 0;     // modification time, MS-DOS layout
};

// Reads the local header at Deslocamento; EFormatoInvalido when it is not one
// or when TamanhoCompactado bytes of data would not fit after it.
CabecalhoLocal LeCabecalhoLocal(const plataforma::FonteBinaria& Arquivo, quint64 Deslocamento,
                                quint64 TamanhoCompactado);

} // namespace compactacao
