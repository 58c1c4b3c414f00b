#include "ui/MetricasFonte.h"

#include <QtEndian>
#include <cstring>

namespace {

constexpr qsizetype Diretorio = 12;
constexpr qsizetype Registro = 16;

template <typename T> T Numero(const QByteArray& Fonte, qsizetype Posicao) {
    return qFromBigEndian<T>(Fonte.constData() + Posicao);
}

// Where the directory record of the table Etiqueta starts; -1 when the file
// holds no such table whole.
qsizetype RegistroDaTabela(const QByteArray& Fonte, const char* Etiqueta) {
    if (Fonte.size() < Diretorio) {
        return -1;
    }
    const quint16 quantidade = Numero<quint16>(Fonte, 4);
    for (qsizetype i = 0; i < quantidade; ++i) {
        const qsizetype registro = Diretorio + i * Registro;
        if (registro + Registro > Fonte.size()) {
            return -1;
        }
        if (std::memcmp(Fonte.constData() + registro, Etiqueta, 4) == 0) {
            const qsizetype inicio = Numero<quint32>(Fonte, registro + 8);
            const qsizetype tamanho = Numero<quint32>(Fonte, registro + 12);
            return inicio + tamanho <= Fonte.size() ? registro : -1;
        }
    }
    return -1;
}

} // namespace

QByteArray MetricasDoWindows(QByteArray Fonte) {
    const qsizetype os2 = RegistroDaTabela(Fonte, "OS/2");
    if (os2 < 0 || Numero<quint32>(Fonte, os2 + 12) < 78) {
        return Fonte;
    }
    // fsSelection is a big-endian word at 62; USE_TYPO_METRICS is its bit 7.
    char& selecao = Fonte[Numero<quint32>(Fonte, os2 + 8) + 63];
    selecao = char(uchar(selecao) & 0x7f);
    // A lower-case last letter keeps the directory in tag order.
    for (const char* bitmaps : {"EBLC", "EBDT"}) {
        if (const qsizetype registro = RegistroDaTabela(Fonte, bitmaps); registro >= 0) {
            Fonte[registro + 3] = char(bitmaps[3] - 'A' + 'a');
        }
    }
    return Fonte;
}
