// Version of our own ELF binaries, read from the package-metadata note that
// the build writes into each of them (cmake/NotaPacote.cmake).
#include "platform/FonteBinaria.h"
#include "platform/PeImage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <vector>

namespace plataforma {

namespace {

constexpr quint32 kTipoNotaPacote = 0xcafe1a7e;
// Package notes hold a line of JSON; a note region larger than this is not
// one of ours and is skipped rather than read.
constexpr qint64 kMaiorRegiaoNotas = 1 << 20;

// Where the fields of one header table (sections or program headers) lie:
// the table's offset, entry size and count in the ELF header, then the
// type, offset, size and alignment fields inside one entry.
struct TabelaElf {
    qint64 posTabela, posTamanhoEntrada, posQuantas;
    quint32 tipoNota; // SHT_NOTE or PT_NOTE
    qint64 tamanhoEntrada, campoTipo, campoDeslocamento, campoTamanho, campoAlinhamento;
};

struct LayoutElf {
    qint64 tamanhoCabecalho;
    int palavra; // 4 or 8 bytes: addresses, offsets and sizes
    TabelaElf secoes, programas;
};

constexpr LayoutElf kElf32{52, 4, {32, 46, 48, 7, 40, 4, 16, 20, 32}, {28, 42, 44, 4, 32, 0, 4, 16, 28}};
constexpr LayoutElf kElf64{64, 8, {40, 58, 60, 7, 64, 4, 24, 32, 48}, {32, 54, 56, 4, 56, 0, 8, 32, 48}};

quint64 Palavra(const QByteArray& bytes, qint64 pos, const LayoutElf& layout) {
    return layout.palavra == 8 ? NumeroLE<quint64>(bytes, pos) : NumeroLE<quint32>(bytes, pos);
}

struct RegiaoNotas {
    quint64 deslocamento;
    quint64 tamanho;
    quint64 alinhamento;
};

// The note regions that one header table names.
void AcrescentaRegioes(const FonteBinaria& fonte, const QByteArray& cabecalho, const LayoutElf& layout,
                       const TabelaElf& tabela, std::vector<RegiaoNotas>& regioes) {
    const quint64 posTabela = Palavra(cabecalho, tabela.posTabela, layout);
    const qint64 tamanhoEntrada = NumeroLE<quint16>(cabecalho, tabela.posTamanhoEntrada);
    const qint64 quantas = NumeroLE<quint16>(cabecalho, tabela.posQuantas);
    if (posTabela == 0 || quantas == 0 || tamanhoEntrada < tabela.tamanhoEntrada ||
        posTabela > quint64(fonte.Tamanho()))
        return;
    const QByteArray entradas =
        fonte.Le(qint64(posTabela), quantas * tamanhoEntrada, QStringLiteral("Cabeçalhos ELF"));
    for (qint64 pos = 0; pos < entradas.size(); pos += tamanhoEntrada) {
        if (NumeroLE<quint32>(entradas, pos + tabela.campoTipo) == tabela.tipoNota)
            regioes.push_back({Palavra(entradas, pos + tabela.campoDeslocamento, layout),
                               Palavra(entradas, pos + tabela.campoTamanho, layout),
                               Palavra(entradas, pos + tabela.campoAlinhamento, layout)});
    }
}

// The descriptor of the package note (owner "FDO") in one region of notes.
// Names and descriptors are padded to the region's alignment, counted from
// the region's start, as the toolchains write them.
std::optional<QByteArray> DescritorNaRegiao(const QByteArray& notas, quint64 alinhamento) {
    const qint64 passo = alinhamento == 8 ? 8 : 4;
    const auto alinha = [passo](qint64 valor) { return (valor + passo - 1) & ~(passo - 1); };
    qint64 pos = 0;
    while (pos + 12 <= notas.size()) {
        const qint64 tamanhoNome = NumeroLE<quint32>(notas, pos);
        const qint64 tamanhoDescritor = NumeroLE<quint32>(notas, pos + 4);
        const quint32 tipo = NumeroLE<quint32>(notas, pos + 8);
        const qint64 posDescritor = alinha(pos + 12 + tamanhoNome);
        if (posDescritor + tamanhoDescritor > notas.size())
            return std::nullopt;
        if (tipo == kTipoNotaPacote && notas.mid(pos + 12, tamanhoNome) == QByteArray("FDO", 4))
            return notas.mid(posDescritor, tamanhoDescritor);
        pos = alinha(posDescritor + tamanhoDescritor);
    }
    return std::nullopt;
}

std::optional<QByteArray> DescritorNotaPacote(const FonteBinaria& fonte) {
    constexpr qint64 kTamanhoIdent = 16;
    const QByteArray ident = fonte.Le(0, kTamanhoIdent, QStringLiteral("Cabeçalho ELF"));
    const bool ehElf = ident.startsWith("\x7f"
                                        "ELF");
    const char classe = ident[4];
    const bool littleEndian = ident[5] == 1;
    if (!ehElf || !littleEndian || (classe != 1 && classe != 2))
        return std::nullopt;
    const LayoutElf& layout = classe == 2 ? kElf64 : kElf32;
    const QByteArray cabecalho = fonte.Le(0, layout.tamanhoCabecalho, QStringLiteral("Cabeçalho ELF"));

    // Sections name the notes of a normal binary; a stripped one keeps them in
    // its program headers only.
    std::vector<RegiaoNotas> regioes;
    AcrescentaRegioes(fonte, cabecalho, layout, layout.secoes, regioes);
    AcrescentaRegioes(fonte, cabecalho, layout, layout.programas, regioes);
    for (const RegiaoNotas& regiao : regioes) {
        if (regiao.tamanho > quint64(kMaiorRegiaoNotas) || regiao.deslocamento > quint64(fonte.Tamanho()))
            continue;
        const QByteArray notas =
            fonte.Le(qint64(regiao.deslocamento), qint64(regiao.tamanho), QStringLiteral("Notas ELF"));
        if (auto descritor = DescritorNaRegiao(notas, regiao.alinhamento))
            return descritor;
    }
    return std::nullopt;
}

// "A", "A.B", "A.B.C" or "A.B.C.D", each part a decimal number of 16 bits.
std::optional<VersaoArquivoPe> VersaoDeTexto(const QString& texto) {
    const QStringList partes = texto.split(u'.');
    if (partes.size() > 4)
        return std::nullopt;
    VersaoArquivoPe versao;
    for (qsizetype i = 0; i < partes.size(); ++i) {
        const QString& parte = partes[i];
        const bool soDigitos =
            std::all_of(parte.begin(), parte.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        if (parte.isEmpty() || parte.size() > 5 || !soDigitos || parte.toUInt() > 0xFFFF)
            return std::nullopt;
        versao.partes[i] = quint16(parte.toUInt());
    }
    return versao;
}

} // namespace

std::optional<VersaoArquivoPe> VersaoNotaPacoteElf(const QString& arquivo) {
    try {
        const FonteBinaria fonte = FonteBinaria::DeArquivo(arquivo);
        const auto descritor = DescritorNotaPacote(fonte);
        if (!descritor)
            return std::nullopt;
        // The descriptor is a zero-terminated line of JSON.
        const qsizetype fim = descritor->indexOf('\0');
        const QJsonDocument json = QJsonDocument::fromJson(fim < 0 ? *descritor : descritor->first(fim));
        const QJsonValue versao = json.object().value(QStringLiteral("version"));
        return versao.isString() ? VersaoDeTexto(versao.toString()) : std::nullopt;
    } catch (const EOrvErro&) {
        // An unreadable or damaged binary has no version to give.
        return std::nullopt;
    }
}

} // namespace plataforma
