/*
 * Writes and reads the compressed streams of an executable delta. On the writing side,
 * CodificaDiferencas splits byte differences into three streams: zero-run lengths, nonzero-run
 * lengths and the nonzero bytes. Numbers in them are varints, and ComprimeFluxo compresses each
 * stream into a single zstd frame. On the reading side, each LeitorFluxo decompresses one stream
 * from a byte range of the delta device in blocks, and LeitorDiferencas combines three of them to
 * give back the differences. Both sides cap zstd's window at JanelaMaximaDelta, and each reader
 * ends with ExigeFim, which rejects unused data.
 */
#include "zip/FluxosDelta.h"

#include "zip/DeltaExecutavel.h"

#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <zstd.h>
#include <zstd_errors.h>

namespace compactacao {

namespace {

// The streams are small (the differences of a minor release), so the
// slowest levels pay; past 19 zstd's levels want windows beyond the bound.
constexpr int NivelFluxo = 19;
// Compressed bytes read from the delta per refill.
constexpr qint64 BlocoEntrada = 64 * 1024;

[[noreturn]] void Falha(MotivoDelta Motivo, const QString& Texto) {
    throw EFalhaDelta(Motivo, Texto);
}

// Any zstd error while compressing is reported as a write failure.
void VerificaCompressao(size_t Resultado) {
    if (ZSTD_isError(Resultado)) {
        Falha(MotivoDelta::Gravacao,
              QStringLiteral("zstd: %1").arg(QString::fromUtf8(ZSTD_getErrorName(Resultado))));
    }
}

} // namespace

// Seven bits per byte, low bits first, the high bit set on every byte but the last; e.g. 300
// (0x12C) gives 0xAC then 0x02.
void GravaVarint(QByteArray& Destino, quint64 Valor) {
    while (Valor >= 0x80) {
        Destino.append(static_cast<char>((Valor & 0x7F) | 0x80));
        Valor >>= 7;
    }
    Destino.append(static_cast<char>(Valor));
}

// Zigzag: the sign moves into the lowest bit so small magnitudes stay short, and 0, -1, 1, -2
// become 0, 1, 2, 3, -3 becomes 5; Valor >> 63 is all ones for a negative value.
void GravaVarintComSinal(QByteArray& Destino, qint64 Valor) {
    GravaVarint(Destino, (static_cast<quint64>(Valor) << 1) ^ static_cast<quint64>(Valor >> 63));
}

QByteArray ComprimeFluxo(const QByteArray& Dados) {
    // An empty input gives zero bytes, not an empty frame, which LeitorFluxo accepts as an empty
    // stream.
    if (Dados.isEmpty()) {
        return {};
    }
    struct LiberaCCtx {
        void operator()(ZSTD_CCtx* Contexto) const { ZSTD_freeCCtx(Contexto); }
    };
    const std::unique_ptr<ZSTD_CCtx, LiberaCCtx> compressor(ZSTD_createCCtx());
    if (!compressor) {
        throw std::bad_alloc();
    }
    VerificaCompressao(ZSTD_CCtx_setParameter(compressor.get(), ZSTD_c_compressionLevel, NivelFluxo));
    // LeitorFluxo sets the same cap as windowLogMax, so every stream written here stays readable.
    VerificaCompressao(ZSTD_CCtx_setParameter(compressor.get(), ZSTD_c_windowLog, JanelaMaximaDelta));
    // Sized by ZSTD_compressBound so the one-shot ZSTD_compress2 always has room; the excess is
    // cut afterwards.
    QByteArray saida(static_cast<qsizetype>(ZSTD_compressBound(static_cast<size_t>(Dados.size()))),
                     Qt::Uninitialized);
    const size_t tamanho = ZSTD_compress2(compressor.get(), saida.data(), static_cast<size_t>(saida.size()),
                                          Dados.constData(), static_cast<size_t>(Dados.size()));
    VerificaCompressao(tamanho);
    saida.truncate(static_cast<qsizetype>(tamanho));
    return saida;
}

// Splits the differences into alternating runs: a count of zero bytes, then a count of nonzero
// bytes whose values go to Valores. E.g. 00 00 05 07 00 gives Zeros 2,1, Outros 2,0 and Valores 05
// 07; a leading nonzero byte gives a zero count of 0. No pair is ever both 0.
CorridasDiferenca CodificaDiferencas(const QByteArray& Diferencas) {
    CorridasDiferenca corridas;
    const qsizetype tamanho = Diferencas.size();
    qsizetype i = 0;
    while (i < tamanho) {
        const qsizetype inicioOutros =
            std::find_if(Diferencas.cbegin() + i, Diferencas.cend(), [](char c) { return c != 0; }) -
            Diferencas.cbegin();
        const qsizetype fimOutros =
            std::find(Diferencas.cbegin() + inicioOutros, Diferencas.cend(), '\0') - Diferencas.cbegin();
        GravaVarint(corridas.Zeros, static_cast<quint64>(inicioOutros - i));
        GravaVarint(corridas.Outros, static_cast<quint64>(fimOutros - inicioOutros));
        corridas.Valores.append(Diferencas.constData() + inicioOutros, fimOutros - inicioOutros);
        i = fimOutros;
    }
    return corridas;
}

void LeitorFluxo::LiberaDCtx::operator()(ZSTD_DCtx_s* Contexto) const {
    ZSTD_freeDCtx(Contexto);
}

// Reads the stream held in bytes [Inicio, Inicio + Tamanho) of Delta; FSaida takes zstd's
// recommended output size.
LeitorFluxo::LeitorFluxo(QIODevice& Delta, qint64 Inicio, qint64 Tamanho, const char* Nome)
    : FDelta(Delta), FInicio(Inicio), FPosicao(Inicio), FFim(Inicio + Tamanho), FNome(Nome),
      FContexto(ZSTD_createDCtx()), FSaida(ZSTD_DStreamOutSize()) {
    if (!FContexto) {
        throw std::bad_alloc();
    }
    // With this limit, a frame asking for a larger window fails in Enche instead of being given
    // the memory.
    ZSTD_DCtx_setParameter(FContexto.get(), ZSTD_d_windowLogMax, JanelaMaximaDelta);
    // An empty stream is no frame at all.
    FQuadroFechado = Tamanho == 0;
}

LeitorFluxo::~LeitorFluxo() = default;

void LeitorFluxo::FalhaDanificado(const char* Como) const {
    Falha(MotivoDelta::Danificado,
          QStringLiteral("o fluxo %1 do delta %2").arg(QLatin1String(FNome), QString::fromUtf8(Como)));
}

// Decompresses the next block of the stream; false at its end.
bool LeitorFluxo::Enche() {
    // Loops because zstd may take input without producing output, as with a frame header; it
    // returns only once output exists or the frame is closed.
    while (!FQuadroFechado) {
        if (FEntradaLida == FEntrada.size()) {
            // Seeks before every read, so whatever moves the device between calls, such as another
            // stream's reader, does no harm.
            if (!FDelta.seek(FPosicao)) {
                FalhaDanificado("termina antes do fim do arquivo");
            }
            // Never reads past FFim; when the range is used up while the frame is still open, the
            // read returns nothing and the stream is reported cut.
            FEntrada = FDelta.read(std::min(BlocoEntrada, FFim - FPosicao));
            FEntradaLida = 0;
            if (FEntrada.isEmpty()) {
                FalhaDanificado("está cortado");
            }
            // A zstd frame, not a skippable one that would read as nothing.
            if (FPosicao == FInicio &&
                (FEntrada.size() < 4 ||
                 qFromLittleEndian<quint32>(FEntrada.constData()) != ZSTD_MAGICNUMBER)) {
                // Checked only on the first chunk, the one starting at FInicio.
                FalhaDanificado("não é um quadro zstd");
            }
            // FPosicao moves past the whole chunk at once, while FEntradaLida tracks how much of
            // it zstd has taken.
            FPosicao += FEntrada.size();
        }
        ZSTD_inBuffer entrada{FEntrada.constData(), static_cast<size_t>(FEntrada.size()),
                              static_cast<size_t>(FEntradaLida)};
        ZSTD_outBuffer saida{FSaida.data(), FSaida.size(), 0};
        const size_t resto = ZSTD_decompressStream(FContexto.get(), &saida, &entrada);
        FEntradaLida = static_cast<qsizetype>(entrada.pos);
        if (ZSTD_isError(resto)) {
            // A window above the cap gets its own reason rather than being reported as damage.
            if (ZSTD_getErrorCode(resto) == ZSTD_error_frameParameter_windowTooLarge) {
                Falha(MotivoDelta::JanelaExcedida,
                      QStringLiteral("o fluxo %1 do delta pede uma janela maior que "
                                     "2^%2 bytes")
                          .arg(QLatin1String(FNome))
                          .arg(JanelaMaximaDelta));
            }
            FalhaDanificado(ZSTD_getErrorName(resto));
        }
        // 0 means the frame is fully decoded and flushed.
        if (resto == 0) {
            // One frame per stream, and nothing after it.
            FQuadroFechado = true;
            // The frame must end exactly at the end of the range: leftover bytes in this chunk, or
            // unread bytes after it, are refused.
            if (FEntradaLida != FEntrada.size() || FPosicao != FFim) {
                FalhaDanificado("traz algo depois do seu quadro");
            }
        }
        // Output from a call that also closed the frame is still returned; the next call finds the
        // frame closed and answers false.
        if (saida.pos > 0) {
            FSaidaLida = 0;
            FSaidaCheia = saida.pos;
            return true;
        }
    }
    return false;
}

void LeitorFluxo::Le(char* Destino, qint64 Tamanho) {
    while (Tamanho > 0) {
        // Refills only when the buffer is used up; a stream ending before Tamanho bytes is damage.
        if (FSaidaLida == FSaidaCheia && !Enche()) {
            FalhaDanificado("termina antes do que o delta pede dele");
        }
        const auto bloco = static_cast<size_t>(std::min<qint64>(Tamanho, FSaidaCheia - FSaidaLida));
        std::memcpy(Destino, FSaida.data() + FSaidaLida, bloco);
        FSaidaLida += bloco;
        Destino += bloco;
        Tamanho -= static_cast<qint64>(bloco);
    }
}

// Inverse of GravaVarint; a number whose continuation bits run past MaiorDeslocamentoVarint is
// refused rather than having its bits shifted out.
quint64 LeitorFluxo::LeVarint() {
    quint64 valor = 0;
    for (int deslocamento = 0; deslocamento <= MaiorDeslocamentoVarint; deslocamento += 7) {
        char byte = 0;
        Le(&byte, 1);
        valor |= quint64(static_cast<unsigned char>(byte) & 0x7F) << deslocamento;
        if ((static_cast<unsigned char>(byte) & 0x80) == 0) {
            return valor;
        }
    }
    FalhaDanificado("traz um número longo demais");
}

qint64 LeitorFluxo::LeVarintComSinal() {
    const quint64 valor = LeVarint();
    // Undoes the zigzag: 5 gives 5 >> 1 = 2, xor -1, which is -3.
    return static_cast<qint64>(valor >> 1) ^ -static_cast<qint64>(valor & 1);
}

void LeitorFluxo::ExigeFim() {
    // Buffered bytes not yet taken and any further output of the frame both count as extra; Enche
    // also checks that the frame closes at the range end.
    if (FSaidaLida != FSaidaCheia || Enche()) {
        FalhaDanificado("traz mais do que o delta usa");
    }
}

// Reads one pair of counts, one from each count stream. A pair of zeros would make no progress;
// counts above MaiorExecutavelDelta are refused, which also keeps the casts to qint64 exact.
void LeitorDiferencas::ProximaCorrida() {
    const quint64 zeros = FZeros.LeVarint();
    const quint64 outros = FOutros.LeVarint();
    if ((zeros == 0 && outros == 0) || zeros > quint64(MaiorExecutavelDelta) ||
        outros > quint64(MaiorExecutavelDelta)) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta traz uma corrida de diferenças inválida"));
    }
    FZerosFaltam = static_cast<qint64>(zeros);
    FOutrosFaltam = static_cast<qint64>(outros);
}

// Skips up to Tamanho zero bytes of the current run and answers how many, loading a new run only
// when the current one is used up. E.g. with 10 zeros then 3 others, PulaZeros(4) gives 4,
// PulaZeros(20) gives 6, then PulaZeros(5) gives 0 and the caller must Le the 3 others.
qint64 LeitorDiferencas::PulaZeros(qint64 Tamanho) {
    if (Tamanho > 0 && FZerosFaltam == 0 && FOutrosFaltam == 0) {
        ProximaCorrida();
    }
    const qint64 zeros = std::min(Tamanho, FZerosFaltam);
    FZerosFaltam -= zeros;
    return zeros;
}

// Expands runs into Destino: zeros are written directly and other bytes come from the values
// stream; a run may be split across calls.
void LeitorDiferencas::Le(char* Destino, qint64 Tamanho) {
    while (Tamanho > 0) {
        if (FZerosFaltam == 0 && FOutrosFaltam == 0) {
            ProximaCorrida();
        }
        if (FZerosFaltam > 0) {
            const qint64 bloco = std::min(Tamanho, FZerosFaltam);
            std::memset(Destino, 0, static_cast<size_t>(bloco));
            FZerosFaltam -= bloco;
            Destino += bloco;
            Tamanho -= bloco;
        } else {
            const qint64 bloco = std::min(Tamanho, FOutrosFaltam);
            FValores.Le(Destino, bloco);
            FOutrosFaltam -= bloco;
            Destino += bloco;
            Tamanho -= bloco;
        }
    }
}

void LeitorDiferencas::ExigeFim() {
    // A run begun but not finished means the delta holds differences beyond what was asked for.
    if (FZerosFaltam != 0 || FOutrosFaltam != 0) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta traz diferenças que não usa"));
    }
    // Then each of the three streams must be used up to the end of its frame.
    FZeros.ExigeFim();
    FOutros.ExigeFim();
    FValores.ExigeFim();
}

} // namespace compactacao
