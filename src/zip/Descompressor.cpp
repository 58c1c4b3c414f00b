/*
 * Chooses and runs the decoder for a ZIP entry's compression method. CriaDescompressor maps
 * deflate to ISA-L, Deflate64 to Inflador64, bzip2 to libbz2 and LZMA to liblzma's raw decoder;
 * any other method gets nullptr. Each Processa takes the entry's compressed bytes one block at a
 * time, writes its output through SaidaEntrada in chunks of at most TamanhoSaida, and answers true
 * once the stream has ended. Bad data raises FalhaEntrada with ArquivoDanificado. Every decoder
 * keeps a reference to its EntradaZip, so the entry must outlive it.
 */
#include "zip/Descompressor.h"

#include "zip/BlocoTrabalho.h"
#include "zip/Deflate64.h"
#include "zip/SaidaEntrada.h"

#include <bzlib.h>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <lzma.h>
#include <vector>

namespace compactacao {

namespace {

// Each decode step produces at most one work block of output before it is written on.
constexpr size_t TamanhoSaida = BlocoTrabalho::Tamanho;
// A dictionary past this is refused: no package needs one, and the decoder
// would take that much memory (it is cut to the entry's size first).
constexpr uint64_t MaiorDicionarioLzma = 256 * 1024 * 1024;

// The one failure every decoder here raises for undecodable data.
[[noreturn]] void Danificada(const EntradaZip& entrada) {
    FalhaEntrada(entrada, MotivoFalha::ArquivoDanificado, QStringLiteral("Dados danificados na entrada"));
}

// A raw-deflate stream, inflated by ISA-L (igzip): about twice as fast as
// zlib here, and inflation is half of the work left to the extraction thread
// of a deflated entry.
class InfladorIsal : public Descompressor {
public:
    // ISAL_DEFLATE selects raw deflate: no zlib or gzip header and no checksum.
    explicit InfladorIsal(const EntradaZip& entrada) : FEntrada(entrada) {
        isal_inflate_init(FEstado.get());
        FEstado->crc_flag = ISAL_DEFLATE;
    }

    // Fim is not used: ISA-L finds the end from the final block's flag.
    bool Processa(char* Dados, size_t Tamanho, bool, SaidaEntrada& Saida) override {
        inflate_state& estado = *FEstado;
        estado.next_in = reinterpret_cast<uint8_t*>(Dados);
        estado.avail_in = uint32_t(Tamanho);
        for (;;) {
            estado.next_out = FSaida.Bytes();
            estado.avail_out = uint32_t(TamanhoSaida);
            // Remembers the input left before the call, so a pass that neither consumes input nor
            // produces output can be detected.
            const uint32_t entrada = estado.avail_in;
            if (isal_inflate(&estado) < 0) {
                Danificada(FEntrada);
            }
            const size_t produzidos = TamanhoSaida - estado.avail_out;
            Saida.Escreve(FSaida.Dados(), produzidos);
            // The final block is done. Any input past it is ignored.
            if (estado.block_state == ISAL_BLOCK_FINISH) {
                return true;
            }
            // Everything taken and the output not full: the next block is needed.
            if ((estado.avail_in == 0 && estado.avail_out > 0) ||
                (produzidos == 0 && estado.avail_in == entrada)) {
                return false;
            }
        }
    }

private:
    const EntradaZip& FEntrada;
    // The state holds the 32 KiB window and more: on the heap, not the stack.
    std::unique_ptr<inflate_state> FEstado = std::make_unique<inflate_state>();
    BlocoTrabalho FSaida;
};

class InfladorBzip2 : public Descompressor {
public:
    explicit InfladorBzip2(const EntradaZip& entrada) : FEntrada(entrada) {
        // Verbosity 0 and small 0, the library's normal-memory mode. An init failure is raised as
        // bad_alloc.
        if (BZ2_bzDecompressInit(&FFluxo, 0, 0) != BZ_OK) {
            throw std::bad_alloc();
        }
    }
    ~InfladorBzip2() override { BZ2_bzDecompressEnd(&FFluxo); }
    InfladorBzip2(const InfladorBzip2&) = delete;
    InfladorBzip2& operator=(const InfladorBzip2&) = delete;

    bool Processa(char* Dados, size_t Tamanho, bool, SaidaEntrada& Saida) override {
        FFluxo.next_in = Dados;
        FFluxo.avail_in = unsigned(Tamanho);
        do {
            FFluxo.next_out = FSaida.Dados();
            FFluxo.avail_out = unsigned(TamanhoSaida);
            const int resultado = BZ2_bzDecompress(&FFluxo);
            if (resultado != BZ_OK && resultado != BZ_STREAM_END) {
                Danificada(FEntrada);
            }
            Saida.Escreve(FSaida.Dados(), TamanhoSaida - FFluxo.avail_out);
            if (resultado == BZ_STREAM_END) {
                return true;
            }
        } while (FFluxo.avail_in > 0 || FFluxo.avail_out == 0);
        return false;
    }

private:
    const EntradaZip& FEntrada;
    bz_stream FFluxo{};
    BlocoTrabalho FSaida;
};

// LZMA as ZIP stores it: a version (2 bytes), the size of the properties
// (2 bytes, always 5), the properties, then the raw stream, with or without
// an end marker. The entry's size tells where it ends.
class InfladorLzma : public Descompressor {
public:
    explicit InfladorLzma(const EntradaZip& entrada) : FEntrada(entrada) {}
    ~InfladorLzma() override { lzma_end(&FFluxo); }
    InfladorLzma(const InfladorLzma&) = delete;
    InfladorLzma& operator=(const InfladorLzma&) = delete;

    bool Processa(char* Dados, size_t Tamanho, bool Fim, SaidaEntrada& Saida) override {
        auto* bytes = reinterpret_cast<uint8_t*>(Dados);
        // The 9-byte header may arrive split across blocks. It is gathered in FCabecalho before
        // the decoder is created.
        if (!FIniciado) {
            const size_t parte = std::min(Tamanho, TamanhoCabecalho - FCabecalho.size());
            FCabecalho.insert(FCabecalho.end(), bytes, bytes + parte);
            bytes += parte;
            Tamanho -= parte;
            if (FCabecalho.size() < TamanhoCabecalho) {
                // The entry ended before its header was complete.
                if (Fim) {
                    Danificada(FEntrada);
                }
                return false;
            }
            Inicia();
        }
        FFluxo.next_in = bytes;
        FFluxo.avail_in = Tamanho;
        do {
            FFluxo.next_out = FSaida.Bytes();
            FFluxo.avail_out = TamanhoSaida;
            // LZMA_FINISH on the last block lets liblzma check that the stream ended where the
            // entry's size says.
            const lzma_ret resultado = lzma_code(&FFluxo, Fim ? LZMA_FINISH : LZMA_RUN);
            // LZMA_BUF_ERROR only means no progress was possible with this input. It is read as a
            // request for more input, not as damage.
            if (resultado != LZMA_OK && resultado != LZMA_STREAM_END && resultado != LZMA_BUF_ERROR) {
                Danificada(FEntrada);
            }
            Saida.Escreve(FSaida.Dados(), TamanhoSaida - FFluxo.avail_out);
            if (resultado == LZMA_STREAM_END) {
                return true;
            }
            if (resultado == LZMA_BUF_ERROR) {
                break;
            }
        } while (FFluxo.avail_in > 0 || FFluxo.avail_out == 0);
        return false;
    }

private:
    // Version and properties size (4 bytes), then 5 bytes of LZMA properties.
    static constexpr size_t TamanhoCabecalho = 4 + 5;

    void Inicia() {
        // Bytes 2 and 3 are the properties size, little-endian, and must read 5.
        if (FCabecalho[2] != 5 || FCabecalho[3] != 0) {
            Danificada(FEntrada);
        }
        lzma_filter filtro{LZMA_FILTER_LZMA1, nullptr};
        // lzma_properties_decode allocates the options with malloc, so free releases them below.
        if (lzma_properties_decode(&filtro, nullptr, FCabecalho.data() + 4, 5) != LZMA_OK) {
            Danificada(FEntrada);
        }
        std::unique_ptr<lzma_options_lzma, void (*)(void*)> opcoes(
            static_cast<lzma_options_lzma*>(filtro.options), free);
        // A dictionary larger than the entry is never reached.
        opcoes->dict_size = uint32_t(
            std::max<uint64_t>(LZMA_DICT_SIZE_MIN, std::min<uint64_t>(opcoes->dict_size, FEntrada.tamanho)));
        if (opcoes->dict_size > MaiorDicionarioLzma) {
            FalhaEntrada(FEntrada, MotivoFalha::LimiteExcedido,
                         QStringLiteral("Dicionário LZMA grande demais na entrada"));
        }
        // Accepts a stream with or without an end marker. The uncompressed size given next tells
        // the decoder where to stop otherwise.
        opcoes->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        opcoes->ext_size_low = uint32_t(FEntrada.tamanho);
        opcoes->ext_size_high = uint32_t(FEntrada.tamanho >> 32);
        // The filter chain ends with LZMA_VLI_UNKNOWN, as liblzma requires.
        const lzma_filter filtros[] = {{LZMA_FILTER_LZMA1EXT, opcoes.get()}, {LZMA_VLI_UNKNOWN, nullptr}};
        if (lzma_raw_decoder(&FFluxo, filtros) != LZMA_OK) {
            throw std::bad_alloc();
        }
        FIniciado = true;
    }

    const EntradaZip& FEntrada;
    lzma_stream FFluxo = LZMA_STREAM_INIT;
    bool FIniciado = false;
    std::vector<uint8_t> FCabecalho;
    BlocoTrabalho FSaida;
};

class InfladorDeflate64 : public Descompressor {
public:
    explicit InfladorDeflate64(const EntradaZip& entrada) : FEntrada(entrada) {}

    bool Processa(char* Dados, size_t Tamanho, bool Fim, SaidaEntrada& Saida) override {
        try {
            // EFormatoInvalido, raised for a bad stream or input that ends too early, is turned
            // into the same damaged-entry failure as the other decoders use.
            return FInflador.Processa(
                reinterpret_cast<const uint8_t*>(Dados), Tamanho, Fim,
                [&Saida](const char* dados, size_t tamanho) { Saida.Escreve(dados, tamanho); });
        } catch (const EFormatoInvalido&) {
            Danificada(FEntrada);
        }
    }

private:
    const EntradaZip& FEntrada;
    Inflador64 FInflador;
};

} // namespace

// Stored entries count as known here, although CriaDescompressor returns nullptr for them as for
// any other method without a decoder.
bool MetodoConhecido(quint16 Metodo) {
    switch (Metodo) {
    case MetodoGuardado:
    case MetodoDeflate:
    case MetodoDeflate64:
    case MetodoBzip2:
    case MetodoLzma:
        return true;
    default:
        return false;
    }
}

// The decoder holds a reference to Entrada, not a copy.
std::unique_ptr<Descompressor> CriaDescompressor(const EntradaZip& Entrada) {
    switch (Entrada.metodo) {
    case MetodoDeflate:
        return std::make_unique<InfladorIsal>(Entrada);
    case MetodoDeflate64:
        return std::make_unique<InfladorDeflate64>(Entrada);
    case MetodoBzip2:
        return std::make_unique<InfladorBzip2>(Entrada);
    case MetodoLzma:
        return std::make_unique<InfladorLzma>(Entrada);
    default:
        return nullptr;
    }
}

} // namespace compactacao
