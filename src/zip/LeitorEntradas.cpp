/*
 * Extracts one entry's bytes into a SaidaEntrada, either straight from the archive file or through
 * libzip. The direct path seeks to the data and checks and strips the traditional PKWARE header.
 * It then reads blocks into FEntrada, decrypts them in place, and either inflates them through
 * FSaida or passes them on unchanged. The libzip path opens the archive on first need and copies
 * whatever zip_fread yields. Both buffers are allocated once per reader and reused for every
 * entry.
 */
#include "zip/LeitorEntradas.h"

#include "platform/OrvExcecoes.h"
#include "zip/CifraPkware.h"

#include <optional>
#include <zlib.h>

namespace compactacao {

namespace {

// This is the size of both working buffers: a 600 KiB entry is read as blocks of 256, 256 and 88
// KiB.
constexpr size_t TamanhoBloco = 256 * 1024;
// This is bit 3 of the general purpose flags. When it is set, the sizes and CRC come after the
// data, so the password check byte is taken from the DOS time instead of the CRC.
constexpr quint16 OpcaoDescritorDados = 0x0008;

// A raw-deflate stream of zlib.
class Inflador {
public:
    Inflador() {
        // Negative window bits select raw deflate, with no zlib header or trailer, which is how
        // ZIP entries store it.
        if (inflateInit2(&FFluxo, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflador() { inflateEnd(&FFluxo); }
    Inflador(const Inflador&) = delete;
    Inflador& operator=(const Inflador&) = delete;
    z_stream& Fluxo() { return FFluxo; }

private:
    z_stream FFluxo{};
};

// Inflates one block of input, writing every piece of output; answers true
// once the deflate stream has ended.
bool InflaBloco(const EntradaZip& entrada, Inflador& inflador, char* dados, size_t tamanho,
                std::vector<char>& saida, SaidaEntrada& destino) {
    z_stream& fluxo = inflador.Fluxo();
    fluxo.next_in = reinterpret_cast<Bytef*>(dados);
    fluxo.avail_in = uInt(tamanho);
    // Each pass drains into the whole output buffer. A full buffer may mean more output is
    // pending, so the loop continues even when no input is left.
    do {
        fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
        fluxo.avail_out = uInt(saida.size());
        const int resultado = inflate(&fluxo, Z_NO_FLUSH);
        // Z_BUF_ERROR is not treated as damage: it only reports that no progress was possible.
        if (resultado != Z_OK && resultado != Z_STREAM_END && resultado != Z_BUF_ERROR) {
            FalhaEntrada(entrada, QStringLiteral("Dados danificados na entrada"));
        }
        destino.Escreve(saida.data(), saida.size() - fluxo.avail_out);
        // Any input after the end of the deflate stream is ignored.
        if (resultado == Z_STREAM_END) {
            return true;
        }
        // If no progress was made and the input is used up, the rest of the stream needs the next
        // block.
        if (resultado == Z_BUF_ERROR && fluxo.avail_in == 0) {
            break;
        }
    } while (fluxo.avail_in > 0 || fluxo.avail_out == 0);
    return false;
}

} // namespace

LeitorEntradas::LeitorEntradas(const QString& Arquivo, const QByteArray& Senha)
    : FNome(Arquivo), FSenha(Senha), FArquivo(Arquivo), FEntrada(TamanhoBloco), FSaida(TamanhoBloco) {}

void LeitorEntradas::Extrai(const EntradaZip& Entrada, SaidaEntrada& Saida) {
    // A zero data offset sends the entry through libzip instead.
    if (Entrada.inicioDados != 0) {
        ExtraiDoArquivo(Entrada, Saida);
    } else {
        ExtraiPeloLibzip(Entrada, Saida);
    }
}

void LeitorEntradas::LeBloco(const EntradaZip& Entrada, char* Destino, qint64 Tamanho) {
    // read may return fewer bytes than asked for. A result of zero or an error before Tamanho
    // bytes arrive means the entry ends early.
    while (Tamanho > 0) {
        const qint64 lidos = FArquivo.read(Destino, Tamanho);
        if (lidos <= 0) {
            FalhaEntrada(Entrada, QStringLiteral("Não foi possível ler a entrada"));
        }
        Destino += lidos;
        Tamanho -= lidos;
    }
}

// Straight from the file: read a block, decrypt it in place, inflate it (or
// take it as it is when stored) and write it; no other copy is made.
void LeitorEntradas::ExtraiDoArquivo(const EntradaZip& Entrada, SaidaEntrada& Saida) {
    // The file is opened once, and unbuffered, because each block goes whole into FEntrada.
    if (!FArquivo.isOpen() && !FArquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw EInOutError(QStringLiteral("Não foi possível ler \"%1\": %2").arg(FNome, FArquivo.errorString()),
                          0);
    }
    FArquivo.seek(qint64(Entrada.inicioDados));
    quint64 restante = Entrada.tamanhoCompactado;
    std::optional<CifraPkware> cifra;
    if (Entrada.cifra == ZIP_EM_TRAD_PKWARE) {
        uint8_t cabecalho[CifraPkware::TamanhoCabecalho];
        // The encryption header counts toward the compressed size, so an entry shorter than the
        // header is damaged.
        if (restante < sizeof cabecalho) {
            FalhaEntrada(Entrada, QStringLiteral("Dados danificados na entrada"));
        }
        LeBloco(Entrada, reinterpret_cast<char*>(cabecalho), sizeof cabecalho);
        restante -= sizeof cabecalho;
        cifra.emplace(FSenha);
        const uint8_t verificacao = (Entrada.opcoes & OpcaoDescritorDados) ? uint8_t(Entrada.horaDos >> 8)
                                                                           : uint8_t(Entrada.crc >> 24);
        if (!cifra->AbreCabecalho(cabecalho, verificacao)) {
            FalhaEntrada(Entrada, QStringLiteral("Senha incorreta para a entrada"));
        }
    }
    std::optional<Inflador> inflador;
    if (Entrada.metodo == ZIP_CM_DEFLATE) {
        inflador.emplace();
    }
    // A stored entry counts as finished from the start and is copied until its size runs out. A
    // deflated entry stops as soon as its stream ends, and that end must come before its bytes run
    // out.
    bool terminou = !inflador;
    while (restante > 0 && !(inflador && terminou)) {
        const size_t tamanho = size_t(std::min<quint64>(restante, FEntrada.size()));
        LeBloco(Entrada, FEntrada.data(), qint64(tamanho));
        restante -= tamanho;
        if (cifra) {
            cifra->Decifra(reinterpret_cast<uint8_t*>(FEntrada.data()), tamanho);
        }
        if (inflador) {
            terminou = InflaBloco(Entrada, *inflador, FEntrada.data(), tamanho, FSaida, Saida);
        } else {
            Saida.Escreve(FEntrada.data(), tamanho);
        }
    }
    if (!terminou) {
        FalhaEntrada(Entrada, QStringLiteral("Dados danificados na entrada"));
    }
    Saida.Conclui(true);
}

void LeitorEntradas::ExtraiPeloLibzip(const EntradaZip& Entrada, SaidaEntrada& Saida) {
    if (!FZip) {
        int codigo = 0;
        FZip.reset(zip_open(QFile::encodeName(FNome).constData(), ZIP_RDONLY, &codigo));
        if (!FZip) {
            FalhaEntrada(Entrada, QStringLiteral("Não foi possível abrir o arquivo compactado"));
        }
    }
    const EntradaZipPtr entrada(
        FSenha.isEmpty() ? zip_fopen_index(FZip.get(), Entrada.indice, 0)
                         : zip_fopen_index_encrypted(FZip.get(), Entrada.indice, 0, FSenha.constData()));
    if (!entrada) {
        // A wrong password and an absent one give the same message.
        const bool senha = zip_error_code_zip(zip_get_error(FZip.get())) == ZIP_ER_WRONGPASSWD ||
                           zip_error_code_zip(zip_get_error(FZip.get())) == ZIP_ER_NOPASSWD;
        FalhaEntrada(Entrada, senha ? QStringLiteral("Senha incorreta para a entrada")
                                    : QString::fromUtf8(zip_strerror(FZip.get())));
    }
    // Data is copied in FSaida-sized pieces until zip_fread reports the end by returning zero.
    for (;;) {
        const zip_int64_t lidos = zip_fread(entrada.get(), FSaida.data(), FSaida.size());
        if (lidos < 0) {
            FalhaEntrada(Entrada, QStringLiteral("Dados danificados na entrada"));
        }
        if (lidos == 0) {
            break;
        }
        Saida.Escreve(FSaida.data(), size_t(lidos));
    }
    Saida.Conclui(false);
}

} // namespace compactacao
