#include "ui/MetricasFonte.h"

#include <QtEndian>
#include <cstring>

namespace {

// An sfnt table: where it starts in the file and how long it is; absent
// (Tamanho 0) when the file does not hold it whole.
struct Tabela {
    qsizetype Inicio = 0;
    qsizetype Tamanho = 0;
};

template <typename T> T Numero(const QByteArray& Fonte, qsizetype Posicao) {
    return qFromBigEndian<T>(Fonte.constData() + Posicao);
}

Tabela ProcuraTabela(const QByteArray& Fonte, const char* Etiqueta) {
    constexpr qsizetype Diretorio = 12;
    constexpr qsizetype Registro = 16;
    if (Fonte.size() < Diretorio) {
        return {};
    }
    const quint16 quantidade = Numero<quint16>(Fonte, 4);
    for (qsizetype i = 0; i < quantidade; ++i) {
        const qsizetype registro = Diretorio + i * Registro;
        if (registro + Registro > Fonte.size()) {
            return {};
        }
        if (std::memcmp(Fonte.constData() + registro, Etiqueta, 4) != 0) {
            continue;
        }
        const qsizetype inicio = Numero<quint32>(Fonte, registro + 8);
        const qsizetype tamanho = Numero<quint32>(Fonte, registro + 12);
        if (inicio + tamanho > Fonte.size()) {
            return {};
        }
        return {inicio, tamanho};
    }
    return {};
}

} // namespace

QByteArray MetricasDoWindows(QByteArray Fonte) {
    const Tabela cabecalho = ProcuraTabela(Fonte, "head");
    const Tabela os2 = ProcuraTabela(Fonte, "OS/2");
    if (cabecalho.Tamanho < 20 || os2.Tamanho < 78) {
        return Fonte;
    }
    const int unidades = Numero<quint16>(Fonte, cabecalho.Inicio + 18);
    if (unidades == 0) {
        return Fonte;
    }
    const int sobe = Numero<quint16>(Fonte, os2.Inicio + 74);
    const int desce = Numero<quint16>(Fonte, os2.Inicio + 76);
    // fsSelection is a big-endian word at 62; USE_TYPO_METRICS is its bit 7.
    char& selecao = Fonte[os2.Inicio + 63];
    selecao = char(uchar(selecao) & 0x7f);

    // EBLC: a version, the number of strikes, then one 48-byte record per
    // strike: its horizontal ascender and descender (signed bytes) at 16 and
    // 17, its vertical pixels per em at 45.
    const Tabela bitmaps = ProcuraTabela(Fonte, "EBLC");
    if (bitmaps.Tamanho < 8) {
        return Fonte;
    }
    const qsizetype estampas = Numero<quint32>(Fonte, bitmaps.Inicio + 4);
    const auto emPixels = [unidades](int medida, int pixels) {
        return char(qMin(127, (medida * pixels + unidades / 2) / unidades));
    };
    for (qsizetype i = 0; i < estampas && 8 + (i + 1) * 48 <= bitmaps.Tamanho; ++i) {
        const qsizetype estampa = bitmaps.Inicio + 8 + i * 48;
        const int pixels = uchar(Fonte[estampa + 45]);
        Fonte[estampa + 16] = emPixels(sobe, pixels);
        Fonte[estampa + 17] = char(-emPixels(desce, pixels));
    }
    return Fonte;
}
