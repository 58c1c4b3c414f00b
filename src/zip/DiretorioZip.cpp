/*
 * Reads the ZIP layout straight from the file. The end record, or its ZIP64 form, locates the
 * central directory, whose records give each entry's name, method, AES settings, compressed size
 * and local header offset. LeDiretorioCentral runs first, and its entries then feed
 * LeCabecalhoLocal, which checks each local header against its central record and finds where the
 * data start. Offsets and sizes are checked against the file's size before they are used to read
 * further, and inconsistencies raise EFormatoInvalido through Invalido.
 */
#include "zip/DiretorioZip.h"

#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"
#include "zip/FalhaExtracao.h"

#include <QString>
#include <algorithm>

using plataforma::FonteBinaria;
using plataforma::NumeroLE;

namespace compactacao {

namespace {

constexpr quint32 AssinaturaFim = 0x06054b50;
constexpr quint32 AssinaturaLocalizador64 = 0x07064b50;
constexpr quint32 AssinaturaFim64 = 0x06064b50;
constexpr quint32 AssinaturaCentral = 0x02014b50;
constexpr quint32 AssinaturaLocal = 0x04034b50;
// Fixed sizes of the records without their variable parts: end record, ZIP64 locator, ZIP64 end
// record, central record, local header.
constexpr qint64 TamanhoFim = 22;
constexpr qint64 TamanhoLocalizador64 = 20;
constexpr qint64 TamanhoFim64 = 56;
constexpr qint64 TamanhoCentral = 46;
constexpr qint64 TamanhoLocal = 30;
// A 32-bit field holding this value is saturated, and its real value lies in the ZIP64 extra
// field.
constexpr quint32 Marca32 = 0xFFFFFFFFu;
constexpr quint16 ExtraZip64 = 0x0001;
constexpr quint16 ExtraAes = 0x9901;
constexpr quint16 MetodoAes = 99;

[[noreturn]] void Invalido(const QString& oque) {
    throw EFormatoInvalido(QStringLiteral("Arquivo ZIP inválido: %1").arg(oque));
}

// The directory's offset, byte size and total entry count, as both forms of the end record give
// them.
struct Diretorio {
    quint64 inicio = 0;
    quint64 tamanho = 0;
    quint64 entradas = 0;
};

// The end record is the last "PK\5\6" whose comment reaches the end of the file.
qint64 ProcuraFim(const QByteArray& cauda) {
    // The search starts at the last offset where a whole 22-byte record fits and goes backward, so
    // the first hit is the last record. A signature whose comment length would run past the tail
    // is passed over, and a tail shorter than 22 bytes finds nothing.
    for (qint64 pos = cauda.size() - TamanhoFim; pos >= 0; --pos) {
        if (NumeroLE<quint32>(cauda, pos) == AssinaturaFim &&
            pos + TamanhoFim + NumeroLE<quint16>(cauda, pos + 20) <= cauda.size()) {
            return pos;
        }
    }
    Invalido(QStringLiteral("fim do diretório não encontrado"));
}

Diretorio LeFim64(const FonteBinaria& arquivo, const QByteArray& localizador) {
    // The locator holds the ZIP64 end record's absolute offset at byte 8.
    const auto pos = NumeroLE<quint64>(localizador, 8);
    if (pos > quint64(arquivo.Tamanho())) {
        Invalido(QStringLiteral("fim do diretório ZIP64 fora do arquivo"));
    }
    const QByteArray fim = arquivo.Le(qint64(pos), TamanhoFim64, QStringLiteral("fim do diretório ZIP64"));
    if (NumeroLE<quint32>(fim, 0) != AssinaturaFim64) {
        Invalido(QStringLiteral("fim do diretório ZIP64"));
    }
    // Fields of the ZIP64 end record: total entry count at 32, directory size at 40, directory
    // offset at 48.
    return {NumeroLE<quint64>(fim, 48), NumeroLE<quint64>(fim, 40), NumeroLE<quint64>(fim, 32)};
}

Diretorio LeDiretorio(const FonteBinaria& arquivo) {
    const qint64 tamanhoCauda =
        std::min<qint64>(arquivo.Tamanho(), TamanhoFim + 0xFFFF + TamanhoLocalizador64);
    const qint64 inicioCauda = arquivo.Tamanho() - tamanhoCauda;
    const QByteArray cauda = arquivo.Le(inicioCauda, tamanhoCauda, QStringLiteral("fim do diretório"));
    const qint64 fim = ProcuraFim(cauda);
    // Whenever the locator's signature lies just before the end record, the ZIP64 values replace
    // the 32-bit ones, whether those are saturated or not.
    if (fim >= TamanhoLocalizador64 &&
        NumeroLE<quint32>(cauda, fim - TamanhoLocalizador64) == AssinaturaLocalizador64) {
        return LeFim64(arquivo, cauda.mid(fim - TamanhoLocalizador64, TamanhoLocalizador64));
    }
    // The ordinary end record: directory offset at 16, size at 12, total entries at 10.
    return {NumeroLE<quint32>(cauda, fim + 16), NumeroLE<quint32>(cauda, fim + 12),
            NumeroLE<quint16>(cauda, fim + 10)};
}

// The 64-bit values of a central record whose 32-bit fields are saturated,
// from its ZIP64 extra field. That field lists only the saturated values, in
// the order uncompressed size, compressed size, local header offset.
void LeZip64(const QByteArray& extra, quint32 tamanho, quint32 compactado, quint32 deslocamento,
             EntradaCentral& entrada) {
    for (qint64 campo = 0; campo + 4 <= extra.size();) {
        const quint16 id = NumeroLE<quint16>(extra, campo);
        const qint64 fimCampo = campo + 4 + NumeroLE<quint16>(extra, campo + 2);
        if (id == ExtraZip64) {
            // A saturated uncompressed size comes first and is only skipped. For example, with the
            // size and the offset saturated but not the compressed size, the offset is read at
            // campo + 12.
            qint64 valor = campo + 4 + (tamanho == Marca32 ? 8 : 0);
            if (compactado == Marca32) {
                if (valor + 8 > fimCampo) {
                    break;
                }
                entrada.tamanhoCompactado = NumeroLE<quint64>(extra, valor);
                valor += 8;
            }
            if (deslocamento == Marca32) {
                if (valor + 8 > fimCampo) {
                    break;
                }
                entrada.deslocamentoLocal = NumeroLE<quint64>(extra, valor);
            }
            return;
        }
        campo = fimCampo;
    }
    // Reached when no ZIP64 field exists or a needed value would run past that field's end.
    Invalido(QStringLiteral("entrada ZIP64 sem seus tamanhos"));
}

// The WinZip AES field: vendor version, "AE", key strength, real method.
void LeAes(const QByteArray& extra, EntradaCentral& entrada) {
    for (qint64 campo = 0; campo + 4 <= extra.size();) {
        const quint16 id = NumeroLE<quint16>(extra, campo);
        const quint16 tamanho = NumeroLE<quint16>(extra, campo + 2);
        // Seven bytes reach the method byte pair at +9, and the vendor bytes at +6 are not
        // compared. With no such field, forca stays 0 and metodo stays 99.
        if (id == ExtraAes && tamanho >= 7) {
            entrada.aes.versao = NumeroLE<quint16>(extra, campo + 4);
            entrada.aes.forca = quint8(NumeroLE<quint8>(extra, campo + 8));
            entrada.metodo = NumeroLE<quint16>(extra, campo + 9);
            return;
        }
        campo += 4 + tamanho;
    }
}

EntradaCentral LeEntradaCentral(const QByteArray& diretorio, qint64 pos) {
    EntradaCentral entrada;
    entrada.opcoes = NumeroLE<quint16>(diretorio, pos + 8);
    entrada.metodo = NumeroLE<quint16>(diretorio, pos + 10);
    const quint32 compactado = NumeroLE<quint32>(diretorio, pos + 20);
    const quint32 tamanho = NumeroLE<quint32>(diretorio, pos + 24);
    // Offsets within the central record: flags 8, method 10, compressed size 20, uncompressed size
    // 24, name length 28, extra length 30, local header offset 42.
    const quint32 deslocamento = NumeroLE<quint32>(diretorio, pos + 42);
    entrada.tamanhoCompactado = compactado;
    entrada.deslocamentoLocal = deslocamento;
    const qint64 tamanhoNome = NumeroLE<quint16>(diretorio, pos + 28);
    const qint64 tamanhoExtra = NumeroLE<quint16>(diretorio, pos + 30);
    if (pos + TamanhoCentral + tamanhoNome + tamanhoExtra > diretorio.size()) {
        Invalido(QStringLiteral("entrada do diretório central"));
    }
    entrada.nome = diretorio.mid(pos + TamanhoCentral, tamanhoNome);
    const QByteArray extra = diretorio.mid(pos + TamanhoCentral + tamanhoNome, tamanhoExtra);
    // The uncompressed size is read only to know which values the ZIP64 field lists; it is never
    // stored.
    if (tamanho == Marca32 || compactado == Marca32 || deslocamento == Marca32) {
        LeZip64(extra, tamanho, compactado, deslocamento, entrada);
    }
    // This runs after LeZip64 and reads the same extra bytes, replacing method 99 with the one the
    // AES field names.
    if (entrada.metodo == MetodoAes) {
        LeAes(extra, entrada);
    }
    return entrada;
}

} // namespace

DiretorioCentral LeDiretorioCentral(const FonteBinaria& Arquivo, quint64 MaximoEntradas) {
    const Diretorio diretorio = LeDiretorio(Arquivo);
    // The size is compared with the room left after the start rather than added to it, which
    // cannot overflow. Each record takes at least 46 bytes, so a count above tamanho / 46 is
    // refused (460 bytes hold at most 10 records), which bounds the reserve below by the bytes
    // really in the file.
    if (diretorio.inicio > quint64(Arquivo.Tamanho()) ||
        diretorio.tamanho > quint64(Arquivo.Tamanho()) - diretorio.inicio ||
        diretorio.entradas > diretorio.tamanho / TamanhoCentral) {
        Invalido(QStringLiteral("diretório central fora do arquivo"));
    }
    if (diretorio.entradas > MaximoEntradas) {
        throw EFalhaExtracao(MotivoFalha::LimiteExcedido,
                             QStringLiteral("O arquivo compactado tem %1 entradas, mais que as %2 aceitas")
                                 .arg(diretorio.entradas)
                                 .arg(MaximoEntradas));
    }
    const QByteArray bytes =
        Arquivo.Le(qint64(diretorio.inicio), qint64(diretorio.tamanho), QStringLiteral("diretório central"));
    DiretorioCentral central;
    central.inicio = diretorio.inicio;
    central.entradas.reserve(diretorio.entradas);
    qint64 pos = 0;
    for (quint64 i = 0; i < diretorio.entradas; ++i) {
        if (NumeroLE<quint32>(bytes, pos) != AssinaturaCentral) {
            Invalido(QStringLiteral("entrada do diretório central"));
        }
        central.entradas.push_back(LeEntradaCentral(bytes, pos));
        // Records lie back to back: the next one starts after the fixed part, the name, the extra
        // field and the comment, whose length is at 32.
        pos += TamanhoCentral + NumeroLE<quint16>(bytes, pos + 28) + NumeroLE<quint16>(bytes, pos + 30) +
               NumeroLE<quint16>(bytes, pos + 32);
    }
    return central;
}

CabecalhoLocal LeCabecalhoLocal(const FonteBinaria& Arquivo, const EntradaCentral& Entrada) {
    if (Entrada.deslocamentoLocal > quint64(Arquivo.Tamanho())) {
        Invalido(QStringLiteral("cabeçalho local fora do arquivo"));
    }
    const QByteArray cabecalho =
        Arquivo.Le(qint64(Entrada.deslocamentoLocal), TamanhoLocal, QStringLiteral("cabeçalho local"));
    if (NumeroLE<quint32>(cabecalho, 0) != AssinaturaLocal) {
        Invalido(QStringLiteral("cabeçalho local"));
    }
    CabecalhoLocal local;
    local.opcoes = NumeroLE<quint16>(cabecalho, 6);
    local.horaDos = NumeroLE<quint16>(cabecalho, 10);
    const quint16 tamanhoNome = NumeroLE<quint16>(cabecalho, 26);
    const quint64 inicioNome = Entrada.deslocamentoLocal + TamanhoLocal;
    // Readers that go by the local headers would write another file than the
    // one listed and checked.
    if (tamanhoNome != Entrada.nome.size() ||
        Arquivo.Le(qint64(inicioNome), tamanhoNome, QStringLiteral("nome local")) != Entrada.nome) {
        Invalido(QStringLiteral("o nome local difere do nome no diretório: \"%1\"")
                     .arg(QString::fromUtf8(Entrada.nome)));
    }
    // The extra length at 28 is the local header's own, which may differ from the central
    // record's.
    local.inicioDados = inicioNome + tamanhoNome + NumeroLE<quint16>(cabecalho, 28);
    // Same overflow-free form as the directory check: the compressed data must fit between their
    // start and the end of the file.
    if (local.inicioDados > quint64(Arquivo.Tamanho()) ||
        Entrada.tamanhoCompactado > quint64(Arquivo.Tamanho()) - local.inicioDados) {
        Invalido(QStringLiteral("dados da entrada fora do arquivo"));
    }
    return local;
}

void RecusaSobreposicao(std::vector<TrechoEntrada> Trechos, quint64 InicioDiretorio) {
    // Only the copy taken by value is sorted, so the caller's vector keeps its order.
    std::sort(Trechos.begin(), Trechos.end(),
              [](const TrechoEntrada& a, const TrechoEntrada& b) { return a.inicio < b.inicio; });
    for (size_t i = 0; i < Trechos.size(); ++i) {
        // Ends are exclusive, so a span ending where the next starts passes ([0,100) then
        // [100,200)), while one byte more fails. The last span is bounded by the directory's
        // start. Two spans with one start fail unless the first is empty.
        const quint64 limite = i + 1 < Trechos.size() ? Trechos[i + 1].inicio : InicioDiretorio;
        if (Trechos[i].fim > limite) {
            Invalido(QStringLiteral("entradas sobrepostas"));
        }
    }
}

} // namespace compactacao
