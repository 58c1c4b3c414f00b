/*
 * Reads a PE module's headers once, at construction, and keeps two things: the relative virtual
 * address of the resource directory and a table that maps each section's addresses to file
 * offsets. Every later query opens a fresh FonteBinaria, either over the in-memory bytes or over
 * the named file, and reads only the bytes it needs. LeRecursos turns offsets inside the resource
 * directory into file offsets through DeslocamentoDoRva, which requires the whole range to fit in
 * one section and in the file. Localiza walks the type, name and language levels to a data entry,
 * and VersaoArquivo decodes the fixed version from that entry's bytes.
 */
#include "platform/PeImage.h"

#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"

#include <algorithm>

namespace plataforma {

namespace {

constexpr quint16 kAssinaturaMz = 0x5A4D;     // "MZ"
constexpr quint32 kAssinaturaPe = 0x00004550; // "PE\0\0"
constexpr quint16 kMagicPe32 = 0x10B;
constexpr quint16 kMagicPe32Mais = 0x20B;
constexpr qint64 kTamanhoCabecalhoDos = 64;
constexpr qint64 kPosicaoLfanew = 0x3C;
constexpr qint64 kTamanhoAssinaturaECoff = 24;
constexpr qint64 kTamanhoSecao = 40;
constexpr quint32 kEntradaRecursos = 2;       // index of the resource directory among the data directories
constexpr quint32 kSubdiretorio = 0x80000000; // high bit: name is a string, data is a subdirectory
constexpr qint64 kTamanhoDiretorio = 16;
constexpr qint64 kTamanhoEntrada = 8;
constexpr qint64 kTamanhoEntradaDados = 16;
constexpr quint16 kIdVersao = 1; // VS_VERSION_INFO: the id under which the version resource is looked up
constexpr quint32 kAssinaturaVersaoFixa = 0xFEEF04BD;
constexpr qint64 kTamanhoVersaoFixa = 52;

EFormatoInvalido NaoEhPe(const FonteBinaria& fonte) {
    return EFormatoInvalido(QStringLiteral("Arquivo não é um módulo PE válido: %1").arg(fonte.Nome()));
}

EFormatoInvalido Danificado(const FonteBinaria& fonte, const QString& detalhe) {
    return EFormatoInvalido(QStringLiteral("Módulo PE danificado (%1): %2").arg(detalhe, fonte.Nome()));
}

// The fixed part of a VS_VERSIONINFO block: header, the key "VS_VERSION_INFO"
// and, aligned to 32 bits, the VS_FIXEDFILEINFO whose file version we take.
std::optional<VersaoArquivoPe> VersaoFixa(const QByteArray& recurso, const FonteBinaria& fonte) {
    const auto danificado = [&] { return Danificado(fonte, QStringLiteral("recurso de versão inválido")); };
    // The first six bytes are three 16-bit fields: the block's total length, its value length and
    // its type. The type is never checked.
    if (recurso.size() < 6)
        throw danificado();
    const qint64 total = NumeroLE<quint16>(recurso, 0);
    const quint16 tamanhoValor = NumeroLE<quint16>(recurso, 2);
    // The block must fit in the bytes read: a 0x2F4-byte resource accepts a total of up to 0x2F4.
    if (total < 6 || total > recurso.size())
        throw danificado();
    // The UTF-16 key starts at byte 6. The scan stops at a zero unit, and a key with no terminator
    // inside the total is refused.
    qint64 fimChave = 6;
    while (fimChave + 2 <= total && NumeroLE<quint16>(recurso, fimChave) != 0)
        fimChave += 2;
    if (fimChave + 2 > total || TextoUtf16LE(recurso.mid(6, fimChave - 6)) != u"VS_VERSION_INFO")
        throw danificado();
    // A block with no value has no fixed info, which means no version rather than damage.
    if (tamanhoValor == 0)
        return std::nullopt;
    // The value starts on the next 32-bit boundary after the key's terminator. For
    // "VS_VERSION_INFO" (15 units), fimChave is 6 + 30 = 36, the terminator ends at 38 and the
    // value starts at 40.
    const qint64 valor = (fimChave + 2 + 3) & ~qint64(3);
    if (tamanhoValor < kTamanhoVersaoFixa || valor + kTamanhoVersaoFixa > total ||
        NumeroLE<quint32>(recurso, valor) != kAssinaturaVersaoFixa)
        throw danificado();
    // Bytes 8 and 12 of the fixed info hold the high and low halves of the file version. Each half
    // splits into two 16-bit parts, so 0x00020003 and 0x00040005 give 2.3.4.5.
    const quint32 maisSignificativo = NumeroLE<quint32>(recurso, valor + 8);
    const quint32 menosSignificativo = NumeroLE<quint32>(recurso, valor + 12);
    return VersaoArquivoPe{{quint16(maisSignificativo >> 16), quint16(maisSignificativo),
                            quint16(menosSignificativo >> 16), quint16(menosSignificativo)}};
}

} // namespace

QString VersaoArquivoPe::Texto() const {
    return QStringLiteral("%1.%2.%3.%4").arg(partes[0]).arg(partes[1]).arg(partes[2]).arg(partes[3]);
}

// Only the name is kept here, so the constructor and each later query read the file by seeking.
PeImage PeImage::Abre(const QString& arquivo) {
    return PeImage(arquivo, {});
}

PeImage PeImage::DeBytes(QByteArray bytes) {
    return PeImage({}, std::move(bytes));
}

// Headers are parsed before the object exists, so a file that is not a PE module throws here and
// no PeImage is returned.
PeImage::PeImage(QString arquivo, QByteArray bytes) : FArquivo(std::move(arquivo)), FBytes(std::move(bytes)) {
    LeCabecalhos(AbreFonte());
}

FonteBinaria PeImage::AbreFonte() const {
    // An empty FArquivo is what selects the memory source, which is why DeBytes passes no name.
    if (FArquivo.isEmpty())
        return FonteBinaria::DeMemoria(FBytes, QStringLiteral("(dados em memória)"));
    return FonteBinaria::DeArquivo(FArquivo);
}

void PeImage::LeCabecalhos(const FonteBinaria& fonte) {
    if (fonte.Tamanho() < kTamanhoCabecalhoDos)
        throw NaoEhPe(fonte);
    const QByteArray dos = fonte.Le(0, kTamanhoCabecalhoDos, QStringLiteral("Cabeçalho DOS"));
    if (NumeroLE<quint16>(dos, 0) != kAssinaturaMz)
        throw NaoEhPe(fonte);
    // e_lfanew is read as an unsigned 32-bit value into qint64, so adding 24 cannot overflow.
    const qint64 posPe = NumeroLE<quint32>(dos, kPosicaoLfanew);
    if (posPe + kTamanhoAssinaturaECoff > fonte.Tamanho())
        throw NaoEhPe(fonte);
    const QByteArray coff = fonte.Le(posPe, kTamanhoAssinaturaECoff, QStringLiteral("Cabeçalho PE"));
    if (NumeroLE<quint32>(coff, 0) != kAssinaturaPe)
        throw NaoEhPe(fonte);
    // In the 24 bytes after the signature position, the section count sits at offset 6 and the
    // optional header's size at offset 20.
    const qint64 quantasSecoes = NumeroLE<quint16>(coff, 6);
    const qint64 tamanhoOpcional = NumeroLE<quint16>(coff, 20);
    const qint64 posOpcional = posPe + kTamanhoAssinaturaECoff;
    const QByteArray opcional = fonte.Le(posOpcional, tamanhoOpcional, QStringLiteral("Cabeçalho opcional"));
    // A header too short to hold its magic is refused.
    if (tamanhoOpcional < 2)
        throw NaoEhPe(fonte);
    // PE32+ widens the image base and drops BaseOfData, moving the data directories.
    const quint16 magic = NumeroLE<quint16>(opcional, 0);
    if (magic != kMagicPe32 && magic != kMagicPe32Mais)
        throw NaoEhPe(fonte);
    // NumberOfRvaAndSizes sits at 92 in PE32 and at 108 in PE32+. The 8-byte data directories
    // follow it, so the resource entry lies at 112 or at 128.
    const qint64 posQuantosDiretorios = magic == kMagicPe32 ? 92 : 108;
    if (tamanhoOpcional < posQuantosDiretorios + 4)
        throw Danificado(fonte, QStringLiteral("cabeçalho opcional incompleto"));
    const quint32 quantosDiretorios = NumeroLE<quint32>(opcional, posQuantosDiretorios);
    const qint64 posRecursos = posQuantosDiretorios + 4 + kEntradaRecursos * 8;
    // A module that lists too few directories, or whose header ends before the resource entry,
    // keeps FRvaRecursos at 0, which Localiza treats as having no resources.
    if (quantosDiretorios > kEntradaRecursos && posRecursos + 8 <= tamanhoOpcional)
        FRvaRecursos = NumeroLE<quint32>(opcional, posRecursos);

    // The section table follows the optional header. Each 40-byte record holds the virtual size at
    // 8, the address at 12, the raw size at 16 and the raw offset at 20.
    const QByteArray secoes = fonte.Le(posOpcional + tamanhoOpcional, quantasSecoes * kTamanhoSecao,
                                       QStringLiteral("Tabela de seções"));
    for (qint64 i = 0; i < quantasSecoes; ++i) {
        const qint64 pos = i * kTamanhoSecao;
        const quint32 tamanhoVirtual = NumeroLE<quint32>(secoes, pos + 8);
        const quint32 tamanhoBruto = NumeroLE<quint32>(secoes, pos + 16);
        // Only bytes both present in the file and inside the mapped section are
        // the section's; a zero virtual size means the raw size.
        const quint32 tamanho = tamanhoVirtual == 0 ? tamanhoBruto : std::min(tamanhoVirtual, tamanhoBruto);
        // The fields are pushed in Secao's member order: address, size, file offset.
        FSecoes.push_back(
            {NumeroLE<quint32>(secoes, pos + 12), tamanho, NumeroLE<quint32>(secoes, pos + 20)});
    }
}

qint64 PeImage::DeslocamentoDoRva(const FonteBinaria& fonte, quint64 rva, quint64 tamanho,
                                  const QString& oque) const {
    for (const Secao& secao : FSecoes) {
        // The range must lie wholly in one section. For example, RVA 0x1010 with 0x20 bytes fits a
        // section at 0x1000 of size 0x200 and maps to that section's offset plus 0x10.
        if (rva < secao.enderecoVirtual || rva - secao.enderecoVirtual + tamanho > secao.tamanho)
            continue;
        const qint64 deslocamento = secao.deslocamento + qint64(rva - secao.enderecoVirtual);
        // A section's raw offset and size come from the file itself, so the mapped range is
        // checked against the file's real size as well.
        if (deslocamento + qint64(tamanho) > fonte.Tamanho())
            throw Danificado(fonte, QStringLiteral("%1 além do fim do arquivo").arg(oque));
        return deslocamento;
    }
    throw Danificado(fonte, QStringLiteral("%1 fora das seções do módulo").arg(oque));
}

QByteArray PeImage::LeRecursos(const FonteBinaria& fonte, quint64 deslocamento, quint32 tamanho,
                               const QString& oque) const {
    // Offsets inside the resource directory are relative to its RVA.
    return fonte.Le(DeslocamentoDoRva(fonte, FRvaRecursos + deslocamento, tamanho, oque), tamanho, oque);
}

bool PeImage::NomeIgual(const FonteBinaria& fonte, quint32 campoNome, const IdRecurso& id) const {
    // The high bit set means the rest of the field is an offset to a length-prefixed name.
    const bool ehTexto = campoNome & kSubdiretorio;
    if (const auto* numero = std::get_if<quint16>(&id))
        return !ehTexto && campoNome == *numero;
    if (!ehTexto)
        return false;
    // Names are stored as a 16-bit length followed by that many UTF-16 units.
    const quint32 posNome = campoNome & ~kSubdiretorio;
    const QString oque = QStringLiteral("nome de recurso");
    // The length is read first, then twice that many bytes, each read bounds-checked by
    // DeslocamentoDoRva.
    const quint16 comprimento = NumeroLE<quint16>(LeRecursos(fonte, posNome, 2, oque), 0);
    const QString nome = TextoUtf16LE(LeRecursos(fonte, posNome + 2ull, comprimento * 2u, oque));
    return nome.compare(std::get<QString>(id), Qt::CaseInsensitive) == 0;
}

std::optional<quint32> PeImage::ProcuraEntrada(const FonteBinaria& fonte, quint32 diretorio,
                                               const IdRecurso* id) const {
    const QString oque = QStringLiteral("diretório de recursos");
    const QByteArray cabecalho = LeRecursos(fonte, diretorio, kTamanhoDiretorio, oque);
    // The named and numbered entry counts sit at 12 and 14. Entries follow the 16-byte header, 8
    // bytes each: the name field, then the target offset.
    const quint32 quantas = quint32(NumeroLE<quint16>(cabecalho, 12)) + NumeroLE<quint16>(cabecalho, 14);
    const QByteArray entradas =
        LeRecursos(fonte, quint64(diretorio) + kTamanhoDiretorio, quantas * kTamanhoEntrada, oque);
    for (quint32 i = 0; i < quantas; ++i) {
        const quint32 campoNome = NumeroLE<quint32>(entradas, i * kTamanhoEntrada);
        // A null id takes the first entry, which is how the language level picks its first
        // language.
        if (!id || NomeIgual(fonte, campoNome, *id))
            return NumeroLE<quint32>(entradas, i * kTamanhoEntrada + 4);
    }
    return std::nullopt;
}

std::optional<PeImage::Local> PeImage::Localiza(const FonteBinaria& fonte, const IdRecurso& tipo,
                                                const IdRecurso& nome) const {
    if (FRvaRecursos == 0)
        return std::nullopt;
    // Exactly three levels, type, name and language, each entry followed once:
    // a directory that points back at itself cannot make the walk loop.
    quint32 diretorio = 0;
    for (const IdRecurso* id : {&tipo, &nome}) {
        const auto entrada = ProcuraEntrada(fonte, diretorio, id);
        if (!entrada)
            return std::nullopt;
        // The type and name levels must lead to a subdirectory; clearing the high bit gives its
        // offset.
        if (!(*entrada & kSubdiretorio))
            throw Danificado(fonte, QStringLiteral("diretório de recursos sem o nível seguinte"));
        diretorio = *entrada & ~kSubdiretorio;
    }
    const auto idioma = ProcuraEntrada(fonte, diretorio, nullptr);
    if (!idioma)
        return std::nullopt;
    // The language level must point at a data entry, not at yet another directory.
    if (*idioma & kSubdiretorio)
        throw Danificado(fonte, QStringLiteral("diretório de recursos com mais de três níveis"));
    const QByteArray dados =
        LeRecursos(fonte, *idioma, kTamanhoEntradaDados, QStringLiteral("entrada de dados de recurso"));
    // The data entry holds an absolute RVA at 0 and a size at 4. That RVA is not relative to the
    // directory, so it goes straight to DeslocamentoDoRva.
    const quint32 tamanho = NumeroLE<quint32>(dados, 4);
    // An oversized length is refused before it is added to any offset.
    if (tamanho > fonte.Tamanho())
        throw Danificado(fonte, QStringLiteral("recurso de %1 bytes, maior que o arquivo").arg(tamanho));
    const qint64 deslocamento =
        DeslocamentoDoRva(fonte, NumeroLE<quint32>(dados, 0), tamanho, QStringLiteral("dados de recurso"));
    return Local{deslocamento, tamanho};
}

std::optional<PeImage::Local> PeImage::LocalizaRecurso(const IdRecurso& tipo, const IdRecurso& nome) const {
    // Only the location is returned; the bytes are not read, so large resources can be copied
    // elsewhere.
    return Localiza(AbreFonte(), tipo, nome);
}

std::optional<QByteArray> PeImage::Recurso(const IdRecurso& tipo, const IdRecurso& nome) const {
    const FonteBinaria fonte = AbreFonte();
    const auto local = Localiza(fonte, tipo, nome);
    if (!local)
        return std::nullopt;
    return fonte.Le(local->deslocamento, local->tamanho, QStringLiteral("Recurso"));
}

std::optional<VersaoArquivoPe> PeImage::VersaoArquivo() const {
    const FonteBinaria fonte = AbreFonte();
    // The version resource is looked up as type 16 with numeric id 1.
    const auto local = Localiza(fonte, RT_VERSION, kIdVersao);
    if (!local)
        return std::nullopt;
    return VersaoFixa(fonte.Le(local->deslocamento, local->tamanho, QStringLiteral("Recurso de versão")),
                      fonte);
}

} // namespace plataforma
