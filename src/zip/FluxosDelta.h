#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

class QIODevice;
struct ZSTD_DCtx_s;

namespace compactacao {

// The streams a delta is made of, each one zstd frame, and the encodings of
// what they hold. Every failure to read raises EFalhaDelta.

// LEB128: seven bits a byte, the low ones first; a reader takes at most nine
// bytes (63 bits), more than any size a delta may state.
constexpr int MaiorDeslocamentoVarint = 56;
void GravaVarint(QByteArray& Destino, quint64 Valor);
// Signed values as zigzag LEB128 (0, -1, 1, -2 ... as 0, 1, 2, 3 ...).
void GravaVarintComSinal(QByteArray& Destino, qint64 Valor);

// One stream compressed at the level the maker's deltas use, its window
// within 2^JanelaMaximaDelta; an empty stream is no frame at all.
QByteArray ComprimeFluxo(const QByteArray& Dados);

// The difference stream (the new bytes minus the earlier ones, mostly zero)
// as runs: Zeros holds the length of each run of zero bytes and Outros the
// length of the run of other bytes after it (LEB128 each; the two are never
// both zero);
// Valores holds the bytes of the runs of other bytes. A long run of equal
// code then costs one number instead of a block of zeros per 128 KiB.
struct CorridasDiferenca {
    QByteArray Zeros;
    QByteArray Outros;
    QByteArray Valores;
};
CorridasDiferenca CodificaDiferencas(const QByteArray& Diferencas);

// Reads one stream of the delta: the Tamanho bytes at Inicio of Delta, one
// zstd frame whose window is bounded, decompressed as it is asked for. Nome
// names it in the messages.
class LeitorFluxo {
public:
    LeitorFluxo(QIODevice& Delta, qint64 Inicio, qint64 Tamanho, const char* Nome);
    ~LeitorFluxo();
    LeitorFluxo(const LeitorFluxo&) = delete;
    LeitorFluxo& operator=(const LeitorFluxo&) = delete;

    // Exactly Tamanho bytes, or Danificado when the stream ends first.
    void Le(char* Destino, qint64 Tamanho);
    quint64 LeVarint();
    qint64 LeVarintComSinal();
    // Danificado unless the stream ends here.
    void ExigeFim();
    // Where the stream's bytes end in the delta.
    qint64 Fim() const { return FFim; }

private:
    bool Enche();
    [[noreturn]] void FalhaDanificado(const char* Como) const;

    struct LiberaDCtx {
        void operator()(ZSTD_DCtx_s* Contexto) const;
    };
    QIODevice& FDelta;
    qint64 FInicio;
    qint64 FPosicao;
    qint64 FFim;
    const char* FNome;
    std::unique_ptr<ZSTD_DCtx_s, LiberaDCtx> FContexto;
    QByteArray FEntrada;
    qsizetype FEntradaLida = 0;
    std::vector<char> FSaida;
    size_t FSaidaLida = 0;
    size_t FSaidaCheia = 0;
    bool FQuadroFechado = false;
};

// The difference stream rebuilt from its runs, a block at a time.
class LeitorDiferencas {
public:
    LeitorDiferencas(LeitorFluxo& Zeros, LeitorFluxo& Outros, LeitorFluxo& Valores)
        : FZeros(Zeros), FOutros(Outros), FValores(Valores) {}

    void Le(char* Destino, qint64 Tamanho);
    // How many of the next Tamanho differences are zeros, skipped over: the
    // caller then takes the earlier program's bytes as they are.
    qint64 PulaZeros(qint64 Tamanho);
    // Danificado unless every run was used up and its streams end here.
    void ExigeFim();

private:
    void ProximaCorrida();

    LeitorFluxo& FZeros;
    LeitorFluxo& FOutros;
    LeitorFluxo& FValores;
    qint64 FZerosFaltam = 0;
    qint64 FOutrosFaltam = 0;
};

} // namespace compactacao
