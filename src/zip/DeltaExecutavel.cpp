/*
 * Makes and applies deltas between two builds of a program with libzstd's prefix mode. GeraDelta
 * compresses the new program against the earlier one at each level in NiveisDelta, keeps the
 * smaller result, and appends the reports archive in a skippable frame. LeDelta streams a delta:
 * DecodificaPrograma decodes the program frame with the base as prefix, hashing each output block
 * and handing it on, then returns its leftover input to CopiaRelatorios, which reads the reports
 * frame and requires the delta to end there. AplicaDelta wraps this with files: it checks the
 * base's digest, writes through ArquivoResultado objects that unlink their files unless Mantem is
 * reached, and keeps them only after the digests match. Every failure becomes an EFalhaDelta
 * carrying a MotivoDelta.
 */
#include "zip/DeltaExecutavel.h"

#include "platform/Descritor.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <unistd.h>
#include <vector>
#include <zstd.h>
#include <zstd_errors.h>

namespace compactacao {

namespace {

// The skippable frame that carries the reports archive.
constexpr quint32 MarcaRelatorios = ZSTD_MAGIC_SKIPPABLE_START | 0xE;
// Size of a skippable frame's header: 4 bytes of magic, then the 4-byte little-endian length of
// its content.
constexpr qsizetype CabecalhoQuadro = 8;
// The compression levels tried for the maker's deltas, the smaller result
// kept: a release is made once and fetched by every workstation. The
// slowest level is not always the smallest (measured on two builds of one of
// our programs: 38703 bytes at 19, 37520 at 3), as its parser prices
// literals for compression, not for matching a reference.
constexpr int NiveisDelta[] = {3, 19};
// Past this window the match finder of that level no longer reaches the whole
// earlier program; long-distance matching then finds what moved far.
constexpr int JanelaSemLongaDistancia = 22;
// zstd's smallest window.
constexpr int JanelaMinima = 10;

// Deleters for unique_ptr, so that the zstd and OpenSSL contexts are freed on every path,
// including the exceptions Falha raises in the middle of a decode.
struct LiberaCCtx {
    void operator()(ZSTD_CCtx* Contexto) const { ZSTD_freeCCtx(Contexto); }
};
struct LiberaDCtx {
    void operator()(ZSTD_DCtx* Contexto) const { ZSTD_freeDCtx(Contexto); }
};
struct LiberaResumo {
    void operator()(EVP_MD_CTX* Contexto) const { EVP_MD_CTX_free(Contexto); }
};

// A SHA-256 fed block by block.
class Sha256Incremental {
public:
    // A failure to allocate or initialise the context is raised as std::bad_alloc, not as an
    // EFalhaDelta.
    Sha256Incremental() : FContexto(EVP_MD_CTX_new()) {
        if (!FContexto || EVP_DigestInit_ex(FContexto.get(), EVP_sha256(), nullptr) != 1) {
            throw std::bad_alloc();
        }
    }
    void Adiciona(const char* Dados, qsizetype Tamanho) {
        EVP_DigestUpdate(FContexto.get(), Dados, static_cast<size_t>(Tamanho));
    }
    // Finalises the digest, so it is called once per object. toHex gives lower-case hex, which is
    // what ConteudoDelta and ProgramaLido promise.
    QString Hex() {
        unsigned char resumo[EVP_MAX_MD_SIZE];
        unsigned int tamanho = 0;
        EVP_DigestFinal_ex(FContexto.get(), resumo, &tamanho);
        return QString::fromLatin1(
            QByteArray(reinterpret_cast<const char*>(resumo), static_cast<qsizetype>(tamanho)).toHex());
    }

private:
    std::unique_ptr<EVP_MD_CTX, LiberaResumo> FContexto;
};

// The single place where this file's failures become EFalhaDelta. It never returns, so callers
// need no code after it.
[[noreturn]] void Falha(MotivoDelta Motivo, const QString& Texto) {
    throw EFalhaDelta(Motivo, Texto);
}

// Qual names the program in the message. A size equal to the bound passes.
void ExigeTamanhoPrograma(qint64 Tamanho, const QString& Qual) {
    if (Tamanho > MaiorExecutavelDelta) {
        Falha(MotivoDelta::ProgramaGrande, QStringLiteral("%1 tem %2 bytes, mais que os %3 de um delta")
                                               .arg(Qual)
                                               .arg(Tamanho)
                                               .arg(MaiorExecutavelDelta));
    }
}

// The smallest window that reaches from the end of the new program back to
// the start of the earlier one, as zstd's own --patch-from chooses it.
int JanelaPara(qint64 Anterior, qint64 Novo) {
    // The 1 keeps bit_width above zero for two empty programs. Example: a larger program of 10 MiB
    // (10485760 bytes) has bit_width 24, so the window is 2^25 = 32 MiB, enough for both programs
    // together. At the 64 MiB bound, bit_width is 27 and 28 clamps to 27.
    const auto maior = static_cast<quint64>(std::max<qint64>({Anterior, Novo, 1}));
    const int janela = static_cast<int>(std::bit_width(maior)) + 1;
    return std::clamp(janela, JanelaMinima, JanelaMaximaDelta);
}

// Only an error result fails. Any other result of the zstd call is ignored here. Passo names the
// step in the message.
void Verifica(size_t Resultado, MotivoDelta Motivo, const char* Passo) {
    if (ZSTD_isError(Resultado)) {
        Falha(Motivo, QStringLiteral("zstd (%1): %2")
                          .arg(QLatin1String(Passo), QString::fromUtf8(ZSTD_getErrorName(Resultado))));
    }
}

// The bound is checked before the frame is built. It also keeps the size within the 32-bit length
// field.
QByteArray QuadroRelatorios(const QByteArray& Relatorios) {
    if (Relatorios.size() > MaiorRelatoriosDelta) {
        Falha(MotivoDelta::ResultadoGrande,
              QStringLiteral("o arquivo de relatórios tem %1 bytes, mais que os %2 de um delta")
                  .arg(Relatorios.size())
                  .arg(MaiorRelatoriosDelta));
    }
    // Header: the reports' skippable magic, then the content length, both little-endian, followed
    // by the archive itself.
    QByteArray quadro(CabecalhoQuadro, Qt::Uninitialized);
    qToLittleEndian<quint32>(MarcaRelatorios, quadro.data());
    qToLittleEndian<quint32>(static_cast<quint32>(Relatorios.size()), quadro.data() + 4);
    return quadro + Relatorios;
}

// Up to Tamanho bytes; fewer at the end of the delta (a read that fails
// shows as a delta cut short).
QByteArray LeBytes(QIODevice& Delta, qint64 Tamanho) {
    return Delta.read(Tamanho);
}

// The program's frame comes first and names its size: the decoder's buffer
// is then never larger than the program, whatever window the frame asks for.
void ExigeCabecalhoPrograma(const QByteArray& Inicio) {
    // Checks only the bytes of the first read. An unknown or unreadable content size is refused,
    // so the bound below always applies before any decoding starts.
    if (Inicio.size() < 4 || qFromLittleEndian<quint32>(Inicio.constData()) != ZSTD_MAGICNUMBER) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta não começa por um quadro zstd"));
    }
    const unsigned long long tamanho =
        ZSTD_getFrameContentSize(Inicio.constData(), static_cast<size_t>(Inicio.size()));
    if (tamanho == ZSTD_CONTENTSIZE_ERROR || tamanho == ZSTD_CONTENTSIZE_UNKNOWN) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta não diz o tamanho do programa"));
    }
    if (tamanho > static_cast<unsigned long long>(MaiorExecutavelDelta)) {
        Falha(MotivoDelta::ResultadoGrande, QStringLiteral("o programa do delta teria %1 bytes, mais que %2")
                                                .arg(tamanho)
                                                .arg(MaiorExecutavelDelta));
    }
}

// The program's frame: streamed through a decoder whose window is bounded,
// with the earlier program as its prefix. Answers the input left over past
// the frame's end (the start of what follows it).
QByteArray DecodificaPrograma(const QByteArray& Base, QIODevice& Delta, const DestinoDelta& Programa,
                              ConteudoDelta& Conteudo) {
    // The decoder's buffers are freed by LiberaDCtx even when Falha throws from inside the loop.
    const std::unique_ptr<ZSTD_DCtx, LiberaDCtx> decodificador(ZSTD_createDCtx());
    if (!decodificador) {
        throw std::bad_alloc();
    }
    // Frames asking for a window above 2^JanelaMaximaDelta now fail with windowTooLarge, which the
    // loop turns into JanelaExcedida.
    Verifica(ZSTD_DCtx_setParameter(decodificador.get(), ZSTD_d_windowLogMax, JanelaMaximaDelta),
             MotivoDelta::Danificado, "janela");
    // The prefix is referenced, not copied, and it serves the next frame only. Base must stay
    // alive until this function returns, and a delta has exactly one program frame.
    Verifica(ZSTD_DCtx_refPrefix(decodificador.get(), Base.constData(), static_cast<size_t>(Base.size())),
             MotivoDelta::Danificado, "prefixo");
    std::vector<char> saida(ZSTD_DStreamOutSize());
    Sha256Incremental resumo;
    // The first read happens before the loop so that the frame header can be checked before the
    // decoder is given anything.
    QByteArray entrada = LeBytes(Delta, static_cast<qint64>(ZSTD_DStreamInSize()));
    ExigeCabecalhoPrograma(entrada);
    ZSTD_inBuffer in{entrada.constData(), static_cast<size_t>(entrada.size()), 0};
    for (;;) {
        // New input is read only once the decoder has taken all of the current buffer. An empty
        // read means the delta ended inside the program frame.
        if (in.pos == in.size) {
            entrada = LeBytes(Delta, static_cast<qint64>(ZSTD_DStreamInSize()));
            if (entrada.isEmpty()) {
                Falha(MotivoDelta::Danificado, QStringLiteral("o delta termina antes do programa"));
            }
            in = {entrada.constData(), static_cast<size_t>(entrada.size()), 0};
        }
        ZSTD_outBuffer out{saida.data(), saida.size(), 0};
        const size_t resto = ZSTD_decompressStream(decodificador.get(), &out, &in);
        if (ZSTD_isError(resto)) {
            if (ZSTD_getErrorCode(resto) == ZSTD_error_frameParameter_windowTooLarge) {
                Falha(MotivoDelta::JanelaExcedida,
                      QStringLiteral("o delta pede uma janela maior que 2^%1 bytes").arg(JanelaMaximaDelta));
            }
            Verifica(resto, MotivoDelta::Danificado, "programa");
        }
        // The running total is checked after every block, so output past the bound stops the
        // decode even if the frame header named a smaller size.
        Conteudo.TamanhoPrograma += static_cast<qint64>(out.pos);
        if (Conteudo.TamanhoPrograma > MaiorExecutavelDelta) {
            Falha(MotivoDelta::ResultadoGrande,
                  QStringLiteral("o programa do delta passa de %1 bytes").arg(MaiorExecutavelDelta));
        }
        // Each block is hashed and passed to the caller before the frame's checksum is verified. A
        // checksum failure at the frame's end raises Danificado after the bytes were already
        // handed out.
        resumo.Adiciona(saida.data(), static_cast<qsizetype>(out.pos));
        Programa(saida.data(), static_cast<qsizetype>(out.pos));
        // zero from ZSTD_decompressStream means the frame is fully decoded and flushed. The bytes
        // of this read past in.pos belong to whatever follows the frame.
        if (resto == 0) {
            Conteudo.Sha256Programa = resumo.Hex();
            return entrada.mid(static_cast<qsizetype>(in.pos));
        }
    }
}

// What may follow the program: the reports archive in its skippable frame,
// then the end of the delta.
void CopiaRelatorios(QByteArray Resto, QIODevice& Delta, const DestinoDelta& Relatorios,
                     ConteudoDelta& Conteudo) {
    // Tops the leftover up to one frame header. When the leftover already holds 8 bytes or more,
    // nothing is read.
    if (Resto.size() < CabecalhoQuadro) {
        Resto += LeBytes(Delta, CabecalhoQuadro - Resto.size());
    }
    // Nothing after the program frame: no reports, and Conteudo keeps TemRelatorios false.
    if (Resto.isEmpty()) {
        return;
    }
    // Fewer than 8 bytes, or a magic other than the reports' own, means the delta carries
    // something this format does not allow.
    if (Resto.size() < CabecalhoQuadro || qFromLittleEndian<quint32>(Resto.constData()) != MarcaRelatorios) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta traz algo além do programa e dos relatórios"));
    }
    // The length is an unsigned 32-bit value, so it can reach 4 GiB. The bound below cuts it to
    // MaiorRelatoriosDelta.
    const qint64 tamanho = qFromLittleEndian<quint32>(Resto.constData() + 4);
    if (tamanho > MaiorRelatoriosDelta) {
        Falha(MotivoDelta::ResultadoGrande,
              QStringLiteral("os relatórios do delta passam de %1 bytes").arg(MaiorRelatoriosDelta));
    }
    Resto.remove(0, CabecalhoQuadro);
    Sha256Incremental resumo;
    qint64 faltam = tamanho;
    // Reads at most 1 MiB at a time, and never more than the frame still needs. Only a leftover
    // from the program's last read can hold bytes past the frame.
    while (faltam > 0) {
        if (Resto.isEmpty()) {
            Resto = LeBytes(Delta, std::min<qint64>(faltam, qint64(1) << 20));
            if (Resto.isEmpty()) {
                Falha(MotivoDelta::Danificado, QStringLiteral("o delta termina no meio dos relatórios"));
            }
        }
        // Takes only the frame's share of the buffer. Any extra bytes stay in Resto and fail the
        // check after the loop.
        const QByteArray bloco = Resto.left(static_cast<qsizetype>(faltam));
        Resto.remove(0, bloco.size());
        resumo.Adiciona(bloco.constData(), bloco.size());
        Relatorios(bloco.constData(), bloco.size());
        faltam -= bloco.size();
    }
    // The delta must end exactly at the frame's end: a leftover byte, or one more byte read, is
    // refused.
    if (!Resto.isEmpty() || !LeBytes(Delta, 1).isEmpty()) {
        Falha(MotivoDelta::Danificado, QStringLiteral("o delta traz algo depois dos relatórios"));
    }
    Conteudo.TemRelatorios = true;
    Conteudo.TamanhoRelatorios = tamanho;
    Conteudo.Sha256Relatorios = resumo.Hex();
}

// A file of the result, created anew (never through what stood at its name)
// and removed again unless it is kept.
class ArquivoResultado {
public:
    // Nothing is opened here. The file exists only from the first Grava on.
    explicit ArquivoResultado(QString Caminho) : FCaminho(std::move(Caminho)) {}
    // Unlinks only a file this object opened itself and that was never kept. An exception
    // unwinding past it therefore removes a partial result.
    ~ArquivoResultado() {
        if (FDescritor && !FMantido) {
            ::unlink(QFile::encodeName(FCaminho).constData());
        }
    }
    ArquivoResultado(const ArquivoResultado&) = delete;
    ArquivoResultado& operator=(const ArquivoResultado&) = delete;

    // Opens lazily on the first write, so a part that gets no bytes leaves no file behind.
    void Grava(const char* Dados, qsizetype Tamanho) {
        if (!FDescritor) {
            Abre();
        }
        while (Tamanho > 0) {
            // Loops over short writes and retries on EINTR. Any other failure raises through
            // FalhaGravacao.
            const ssize_t gravados = ::write(FDescritor.Fd(), Dados, static_cast<size_t>(Tamanho));
            if (gravados < 0 && errno == EINTR) {
                continue;
            }
            if (gravados <= 0) {
                FalhaGravacao();
            }
            Dados += gravados;
            Tamanho -= gravados;
        }
    }
    bool Existe() const { return FDescritor.Valido(); }
    // fsync runs before the file is marked kept, so a failed flush still lets the destructor
    // remove the file.
    void Mantem() {
        if (FDescritor && ::fsync(FDescritor.Fd()) != 0) {
            FalhaGravacao();
        }
        FMantido = true;
    }

private:
    // Unlinks first, then creates with O_EXCL and O_NOFOLLOW. Anything that appears at the name in
    // between, including a symlink, makes open fail instead of being written through. Mode 0755
    // makes the result executable, subject to the umask.
    void Abre() {
        const QByteArray nome = QFile::encodeName(FCaminho);
        ::unlink(nome.constData());
        FDescritor = plataforma::Descritor(
            ::open(nome.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755));
        if (!FDescritor) {
            FalhaGravacao();
        }
    }
    // errno is captured first, since building the message may change it. A full disk or exceeded
    // quota maps to SemEspaco, anything else to Gravacao.
    [[noreturn]] void FalhaGravacao() const {
        const int erro = errno;
        Falha(erro == ENOSPC || erro == EDQUOT ? MotivoDelta::SemEspaco : MotivoDelta::Gravacao,
              QStringLiteral("não foi possível gravar %1: %2")
                  .arg(FCaminho, QString::fromLocal8Bit(strerror(erro))));
    }

    QString FCaminho;
    plataforma::Descritor FDescritor;
    bool FMantido = false;
};

// Compared case-insensitively, so published digests in upper case still match. The message shows
// the expected digest in lower case.
void ConfereResumo(const QString& Obtido, const QString& Esperado, const QString& Qual) {
    if (Obtido.compare(Esperado, Qt::CaseInsensitive) != 0) {
        Falha(MotivoDelta::ResultadoDiferente,
              QStringLiteral("%1 refeito pelo delta tem resumo SHA-256 %2, e o publicado é %3")
                  .arg(Qual, Obtido, Esperado.toLower()));
    }
}

// Failures here are Gravacao, since this is the maker's side.
QByteArray Comprime(const QByteArray& Anterior, const QByteArray& Novo, int Nivel) {
    const std::unique_ptr<ZSTD_CCtx, LiberaCCtx> compressor(ZSTD_createCCtx());
    if (!compressor) {
        throw std::bad_alloc();
    }
    // For example, 4 MiB programs give window 24, which stays below 23, so long-distance matching
    // remains off.
    const int janela = JanelaPara(Anterior.size(), Novo.size());
    ZSTD_CCtx* c = compressor.get();
    Verifica(ZSTD_CCtx_setParameter(c, ZSTD_c_compressionLevel, Nivel), MotivoDelta::Gravacao, "nível");
    Verifica(ZSTD_CCtx_setParameter(c, ZSTD_c_windowLog, janela), MotivoDelta::Gravacao, "janela");
    // Long-distance matching is enabled only when the window passes 2^22.
    Verifica(ZSTD_CCtx_setParameter(c, ZSTD_c_enableLongDistanceMatching, janela > JanelaSemLongaDistancia),
             MotivoDelta::Gravacao, "longa distância");
    // The checksum is what tells a wrong earlier program from the right one.
    Verifica(ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, 1), MotivoDelta::Gravacao, "checksum");
    Verifica(ZSTD_CCtx_refPrefix(c, Anterior.constData(), static_cast<size_t>(Anterior.size())),
             MotivoDelta::Gravacao, "prefixo");
    // compressBound sizes the buffer so that a lack of room can never make ZSTD_compress2 fail.
    // The result is then cut to the bytes written.
    QByteArray delta(static_cast<qsizetype>(ZSTD_compressBound(static_cast<size_t>(Novo.size()))),
                     Qt::Uninitialized);
    const size_t tamanho = ZSTD_compress2(c, delta.data(), static_cast<size_t>(delta.size()),
                                          Novo.constData(), static_cast<size_t>(Novo.size()));
    Verifica(tamanho, MotivoDelta::Gravacao, "compressão");
    delta.truncate(static_cast<qsizetype>(tamanho));
    return delta;
}

} // namespace

// Both programs are checked against the bound before any compression is attempted.
QByteArray GeraDelta(const QByteArray& Anterior, const QByteArray& Novo, const QByteArray& Relatorios) {
    ExigeTamanhoPrograma(Anterior.size(), QStringLiteral("o programa anterior"));
    ExigeTamanhoPrograma(Novo.size(), QStringLiteral("o programa novo"));
    QByteArray menor;
    // The first level's result is always taken, since menor starts empty. A later level replaces
    // it only when strictly smaller, so a tie keeps level 3.
    for (const int nivel : NiveisDelta) {
        QByteArray delta = Comprime(Anterior, Novo, nivel);
        if (menor.isEmpty() || delta.size() < menor.size()) {
            menor = std::move(delta);
        }
    }
    // An empty reports archive is not carried at all. A delta without the reports frame is what
    // tells the workstation there are no reports.
    return Relatorios.isEmpty() ? menor : menor + QuadroRelatorios(Relatorios);
}

// Base is checked here too because LeDelta is called directly, not only through AplicaDelta.
ConteudoDelta LeDelta(const QByteArray& Base, QIODevice& Delta, const DestinoDelta& Programa,
                      const DestinoDelta& Relatorios) {
    ExigeTamanhoPrograma(Base.size(), QStringLiteral("o programa instalado"));
    ConteudoDelta conteudo;
    // The program is decoded first. Its leftover input is the start of the reports frame, which
    // CopiaRelatorios needs.
    CopiaRelatorios(DecodificaPrograma(Base, Delta, Programa, conteudo), Delta, Relatorios, conteudo);
    return conteudo;
}

// Failures here are Leitura or ProgramaGrande.
ProgramaLido LePrograma(const QString& Arquivo) {
    QFile arquivo(Arquivo);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        Falha(MotivoDelta::Leitura,
              QStringLiteral("não foi possível ler %1: %2").arg(Arquivo, arquivo.errorString()));
    }
    // The size is checked before reading, so that an oversized file is refused without being
    // loaded.
    ExigeTamanhoPrograma(arquivo.size(), Arquivo);
    // One byte past the bound: a file that grew meanwhile is still refused.
    ProgramaLido programa{arquivo.read(MaiorExecutavelDelta + 1), QString()};
    ExigeTamanhoPrograma(programa.Bytes.size(), Arquivo);
    Sha256Incremental resumo;
    resumo.Adiciona(programa.Bytes.constData(), programa.Bytes.size());
    programa.Sha256 = resumo.Hex();
    return programa;
}

// Order of work: clear old results, verify the base, decode into fresh files, compare digests, and
// only then keep the files.
bool AplicaDelta(const QString& Base, const QString& Delta, const QString& Programa,
                 const QString& Relatorios, const DeltaEsperado& Esperado) {
    // Whatever an earlier attempt left there is not this delta's result.
    QFile::remove(Programa);
    // Both names are removed even when this delta will write no reports, so a stale reports file
    // cannot pass for this one.
    QFile::remove(Relatorios);
    // The bytes that are hashed are the same bytes used as the prefix, so a base changed after the
    // check cannot slip in.
    const ProgramaLido base = LePrograma(Base);
    if (base.Sha256.compare(Esperado.Sha256Base, Qt::CaseInsensitive) != 0) {
        Falha(MotivoDelta::BaseDiferente,
              QStringLiteral("o programa instalado (SHA-256 %1) não é aquele de que o delta parte (%2)")
                  .arg(base.Sha256, Esperado.Sha256Base.toLower()));
    }
    QFile delta(Delta);
    if (!delta.open(QIODevice::ReadOnly)) {
        Falha(MotivoDelta::Leitura,
              QStringLiteral("não foi possível ler %1: %2").arg(Delta, delta.errorString()));
    }
    // Declared before LeDelta runs, so a failure anywhere after this point unlinks whatever they
    // wrote.
    ArquivoResultado programa(Programa);
    ArquivoResultado relatorios(Relatorios);
    const ConteudoDelta conteudo = LeDelta(
        base.Bytes, delta, [&](const char* Dados, qsizetype Tamanho) { programa.Grava(Dados, Tamanho); },
        [&](const char* Dados, qsizetype Tamanho) { relatorios.Grava(Dados, Tamanho); });
    // Runs after the whole delta is written but before Mantem. A mismatch raises while both files
    // are still unkept, so their destructors delete them.
    ConfereResumo(conteudo.Sha256Programa, Esperado.Sha256Programa, QStringLiteral("o programa"));
    if (conteudo.TemRelatorios) {
        ConfereResumo(conteudo.Sha256Relatorios, Esperado.Sha256Relatorios,
                      QStringLiteral("o arquivo de relatórios"));
    }
    // An empty program still gets its file.
    if (!programa.Existe()) {
        programa.Grava(nullptr, 0);
    }
    // Flushes the program to disk and stops its destructor from removing it.
    programa.Mantem();
    if (conteudo.TemRelatorios) {
        if (!relatorios.Existe()) {
            relatorios.Grava(nullptr, 0);
        }
        relatorios.Mantem();
    }
    // Tells the caller whether a reports file now exists at Relatorios.
    return conteudo.TemRelatorios;
}

} // namespace compactacao
