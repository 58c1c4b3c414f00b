// Writes the small resource-only modules that carry the update packages.
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>

namespace plataforma {

namespace {

constexpr quint32 kAlinhamentoSecao = 0x1000;
constexpr quint32 kAlinhamentoArquivo = 0x200;
constexpr quint32 kRvaRecursos = kAlinhamentoSecao; // the .rsrc section follows the headers
constexpr quint32 kPosicaoPe = 0x40;
constexpr quint16 kTamanhoOpcional = 0xE0; // PE32 optional header with 16 data directories
constexpr quint32 kSubdiretorio = 0x80000000;
constexpr qint64 kBlocoCopia = 1 << 20;
// A resource this large starts on a page of the file (the .rsrc section's
// data follows the headers, at kAlinhamentoArquivo): the kernel copies a
// range whose source and destination share their offset within a page a
// quarter faster, and ZIPDATA is copied out of the package into a file of
// its own.
constexpr quint64 kPaginaArquivo = 0x1000;
constexpr quint64 kRecursoGrande = 1 << 20;

quint64 Alinha(quint64 valor, quint64 alinhamento) {
    return (valor + alinhamento - 1) / alinhamento * alinhamento;
}

void Poe16(QByteArray& bytes, quint16 valor) {
    char buffer[2];
    qToLittleEndian(valor, buffer);
    bytes.append(buffer, 2);
}

void Poe32(QByteArray& bytes, quint32 valor) {
    char buffer[4];
    qToLittleEndian(valor, buffer);
    bytes.append(buffer, 4);
}

void PoeTextoUtf16(QByteArray& bytes, const QString& texto) {
    for (const QChar c : texto)
        Poe16(bytes, c.unicode());
}

void CompletaAte(QByteArray& bytes, quint64 tamanho) {
    bytes.append(qsizetype(tamanho - bytes.size()), '\0');
}

// One block of a version resource: length, value length, type, zero-terminated
// key, then the value and the children, each on a 32-bit boundary.
QByteArray BlocoVersao(const QString& chave, quint16 tipo, const QByteArray& valor, quint16 tamanhoValor,
                       const std::vector<QByteArray>& filhos = {}) {
    QByteArray bloco(6, '\0');
    PoeTextoUtf16(bloco, chave);
    Poe16(bloco, 0);
    CompletaAte(bloco, Alinha(bloco.size(), 4));
    bloco.append(valor);
    for (const QByteArray& filho : filhos) {
        CompletaAte(bloco, Alinha(bloco.size(), 4));
        bloco.append(filho);
    }
    qToLittleEndian<quint16>(quint16(bloco.size()), bloco.data());
    qToLittleEndian<quint16>(tamanhoValor, bloco.data() + 2);
    qToLittleEndian<quint16>(tipo, bloco.data() + 4);
    return bloco;
}

// VS_VERSIONINFO with the fixed file info and the "FileVersion" string that
// file property dialogs show, in Brazilian Portuguese, Unicode.
QByteArray RecursoVersao(const VersaoArquivoPe& versao) {
    const auto& p = versao.partes;
    const quint32 maisSignificativo = quint32(p[0]) << 16 | p[1];
    const quint32 menosSignificativo = quint32(p[2]) << 16 | p[3];
    QByteArray fixa;
    for (const quint32 campo :
         {0xFEEF04BDu, 0x00010000u, maisSignificativo, menosSignificativo, maisSignificativo,
          menosSignificativo, 0x3Fu, 0u, 0x00040004u /* VOS_NT_WINDOWS32 */, 2u /* VFT_DLL */, 0u, 0u, 0u})
        Poe32(fixa, campo);

    QByteArray texto;
    PoeTextoUtf16(texto, versao.Texto());
    Poe16(texto, 0);
    const QByteArray fileVersion =
        BlocoVersao(QStringLiteral("FileVersion"), 1, texto, quint16(versao.Texto().size() + 1));
    const QByteArray tabela = BlocoVersao(QStringLiteral("041604b0"), 1, {}, 0, {fileVersion});
    QByteArray traducao;
    Poe32(traducao, 0x04B00416);
    const QByteArray var = BlocoVersao(QStringLiteral("Translation"), 0, traducao, 4);
    return BlocoVersao(QStringLiteral("VS_VERSION_INFO"), 0, fixa, quint16(fixa.size()),
                       {BlocoVersao(QStringLiteral("StringFileInfo"), 1, {}, 0, {tabela}),
                        BlocoVersao(QStringLiteral("VarFileInfo"), 1, {}, 0, {var})});
}

void GravaBytes(QIODevice& saida, const QByteArray& bytes) {
    if (saida.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Erro ao gravar o módulo: %1").arg(saida.errorString()), errno);
}

// Copies a resource's file in blocks, so a package of hundreds of megabytes is
// never held in memory, and makes sure it still has the size the directory gives.
void CopiaArquivo(QIODevice& saida, const QString& arquivo, quint64 tamanho) {
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo %1").arg(arquivo), errno);
    quint64 copiados = 0;
    while (!entrada.atEnd()) {
        const QByteArray bloco = entrada.read(kBlocoCopia);
        if (bloco.isEmpty())
            throw EInOutError(QStringLiteral("Erro ao ler o arquivo %1").arg(arquivo), errno);
        copiados += bloco.size();
        if (copiados > tamanho)
            break;
        GravaBytes(saida, bloco);
    }
    if (copiados != tamanho)
        throw EInOutError(QStringLiteral("O arquivo %1 mudou durante a gravação do módulo").arg(arquivo), 0);
}

} // namespace

struct PeWriter::Plano {
    // One resource as the directory lays it out.
    struct Item {
        quint16 tipo;
        IdRecurso nome;
        const RcData* origem; // null for the version resource
        QByteArray dados;     // the version resource's bytes
        quint64 tamanho = 0;
        quint64 dirIdioma = 0, posNome = 0, posEntrada = 0, posDados = 0;
    };
    std::vector<Item> itens;
    quint64 tamanhoRecursos = 0;
};

void PeWriter::DefineVersao(const VersaoArquivoPe& versao) {
    FVersao = versao;
}

void PeWriter::AdicionaRcData(const QString& nome, QByteArray dados) {
    Acrescenta({nome, std::move(dados), {}});
}

void PeWriter::AdicionaRcDataDeArquivo(const QString& nome, const QString& arquivo) {
    Acrescenta({nome, {}, arquivo});
}

void PeWriter::Acrescenta(RcData recurso) {
    // Resource compilers store names in upper case; a name given twice keeps
    // its last data, as the directory can hold each name once only.
    if (recurso.nome.isEmpty() || recurso.nome.size() > 0xFFFF)
        throw EOrvErro(QStringLiteral("Nome de recurso inválido: \"%1\"").arg(recurso.nome));
    recurso.nome = recurso.nome.toUpper();
    std::erase_if(FRecursos, [&](const RcData& r) { return r.nome == recurso.nome; });
    FRecursos.push_back(std::move(recurso));
}

PeWriter::Plano PeWriter::Planeja() const {
    Plano plano;
    // Entries of a directory are sorted: names (by their UTF-16 units) before
    // numbers, numbers ascending; so RCDATA (10) before VERSION (16).
    std::vector<const RcData*> ordem;
    for (const RcData& r : FRecursos)
        ordem.push_back(&r);
    std::sort(ordem.begin(), ordem.end(), [](const RcData* a, const RcData* b) { return a->nome < b->nome; });
    for (const RcData* r : ordem) {
        const QFileInfo arquivo(r->arquivo);
        if (!r->arquivo.isEmpty() && !arquivo.isFile())
            throw EInOutError(QStringLiteral("Arquivo não encontrado: %1").arg(r->arquivo), ENOENT);
        const quint64 tamanho = r->arquivo.isEmpty() ? quint64(r->dados.size()) : quint64(arquivo.size());
        plano.itens.push_back({RT_RCDATA, r->nome, r, {}, tamanho});
    }
    if (FVersao) {
        QByteArray versao = RecursoVersao(*FVersao);
        const quint64 tamanho = versao.size();
        plano.itens.push_back({RT_VERSION, quint16(1), nullptr, std::move(versao), tamanho});
    }

    const quint64 quantosTipos = (FRecursos.empty() ? 0 : 1) + (FVersao ? 1 : 0);
    quint64 pos = 16 + 8 * quantosTipos + 16 * quantosTipos; // root and one name directory per type
    pos += 8 * plano.itens.size();                           // the name directories' entries
    for (auto& item : plano.itens) {
        item.dirIdioma = pos;
        pos += 16 + 8;
    }
    for (auto& item : plano.itens) {
        if (const auto* nome = std::get_if<QString>(&item.nome)) {
            item.posNome = pos;
            pos += 2 + 2 * quint64(nome->size());
        }
    }
    pos = Alinha(pos, 4);
    for (auto& item : plano.itens) {
        item.posEntrada = pos;
        pos += 16;
    }
    for (auto& item : plano.itens) {
        pos = Alinha(pos, 8);
        if (item.tamanho >= kRecursoGrande)
            pos = Alinha(kAlinhamentoArquivo + pos, kPaginaArquivo) - kAlinhamentoArquivo;
        item.posDados = pos;
        pos += item.tamanho;
    }
    plano.tamanhoRecursos = pos;
    // Sizes and addresses of a PE32 module are 32-bit.
    if (kRvaRecursos + Alinha(pos, kAlinhamentoSecao) > 0xFFFFFFFFull)
        throw EOrvErro(QStringLiteral("Recursos grandes demais para um módulo PE"));
    return plano;
}

QByteArray PeWriter::Diretorio(const Plano& plano) {
    QByteArray bytes;
    const auto cabecalhoDiretorio = [&bytes](quint16 comNome, quint16 comNumero) {
        bytes.append(12, '\0');
        Poe16(bytes, comNome);
        Poe16(bytes, comNumero);
    };
    const auto poeEntrada = [&bytes](quint32 nome, quint32 dados) {
        Poe32(bytes, nome);
        Poe32(bytes, dados);
    };
    const auto campoNome = [](const Plano::Item& item) {
        const auto* numero = std::get_if<quint16>(&item.nome);
        return numero ? quint32(*numero) : quint32(kSubdiretorio | item.posNome);
    };

    // Items are grouped by type in the plan's order; one name directory per type.
    std::vector<std::pair<quint16, std::vector<const Plano::Item*>>> tipos;
    for (const auto& item : plano.itens) {
        if (tipos.empty() || tipos.back().first != item.tipo)
            tipos.push_back({item.tipo, {}});
        tipos.back().second.push_back(&item);
    }
    cabecalhoDiretorio(0, quint16(tipos.size()));
    quint64 dirNomes = 16 + 8 * tipos.size();
    for (const auto& [tipo, itens] : tipos) {
        poeEntrada(tipo, quint32(kSubdiretorio | dirNomes));
        dirNomes += 16 + 8 * itens.size();
    }
    for (const auto& [tipo, itens] : tipos) {
        const auto comNome = std::count_if(itens.begin(), itens.end(), [](const Plano::Item* i) {
            return std::holds_alternative<QString>(i->nome);
        });
        cabecalhoDiretorio(quint16(comNome), quint16(itens.size() - comNome));
        for (const Plano::Item* item : itens)
            poeEntrada(campoNome(*item), quint32(kSubdiretorio | item->dirIdioma));
    }
    for (const auto& item : plano.itens) {
        cabecalhoDiretorio(0, 1);
        poeEntrada(0 /* LANG_NEUTRAL */, quint32(item.posEntrada));
    }
    for (const auto& item : plano.itens) {
        if (const auto* nome = std::get_if<QString>(&item.nome)) {
            Poe16(bytes, quint16(nome->size()));
            PoeTextoUtf16(bytes, *nome);
        }
    }
    CompletaAte(bytes, Alinha(bytes.size(), 4));
    for (const auto& item : plano.itens) {
        Poe32(bytes, quint32(kRvaRecursos + item.posDados));
        Poe32(bytes, quint32(item.tamanho));
        Poe32(bytes, 0); // code page
        Poe32(bytes, 0);
    }
    return bytes;
}

QByteArray PeWriter::Cabecalhos(quint32 tamanhoRecursos) {
    const quint32 tamanhoBruto = quint32(Alinha(tamanhoRecursos, kAlinhamentoArquivo));
    QByteArray bytes;
    Poe16(bytes, 0x5A4D); // "MZ"; no DOS stub: the module is never run
    CompletaAte(bytes, 0x3C);
    Poe32(bytes, kPosicaoPe);
    bytes.append("PE\0\0", 4);
    // COFF header: i386, one section, an executable image that is a DLL
    // without entry point, which a loader accepts as a resource-only module.
    Poe16(bytes, 0x014C);
    Poe16(bytes, 1);
    Poe32(bytes, 0); // time stamp: the same input gives the same module
    Poe32(bytes, 0);
    Poe32(bytes, 0);
    Poe16(bytes, kTamanhoOpcional);
    Poe16(bytes, 0x2000 | 0x0100 | 0x0002); // DLL, 32-bit machine, executable image

    Poe16(bytes, 0x10B); // PE32
    Poe16(bytes, 0);     // linker version
    for (const quint32 campo : {0u, tamanhoBruto, 0u, 0u /* entry point */, kRvaRecursos, kRvaRecursos,
                                0x10000000u /* image base */, kAlinhamentoSecao, kAlinhamentoArquivo})
        Poe32(bytes, campo);
    for (const quint16 campo : {6, 0, 0, 0, 6, 0}) // OS, image and subsystem versions
        Poe16(bytes, campo);
    Poe32(bytes, 0); // Win32VersionValue
    Poe32(bytes, quint32(kRvaRecursos + Alinha(tamanhoRecursos, kAlinhamentoSecao)));
    Poe32(bytes, kAlinhamentoArquivo);                                            // size of headers
    Poe32(bytes, 0);                                                              // checksum
    Poe16(bytes, 2);                                                              // Windows GUI subsystem
    Poe16(bytes, 0x0400 | 0x0100);                                                // no SEH, NX compatible
    for (const quint32 campo : {0x100000u, 0x1000u, 0x100000u, 0x1000u, 0u, 16u}) // stack, heap, loader flags
        Poe32(bytes, campo);
    for (quint32 diretorio = 0; diretorio < 16; ++diretorio) {
        const bool recursos = diretorio == 2;
        Poe32(bytes, recursos ? kRvaRecursos : 0);
        Poe32(bytes, recursos ? tamanhoRecursos : 0);
    }

    bytes.append(".rsrc\0\0\0", 8);
    for (const quint32 campo : {tamanhoRecursos, kRvaRecursos, tamanhoBruto, kAlinhamentoArquivo, 0u, 0u})
        Poe32(bytes, campo);
    Poe32(bytes, 0);          // relocation and line-number counts
    Poe32(bytes, 0x40000040); // initialised data, readable
    CompletaAte(bytes, kAlinhamentoArquivo);
    return bytes;
}

void PeWriter::Escreve(QIODevice& saida) const {
    const Plano plano = Planeja();
    const quint32 tamanhoRecursos = quint32(plano.tamanhoRecursos);
    GravaBytes(saida, Cabecalhos(tamanhoRecursos));
    QByteArray bytes = Diretorio(plano);
    quint64 escritos = 0;
    for (const auto& item : plano.itens) {
        CompletaAte(bytes, item.posDados - escritos);
        if (!item.origem || item.origem->arquivo.isEmpty()) {
            bytes.append(item.origem ? item.origem->dados : item.dados);
            continue;
        }
        GravaBytes(saida, bytes);
        escritos += bytes.size();
        bytes.clear();
        CopiaArquivo(saida, item.origem->arquivo, item.tamanho);
        escritos += item.tamanho;
    }
    CompletaAte(bytes, Alinha(tamanhoRecursos, kAlinhamentoArquivo) - escritos);
    GravaBytes(saida, bytes);
}

void PeWriter::Grava(const QString& arquivo) const {
    // Written beside the destination and renamed into place: a failure never
    // leaves a half-written module behind.
    QSaveFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Não foi possível criar o arquivo %1").arg(arquivo), errno);
    Escreve(saida);
    if (!saida.commit())
        throw EInOutError(QStringLiteral("Erro ao gravar o arquivo %1").arg(arquivo), errno);
}

QByteArray PeWriter::Bytes() const {
    QByteArray bytes;
    QBuffer saida(&bytes);
    saida.open(QIODevice::WriteOnly);
    Escreve(saida);
    return bytes;
}

} // namespace plataforma
