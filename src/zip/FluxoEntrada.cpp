/*
 * Extracts one zip entry's data into a SaidaEntrada, either with the project's own reader or
 * through libzip. FluxoEntrada opens its own unbuffered QFile at the entry's data and checks any
 * password in its constructor. The caller then drives it in rounds: Le, an optional in-place
 * PKWARE decryption of Bloco(), then Consome, until Acabou. Conclui must come last: it checks the
 * stream end and the AES code before the output is kept. FRestante counts the entry's bytes still
 * unread, which bounds every plain read. LeitorLibzip opens one libzip handle lazily and copies
 * each requested entry through a reusable buffer.
 */
#include "zip/FluxoEntrada.h"

#include "platform/OrvExcecoes.h"
#include "zip/CifraAes.h"
#include "zip/Descompressor.h"
#include "zip/LeituraAes.h"

namespace compactacao {

namespace {

// General-purpose flag bit 3: the sizes and CRC follow the data in a descriptor, so the CRC may
// not be known when the PKWARE header is written.
constexpr quint16 OpcaoDescritorDados = 0x0008;

[[noreturn]] void Danificada(const EntradaZip& entrada) {
    FalhaEntrada(entrada, MotivoFalha::ArquivoDanificado, QStringLiteral("Dados danificados na entrada"));
}

bool Aes(const EntradaZip& entrada) {
    return entrada.cifra == ZIP_EM_AES_128 || entrada.cifra == ZIP_EM_AES_192 ||
           entrada.cifra == ZIP_EM_AES_256;
}

// WinZip AES strength code, 1, 2 or 3 for 128, 192 or 256-bit keys; any cipher that is neither 128
// nor 192 gives 3, so callers test Aes() first.
uint8_t ForcaAes(const EntradaZip& entrada) {
    return entrada.cifra == ZIP_EM_AES_128 ? 1 : entrada.cifra == ZIP_EM_AES_192 ? 2 : 3;
}

} // namespace

bool CrcGuardado(const EntradaZip& Entrada) {
    // AE-2 stores no CRC: the authentication code stands for it.
    return !(Aes(Entrada) && Entrada.versaoAes == 2);
}

bool LeituraPropria(const EntradaZip& Entrada) {
    return (Entrada.cifra == ZIP_EM_NONE || Entrada.cifra == ZIP_EM_TRAD_PKWARE || Aes(Entrada)) &&
           MetodoConhecido(Entrada.metodo) && !Entrada.pasta;
}

FluxoEntrada::FluxoEntrada(const QString& Arquivo, const EntradaZip& Entrada, const QByteArray& Senha,
                           SaidaEntrada& Saida)
    : FEntradaZip(Entrada), FSaida(Saida), FArquivo(Arquivo), FRestante(Entrada.tamanhoCompactado),
      FDescompressor(CriaDescompressor(Entrada)), FBloco(std::make_unique<BlocoTrabalho>()) {
    // Unbuffered, so each read lands straight in the caller's buffer with no intermediate copy
    // inside QFile.
    if (!FArquivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        !FArquivo.seek(qint64(Entrada.inicioDados))) {
        throw EFalhaExtracao(
            MotivoFalha::Leitura,
            QStringLiteral("Não foi possível ler \"%1\": %2").arg(Arquivo, FArquivo.errorString()));
    }
    if (Entrada.cifra == ZIP_EM_TRAD_PKWARE) {
        uint8_t cabecalho[CifraPkware::TamanhoCabecalho];
        // A stored size too small for the encryption header means damaged data, not a wrong
        // password.
        if (FRestante < sizeof cabecalho) {
            Danificada(Entrada);
        }
        LeExato(reinterpret_cast<char*>(cabecalho), sizeof cabecalho);
        // From here on FRestante counts only the encrypted compressed data.
        FRestante -= sizeof cabecalho;
        FCifra.emplace(Senha);
        // AbreCabecalho checks the decrypted header against this byte: the high byte of the DOS
        // time when a data descriptor is used, since the CRC is unknown then, otherwise the high
        // byte of the CRC.
        const uint8_t verificacao = (Entrada.opcoes & OpcaoDescritorDados) ? uint8_t(Entrada.horaDos >> 8)
                                                                           : uint8_t(Entrada.crc >> 24);
        if (!FCifra->AbreCabecalho(cabecalho, verificacao)) {
            FalhaEntrada(Entrada, MotivoFalha::SenhaIncorreta,
                         QStringLiteral("Senha incorreta para a entrada"));
        }
    } else if (Aes(Entrada)) {
        AbreAes(Senha);
    }
}

FluxoEntrada::~FluxoEntrada() = default;

// The salt and the password verifier come before the data, the
// authentication code after them.
void FluxoEntrada::AbreAes(const QByteArray& senha) {
    const uint8_t forca = ForcaAes(FEntradaZip);
    const size_t tamanhoSal = ChavesAes::TamanhoSal(forca);
    // Sixteen bytes is room for the largest WinZip AES salt, the one of 256-bit keys, plus the
    // verifier.
    uint8_t cabecalho[16 + ChavesAes::TamanhoVerificador];
    const size_t antes = tamanhoSal + ChavesAes::TamanhoVerificador;
    // The entry must hold the salt, the verifier and the trailing authentication code before any
    // data, or it is damaged.
    if (FRestante < antes + AutenticacaoAes::TamanhoCodigo) {
        Danificada(FEntradaZip);
    }
    LeExato(reinterpret_cast<char*>(cabecalho), qint64(antes));
    // Subtracting the code as well leaves FRestante as exactly the encrypted data between header
    // and code, the size LeituraAes is given.
    FRestante -= antes + AutenticacaoAes::TamanhoCodigo;
    const std::optional<ChavesAes> chaves =
        ChavesAes::Deriva(senha, forca, cabecalho, cabecalho + tamanhoSal);
    // An empty result from Deriva is taken as a wrong password.
    if (!chaves) {
        FalhaEntrada(FEntradaZip, MotivoFalha::SenhaIncorreta,
                     QStringLiteral("Senha incorreta para a entrada"));
    }
    // The reading thread gets the raw file handle, the absolute offset just past the header and
    // the data size.
    FAes = std::make_unique<LeituraAes>(FArquivo.handle(), FEntradaZip.inicioDados + antes, FRestante,
                                        *chaves, FEntradaZip);
}

// Loops because QFile::read may return fewer bytes than asked; 0 (the file ends before the entry's
// stated size) and -1 both raise a read failure.
void FluxoEntrada::LeExato(char* destino, qint64 tamanho) {
    while (tamanho > 0) {
        const qint64 lidos = FArquivo.read(destino, tamanho);
        if (lidos <= 0) {
            FalhaEntrada(FEntradaZip, MotivoFalha::Leitura, QStringLiteral("Não foi possível ler a entrada"));
        }
        destino += lidos;
        tamanho -= lidos;
    }
}

bool FluxoEntrada::Pronto() const {
    // Without AES, Le reads synchronously and is always ready; once finished, Le answers 0 at
    // once.
    return !FAes || Acabou() || FAes->Pronta();
}

size_t FluxoEntrada::Le() {
    if (Acabou()) {
        return 0;
    }
    if (FAes) {
        // Ownership of the block passes to LeituraAes and a filled block comes back in its place,
        // so no bytes are copied.
        LeituraAes::Parte parte = FAes->Proxima(std::move(FBloco));
        FBloco = std::move(parte.bloco);
        FUltima = parte.ultima;
        return parte.tamanho;
    }
    // Plain and PKWARE data: at most one work block, never past the entry's end; e.g. with 100
    // bytes left, 100 are read even when the block is larger.
    const size_t tamanho = size_t(std::min<quint64>(FRestante, BlocoTrabalho::Tamanho));
    LeExato(FBloco->Dados(), qint64(tamanho));
    FRestante -= tamanho;
    return tamanho;
}

void FluxoEntrada::Consome(size_t Tamanho) {
    if (FFimDados) {
        return; // under WinZip AES what follows the stream is authenticated, never written
    }
    if (FDescompressor) {
        // The final flag tells the decompressor that no input follows: under AES when the last
        // block has come, otherwise when FRestante reached 0. Processa answering true marks the
        // stream's end, after which blocks are ignored.
        FFimDados =
            FDescompressor->Processa(FBloco->Dados(), Tamanho, FAes ? FUltima : FRestante == 0, FSaida);
    } else {
        // Without a decompressor the block goes to the output unchanged.
        FSaida.Escreve(FBloco->Dados(), Tamanho);
    }
}

void FluxoEntrada::Conclui() {
    // A compressed stream that never signalled its end means the entry was cut short.
    if (FDescompressor && !FFimDados) {
        Danificada(FEntradaZip);
    }
    // Authentication runs before Saida.Conclui, so an altered entry's output is not kept.
    if (FAes && !FAes->Autentica()) {
        FalhaEntrada(FEntradaZip, MotivoFalha::ArquivoDanificado,
                     QStringLiteral("Dados alterados ou senha incorreta na entrada"));
    }
    FSaida.Conclui();
}

// Opens the archive on the first call; the handle and buffer serve later entries of the same
// reader.
void LeitorLibzip::Extrai(const EntradaZip& Entrada, SaidaEntrada& Saida) {
    if (!FZip) {
        int codigo = 0;
        FZip.reset(zip_open(QFile::encodeName(FArquivo).constData(), ZIP_RDONLY, &codigo));
        if (!FZip) {
            FalhaEntrada(Entrada, MotivoFalha::Leitura,
                         QStringLiteral("Não foi possível abrir o arquivo compactado"));
        }
        FBloco.resize(BlocoTrabalho::Tamanho);
    }
    const EntradaZipPtr entrada(
        FSenha.isEmpty() ? zip_fopen_index(FZip.get(), Entrada.indice, 0)
                         : zip_fopen_index_encrypted(FZip.get(), Entrada.indice, 0, FSenha.constData()));
    if (!entrada) {
        const int codigo = zip_error_code_zip(zip_get_error(FZip.get()));
        // Password errors are told apart from unsupported methods and from damage, so the caller
        // can act on each.
        if (codigo == ZIP_ER_WRONGPASSWD || codigo == ZIP_ER_NOPASSWD) {
            FalhaEntrada(Entrada, MotivoFalha::SenhaIncorreta,
                         QStringLiteral("Senha incorreta para a entrada"));
        }
        FalhaEntrada(Entrada,
                     codigo == ZIP_ER_ENCRNOTSUPP || codigo == ZIP_ER_COMPNOTSUPP
                         ? MotivoFalha::MetodoNaoSuportado
                         : MotivoFalha::ArquivoDanificado,
                     QString::fromUtf8(zip_strerror(FZip.get())));
    }
    for (;;) {
        const zip_int64_t lidos = zip_fread(entrada.get(), FBloco.data(), FBloco.size());
        // A negative count is a libzip failure; 0 is the end of the entry.
        if (lidos < 0) {
            Danificada(Entrada);
        }
        if (lidos == 0) {
            break;
        }
        Saida.Escreve(FBloco.data(), size_t(lidos));
    }
    Saida.Conclui();
}

} // namespace compactacao
