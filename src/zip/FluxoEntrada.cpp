#include "zip/FluxoEntrada.h"

#include "platform/OrvExcecoes.h"

#include <zlib.h>

namespace compactacao {

namespace {

constexpr size_t TamanhoBloco = 256 * 1024;
constexpr quint16 OpcaoDescritorDados = 0x0008;

[[noreturn]] void Danificada(const EntradaZip& entrada) {
    FalhaEntrada(entrada, QStringLiteral("Dados danificados na entrada"));
}

} // namespace

// A raw-deflate stream of zlib.
class Inflador {
public:
    Inflador() {
        if (inflateInit2(&FFluxo, -MAX_WBITS) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    ~Inflador() { inflateEnd(&FFluxo); }
    Inflador(const Inflador&) = delete;
    Inflador& operator=(const Inflador&) = delete;

    // Inflates one block of input, writing every piece of output; answers
    // true once the deflate stream has ended.
    bool Infla(const EntradaZip& entrada, char* dados, size_t tamanho, std::vector<char>& saida,
               SaidaEntrada& destino) {
        FFluxo.next_in = reinterpret_cast<Bytef*>(dados);
        FFluxo.avail_in = uInt(tamanho);
        do {
            FFluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
            FFluxo.avail_out = uInt(saida.size());
            const int resultado = inflate(&FFluxo, Z_NO_FLUSH);
            if (resultado != Z_OK && resultado != Z_STREAM_END && resultado != Z_BUF_ERROR) {
                Danificada(entrada);
            }
            destino.Escreve(saida.data(), saida.size() - FFluxo.avail_out);
            if (resultado == Z_STREAM_END) {
                return true;
            }
            if (resultado == Z_BUF_ERROR) {
                break;
            }
        } while (FFluxo.avail_in > 0 || FFluxo.avail_out == 0);
        return false;
    }

private:
    z_stream FFluxo{};
};

FluxoEntrada::FluxoEntrada(const QString& Arquivo, const EntradaZip& Entrada, const QByteArray& Senha,
                           SaidaEntrada& Saida)
    : FEntradaZip(Entrada), FSaida(Saida), FArquivo(Arquivo), FRestante(Entrada.tamanhoCompactado),
      FEntrada(TamanhoBloco) {
    if (!FArquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !FArquivo.seek(qint64(Entrada.inicioDados))) {
        throw EInOutError(
            QStringLiteral("Não foi possível ler \"%1\": %2").arg(Arquivo, FArquivo.errorString()), 0);
    }
    if (Entrada.cifra == ZIP_EM_TRAD_PKWARE) {
        uint8_t cabecalho[CifraPkware::TamanhoCabecalho];
        if (FRestante < sizeof cabecalho) {
            Danificada(Entrada);
        }
        LeExato(reinterpret_cast<char*>(cabecalho), sizeof cabecalho);
        FRestante -= sizeof cabecalho;
        FCifra.emplace(Senha);
        const uint8_t verificacao = (Entrada.opcoes & OpcaoDescritorDados) ? uint8_t(Entrada.horaDos >> 8)
                                                                           : uint8_t(Entrada.crc >> 24);
        if (!FCifra->AbreCabecalho(cabecalho, verificacao)) {
            FalhaEntrada(Entrada, QStringLiteral("Senha incorreta para a entrada"));
        }
    }
    if (Entrada.metodo == ZIP_CM_DEFLATE) {
        FInflador = std::make_unique<Inflador>();
        FSaidaInflada.resize(TamanhoBloco);
    }
}

FluxoEntrada::~FluxoEntrada() = default;

void FluxoEntrada::LeExato(char* destino, qint64 tamanho) {
    while (tamanho > 0) {
        const qint64 lidos = FArquivo.read(destino, tamanho);
        if (lidos <= 0) {
            FalhaEntrada(FEntradaZip, QStringLiteral("Não foi possível ler a entrada"));
        }
        destino += lidos;
        tamanho -= lidos;
    }
}

size_t FluxoEntrada::Le() {
    if (Acabou()) {
        return 0;
    }
    const size_t tamanho = size_t(std::min<quint64>(FRestante, FEntrada.size()));
    LeExato(FEntrada.data(), qint64(tamanho));
    FRestante -= tamanho;
    return tamanho;
}

void FluxoEntrada::Consome(size_t Tamanho) {
    if (FInflador) {
        FFimDeflate = FInflador->Infla(FEntradaZip, FEntrada.data(), Tamanho, FSaidaInflada, FSaida);
    } else {
        FSaida.Escreve(FEntrada.data(), Tamanho);
    }
}

void FluxoEntrada::Conclui() {
    if (FInflador && !FFimDeflate) {
        Danificada(FEntradaZip);
    }
    FSaida.Conclui(true);
}

void LeitorLibzip::Extrai(const EntradaZip& Entrada, SaidaEntrada& Saida) {
    if (!FZip) {
        int codigo = 0;
        FZip.reset(zip_open(QFile::encodeName(FArquivo).constData(), ZIP_RDONLY, &codigo));
        if (!FZip) {
            FalhaEntrada(Entrada, QStringLiteral("Não foi possível abrir o arquivo compactado"));
        }
        FBloco.resize(TamanhoBloco);
    }
    const EntradaZipPtr entrada(
        FSenha.isEmpty() ? zip_fopen_index(FZip.get(), Entrada.indice, 0)
                         : zip_fopen_index_encrypted(FZip.get(), Entrada.indice, 0, FSenha.constData()));
    if (!entrada) {
        const int codigo = zip_error_code_zip(zip_get_error(FZip.get()));
        FalhaEntrada(Entrada, codigo == ZIP_ER_WRONGPASSWD || codigo == ZIP_ER_NOPASSWD
                                  ? QStringLiteral("Senha incorreta para a entrada")
                                  : QString::fromUtf8(zip_strerror(FZip.get())));
    }
    for (;;) {
        const zip_int64_t lidos = zip_fread(entrada.get(), FBloco.data(), FBloco.size());
        if (lidos < 0) {
            Danificada(Entrada);
        }
        if (lidos == 0) {
            break;
        }
        Saida.Escreve(FBloco.data(), size_t(lidos));
    }
    Saida.Conclui(false);
}

} // namespace compactacao
