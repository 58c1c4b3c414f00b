/*
 * Round-trips modules built by PeWriter through PeImage and checks both sides: the version text,
 * resource lookup by type and by case-insensitive name, the file offsets LocalizaRecurso returns,
 * a PE32+ variant, and that objdump accepts the output. Byte helpers find and patch header fields,
 * so rejected, truncated or corrupted modules can be made from a good one; each must fail with
 * EFormatoInvalido naming the file. The last part builds minimal little-endian ELF files with
 * notes to test VersaoNotaPacoteElf, which reads a version from a package note and yields nothing
 * for any note or file it does not accept.
 */
#include "platform/PeImage.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>
#include <functional>
#include <gtest/gtest.h>

using namespace plataforma;

namespace {

// Writes a fixture file into the test's sandbox and answers its path.
QString GravaNaSandbox(const QString& nome, const QByteArray& bytes) {
    const QString caminho = suporte::Sandbox::Raiz() + u'/' + nome;
    suporte::GravaArquivo(caminho, bytes);
    return caminho;
}

quint16 Le16(const QByteArray& b, qint64 pos) {
    // No bounds check is made: the caller must keep pos plus the field width inside the array. The
    // damage cases use these only at offsets taken from an intact module.
    return qFromLittleEndian<quint16>(b.constData() + pos);
}
quint32 Le32(const QByteArray& b, qint64 pos) {
    return qFromLittleEndian<quint32>(b.constData() + pos);
}
void Poe16(QByteArray& b, qint64 pos, quint16 valor) {
    qToLittleEndian(valor, b.data() + pos);
}
void Poe32(QByteArray& b, qint64 pos, quint32 valor) {
    qToLittleEndian(valor, b.data() + pos);
}

// File offsets of the parts of a module written by PeWriter with one RCDATA
// resource, found by following its headers and directory as any reader would.
struct Partes {
    qint64 opcional;        // optional header
    qint64 entradaRecursos; // the resource data-directory entry
    qint64 raiz;            // resource root directory (section RVA = directory RVA)
    qint64 entradaNome;     // the RCDATA resource's entry in its name directory
    qint64 entradaDados;    // its data entry (RVA, size)
};

Partes PartesDe(const QByteArray& modulo) {
    // Clears the high bit, which in a resource directory entry marks the offset of a subdirectory
    // rather than of a data entry; all such offsets count from the root.
    constexpr quint32 kMascara = 0x7FFFFFFF;
    Partes p{};
    // 0x3C holds the file offset of the PE signature. The COFF header follows its 4 bytes, and the
    // optional header follows the 20-byte COFF header, hence pe + 24.
    const qint64 pe = Le32(modulo, 0x3C);
    p.opcional = pe + 24;
    // In a PE32 optional header the data directories begin at byte 96 and take 8 bytes each, so
    // the third one, for resources, is at 96 + 2 * 8.
    p.entradaRecursos = p.opcional + 96 + 2 * 8;
    // The section table follows the optional header, whose size is the 16-bit field at pe + 20.
    const qint64 secoes = p.opcional + Le16(modulo, pe + 20);
    // Offset 20 in a section header is the section's raw-data file offset. With the resource
    // section first, that is where the root directory starts.
    p.raiz = Le32(modulo, secoes + 20);
    // A directory has a 16-byte header, so its first entry is at +16 and that entry's offset field
    // at +20. The first type entry is taken to be RCDATA.
    const qint64 nomes = p.raiz + (Le32(modulo, p.raiz + 16 + 4) & kMascara); // first type: RCDATA
    p.entradaNome = nomes + 16;
    const qint64 idiomas = p.raiz + (Le32(modulo, p.entradaNome + 4) & kMascara);
    // The language entry's offset carries no high bit and points straight at the data entry, which
    // holds the RVA and then the size.
    p.entradaDados = p.raiz + Le32(modulo, idiomas + 16 + 4);
    return p;
}

const QByteArray kZip = QByteArrayLiteral("PK\x03\x04 conteúdo do pacote");

QByteArray ModuloPequeno() {
    PeWriter escritor;
    // This version is what the PE32+ test reads back.
    escritor.DefineVersao({{2, 10, 0, 3}});
    escritor.AdicionaRcData(QStringLiteral("ZIPDATA"), kZip);
    return escritor.Bytes();
}

// The same module as PE32+: the optional header grows by 16 bytes before its
// data directories, which the header padding absorbs.
QByteArray ComoPe32Mais(QByteArray modulo) {
    const qint64 pe = Le32(modulo, 0x3C);
    const qint64 opcional = pe + 24;
    // Inserting 16 zero bytes at offset 92 moves the directory count and the data directories to
    // 108 and 112, where PE32+ keeps them.
    modulo.insert(opcional + 92, QByteArray(16, '\0'));
    // Removing 16 bytes at 0x200 puts every later offset, section data included, back where it
    // was. This relies on the bytes just before 0x200 being header padding.
    modulo.remove(0x200, 16);
    Poe16(modulo, opcional, 0x20B);
    // SizeOfOptionalHeader grows by 16, so the section table is still found right after the longer
    // header.
    Poe16(modulo, pe + 20, Le16(modulo, pe + 20) + 16);
    return modulo;
}

} // namespace

TEST(PeImage, LeDeVoltaAVersaoEOsRecursosGravados) {
    // fillRange fills size / 4 whole words, so with this odd size the final 2109497 % 4 = 1 byte
    // stays zero.
    QByteArray grande(2 * 1024 * 1024 + 12345, '\0'); // crosses the writer's copy blocks
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(grande.data()), grande.size() / 4);
    const QString origem = GravaNaSandbox(QStringLiteral("relatorios.zip"), grande);

    PeWriter escritor;
    // 65535 checks that a part is carried as a full 16-bit value.
    escritor.DefineVersao({{4, 62, 65535, 1}});
    escritor.AdicionaRcData(QStringLiteral("ZipData"), kZip);
    escritor.AdicionaRcDataDeArquivo(QStringLiteral("relatorios"), origem);
    escritor.AdicionaRcData(QStringLiteral("vazio"), {});
    const QString arquivo = suporte::Sandbox::Raiz() + QStringLiteral("/AT-KTR.EXE");
    escritor.Grava(arquivo);
    const QByteArray gravado = suporte::LeArquivo(arquivo);
    // Grava must write exactly what Bytes() returns, the resource taken from a file included.
    EXPECT_EQ(gravado, escritor.Bytes());

    const PeImage pe = PeImage::Abre(arquivo);
    ASSERT_TRUE(pe.VersaoArquivo().has_value());
    EXPECT_EQ(pe.VersaoArquivo()->Texto(), QStringLiteral("4.62.65535.1"));

    const struct {
        IdRecurso tipo;
        IdRecurso nome;
        std::optional<QByteArray> esperado;
    } casos[] = {
        {RT_RCDATA, QStringLiteral("ZIPDATA"), kZip},
        {RT_RCDATA, QStringLiteral("zipdata"), kZip},
        {RT_RCDATA, QStringLiteral("Relatorios"), grande},
        {RT_RCDATA, QStringLiteral("VAZIO"), QByteArray()},
        {RT_RCDATA, QStringLiteral("ZIPDAT"), std::nullopt},
        {RT_RCDATA, QStringLiteral("ZIPDATA2"), std::nullopt},
        {RT_RCDATA, quint16(1), std::nullopt},
        {RT_VERSION, QStringLiteral("ZIPDATA"), std::nullopt},
        {quint16(3), QStringLiteral("ZIPDATA"), std::nullopt},
        {QStringLiteral("RCDATA"), QStringLiteral("ZIPDATA"), std::nullopt},
    };
    for (const auto& caso : casos) {
        // The trace label: a string name as is, a numeric id as its decimal text.
        const QString nome = std::holds_alternative<QString>(caso.nome)
                                 ? std::get<QString>(caso.nome)
                                 : QString::number(std::get<quint16>(caso.nome));
        SCOPED_TRACE(nome.toStdString());
        const auto local = pe.LocalizaRecurso(caso.tipo, caso.nome);
        // String names compare without regard to case but must match whole, so ZIPDAT and ZIPDATA2
        // miss. A numeric id never matches a named resource. The type must be RT_RCDATA:
        // RT_VERSION, id 3 or the string RCDATA all miss. An empty resource gives an empty array,
        // not nullopt.
        EXPECT_EQ(pe.Recurso(caso.tipo, caso.nome), caso.esperado);
        // LocalizaRecurso and Recurso must agree on whether the resource exists.
        ASSERT_EQ(local.has_value(), caso.esperado.has_value());
        // A large package is copied out by offset and size, without the reader.
        if (local) {
            EXPECT_EQ(gravado.mid(local->deslocamento, local->tamanho), *caso.esperado);
            // ...and a large one starts on a page of the file, so that the
            // kernel's copy into a file of its own runs page to page.
            if (local->tamanho >= 1024 * 1024) {
                // Only the 2 MiB package reaches this size, so only its offset must be a multiple
                // of 4096.
                EXPECT_EQ(local->deslocamento % 4096, 0);
            }
        }
    }
}

TEST(PeImage, Pe32MaisTemOsMesmosRecursos) {
    // DeBytes parses from memory, so patched bytes can be read without writing a file.
    const PeImage pe = PeImage::DeBytes(ComoPe32Mais(ModuloPequeno()));
    EXPECT_EQ(pe.Recurso(RT_RCDATA, QStringLiteral("zipdata")), kZip);
    ASSERT_TRUE(pe.VersaoArquivo().has_value());
    EXPECT_EQ(pe.VersaoArquivo()->Texto(), QStringLiteral("2.10.0.3"));
}

TEST(PeImage, ModuloSemVersaoOuSemRecursos) {
    PeWriter soDados;
    soDados.AdicionaRcData(QStringLiteral("ZIPDATA"), kZip);
    // A module built without DefineVersao has no version, yet its resources still resolve.
    const PeImage semVersao = PeImage::DeBytes(soDados.Bytes());
    EXPECT_FALSE(semVersao.VersaoArquivo().has_value());
    EXPECT_EQ(semVersao.Recurso(RT_RCDATA, QStringLiteral("ZIPDATA")), kZip);

    // A writer with nothing added still makes a module that PeImage accepts, one with no resources
    // at all.
    const PeImage vazio = PeImage::DeBytes(PeWriter().Bytes());
    EXPECT_FALSE(vazio.VersaoArquivo().has_value());
    EXPECT_FALSE(vazio.LocalizaRecurso(RT_RCDATA, QStringLiteral("ZIPDATA")).has_value());
}

TEST(PeImage, ObjdumpAceitaOModuloGravado) {
    PeWriter escritor;
    escritor.DefineVersao({{1, 2, 3, 4}});
    escritor.AdicionaRcData(QStringLiteral("ZipData"), kZip);
    const QString arquivo = suporte::Sandbox::Raiz() + QStringLiteral("/modulo.exe");
    escritor.Grava(arquivo);

    QProcess objdump;
    // objdump must be on the PATH. waitForFinished fails the assertion if the process does not
    // start or finish within its default wait.
    objdump.start(QStringLiteral("objdump"), {QStringLiteral("-p"), arquivo});
    ASSERT_TRUE(objdump.waitForFinished());
    const QString saida = QString::fromUtf8(objdump.readAllStandardOutput());
    EXPECT_EQ(objdump.exitCode(), 0) << objdump.readAllStandardError().toStdString();
    EXPECT_TRUE(saida.contains(u"file format pei-i386")) << saida.toStdString();
    // The name was added as ZipData but must appear upper-case in the listing.
    EXPECT_TRUE(saida.contains(u"Entry: name: [val: ") && saida.contains(u"]: ZIPDATA"))
        << saida.toStdString();
    // objdump prints the size as six hex digits, so the expected text is zero-padded; a 24-byte
    // resource, for instance, would read Size: 0x000018.
    EXPECT_TRUE(saida.contains(QStringLiteral("Size: 0x%1").arg(kZip.size(), 6, 16, QChar(u'0'))))
        << saida.toStdString();
}

TEST(PeImage, RecusaArquivoQueNaoEhModuloPe) {
    QByteArray soMz(64, '\0');
    // Only the MZ signature. The PE offset at 0x3C is left zero, so looking for the PE signature
    // lands back on the MZ bytes.
    soMz.replace(0, 2, "MZ");
    QByteArray alemDoFim = soMz;
    // A PE offset near 4 GiB, far past the 64-byte file.
    Poe32(alemDoFim, 0x3C, 0xFFFFFFF0);
    QByteArray magicDesconhecido = ModuloPequeno();
    // A magic that is neither PE32 nor PE32+ must reject an otherwise valid module.
    Poe16(magicDesconhecido, PartesDe(magicDesconhecido).opcional, 0x30B);
    // The test program's own first 4096 bytes provide a real ELF header.
    const QByteArray elf = suporte::LeArquivo(QCoreApplication::applicationFilePath()).first(4096);

    const struct {
        const char* nome;
        QByteArray bytes;
    } casos[] = {
        {"vazio", {}},
        {"texto", "Isto não é um programa, é um texto qualquer com mais de sessenta e quatro bytes."},
        {"so_mz", soMz},
        {"cabecalho_pe_alem_do_fim", alemDoFim},
        {"magic_desconhecido", magicDesconhecido},
        {"elf", elf},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const QString arquivo = GravaNaSandbox(QString::fromLatin1(caso.nome), caso.bytes);
        try {
            PeImage::Abre(arquivo);
            ADD_FAILURE() << "aceito como módulo PE";
        } catch (const EFormatoInvalido& e) {
            // Every rejection must give this exact text with the full path appended.
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo não é um módulo PE válido: ") + arquivo);
        }
    }
}

TEST(PeImage, ArquivoInexistenteEhErroDeLeitura) {
    // A missing file is an I/O error, a different exception type from a bad format.
    EXPECT_THROW(PeImage::Abre(suporte::Sandbox::Raiz() + QStringLiteral("/nao-existe.exe")), EInOutError);
}

// Every damage either stops the opening or the look-up with a clear error
// naming the file; none gives bytes, reads outside the file or loops.
TEST(PeImage, ModuloDanificadoDaErroClaro) {
    const QByteArray intacto = ModuloPequeno();
    const Partes p = PartesDe(intacto);
    // Found in the intact module, so that a truncation can cut inside the ZIP data.
    const qint64 dadosZip =
        PeImage::DeBytes(intacto).LocalizaRecurso(RT_RCDATA, QStringLiteral("ZIPDATA"))->deslocamento;
    // Each factory returns a lambda that damages a copy, so one intact module serves every case.
    const auto corta = [&](qint64 tamanho) { return [=](QByteArray& m) { m.truncate(tamanho); }; };
    const auto poe32 = [](qint64 pos, quint32 valor) { return [=](QByteArray& m) { Poe32(m, pos, valor); }; };

    const struct {
        const char* nome;
        std::function<void(QByteArray&)> dano;
    } casos[] = {
        {"cortado_no_cabecalho_coff", corta(p.opcional - 10)},
        {"cortado_no_cabecalho_opcional", corta(p.opcional + 50)},
        {"cortado_na_tabela_de_secoes", corta(p.opcional + 0xE0 + 20)},
        {"cortado_no_diretorio", corta(p.raiz + 20)},
        {"cortado_nos_dados", corta(dadosZip + 4)},
        {"diretorio_fora_do_arquivo", poe32(p.entradaRecursos, 0x7FFF0000)},
        {"quantidade_de_entradas_exagerada", [&](QByteArray& m) { Poe16(m, p.raiz + 14, 0xFFFF); }},
        {"ciclo_do_nome_para_a_raiz", poe32(p.entradaNome + 4, 0x80000000)},
        {"nome_fora_do_diretorio", poe32(p.entradaNome, 0xFFFFFF00)},
        {"tamanho_enorme", poe32(p.entradaDados + 4, 0xFFFFFFF0)},
        {"dados_fora_das_secoes", poe32(p.entradaDados, 0x00500000)},
        {"versao_sem_assinatura",
         [](QByteArray& m) {
             // Finds the version resource in the module being damaged, then overwrites the 32-bit
             // word 40 bytes in, where the fixed version information's signature begins.
             const auto local = PeImage::DeBytes(m).LocalizaRecurso(RT_VERSION, quint16(1));
             Poe32(m, local->deslocamento + 40, 0x12345678);
         }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        QByteArray modulo = intacto;
        caso.dano(modulo);
        const QString arquivo = GravaNaSandbox(QString::fromLatin1(caso.nome), modulo);
        try {
            const PeImage pe = PeImage::Abre(arquivo);
            // The damage may surface when opening, looking up the resource or reading the version;
            // a throw from any of them passes, and reaching the end is a failure.
            pe.Recurso(RT_RCDATA, QStringLiteral("ZIPDATA"));
            pe.VersaoArquivo();
            ADD_FAILURE() << "o dano passou despercebido";
        } catch (const EFormatoInvalido& e) {
            // Only a message naming the file is required here, not an exact text.
            EXPECT_TRUE(e.Mensagem().contains(arquivo)) << e.what();
        }
    }
}

TEST(PeWriter, NomeRepetidoFicaComOsUltimosDadosENomeVazioEhRecusado) {
    PeWriter escritor;
    escritor.AdicionaRcData(QStringLiteral("zipdata"), "antigo");
    // Names collide without regard to case, and the later data wins.
    escritor.AdicionaRcData(QStringLiteral("ZipData"), kZip);
    // An empty name is refused as soon as it is added.
    EXPECT_THROW(escritor.AdicionaRcData(QString(), "x"), EOrvErro);
    const PeImage pe = PeImage::DeBytes(escritor.Bytes());
    EXPECT_EQ(pe.Recurso(RT_RCDATA, QStringLiteral("ZIPDATA")), kZip);
}

TEST(PeWriter, FalhaNaGravacaoNaoEstragaOModuloExistente) {
    const QString destino = GravaNaSandbox(QStringLiteral("AT-KTR.EXE"), ModuloPequeno());
    PeWriter escritor;
    escritor.AdicionaRcData(QStringLiteral("LEIAME"), "texto");
    // The source file is read only while writing, so the failure shows up in Grava, and the old
    // module must stay byte for byte as it was.
    escritor.AdicionaRcDataDeArquivo(QStringLiteral("ZIPDATA"),
                                     suporte::Sandbox::Raiz() + QStringLiteral("/falta.zip"));
    EXPECT_THROW(escritor.Grava(destino), EInOutError);
    EXPECT_EQ(suporte::LeArquivo(destino), ModuloPequeno());
    // A missing destination folder is an I/O error as well.
    EXPECT_THROW(escritor.Grava(suporte::Sandbox::Raiz() + QStringLiteral("/nao/existe/AT.EXE")),
                 EInOutError);
}

namespace {

// The note type VersaoNotaPacoteElf looks for; the tipo_diferente case shows that notes of other
// types are passed over.
constexpr quint32 kTipoNotaPacote = 0xcafe1a7e;

QByteArray Nota(const QByteArray& dono, quint32 tipo, const QByteArray& descritor,
                quint32 tamanhoDeclarado = 0) {
    // A note starts with three 32-bit words: the owner's length including its terminating zero,
    // the descriptor's length, and the type.
    QByteArray nota(12, '\0');
    Poe32(nota, 0, quint32(dono.size() + 1));
    // A nonzero tamanhoDeclarado replaces the real descriptor length, so a note can claim more
    // bytes than it holds.
    Poe32(nota, 4, tamanhoDeclarado ? tamanhoDeclarado : quint32(descritor.size()));
    Poe32(nota, 8, tipo);
    nota.append(dono).append('\0');
    // Owner and descriptor are each padded to 4 bytes. For example, FDO gives 12 + 4 = 16 bytes,
    // and (4 - 16 % 4) % 4 = 0 adds no padding.
    nota.append((4 - nota.size() % 4) % 4, '\0');
    nota.append(descritor);
    nota.append((4 - nota.size() % 4) % 4, '\0');
    return nota;
}

QByteArray NotaPacote(const QByteArray& json) {
    // The descriptor is the JSON followed by a terminating zero.
    return Nota("FDO", kTipoNotaPacote, json + '\0');
}

// A small little-endian ELF file whose notes are named by a section header
// or, as in a stripped binary, only by a program header.
QByteArray Elf(bool elf64, bool porSecao, const QByteArray& notas) {
    const int palavra = elf64 ? 8 : 4;
    const auto poePalavra = [&](QByteArray& b, qint64 pos, quint64 valor) {
        elf64 ? qToLittleEndian<quint64>(valor, b.data() + pos)
              : qToLittleEndian<quint32>(quint32(valor), b.data() + pos);
    };
    QByteArray elf(elf64 ? 64 : 52, '\0');
    // e_ident: the magic, the class (2 for 64-bit, 1 for 32-bit), little-endian data and version
    // 1.
    elf.replace(0, 7,
                QByteArray("\x7f"
                           "ELF") +
                    char(elf64 ? 2 : 1) + '\x01' + '\x01');
    const qint64 posNotas = elf.size();
    elf.append(notas);
    // Pads to 8 so that the header table after the notes is aligned.
    elf.append((8 - elf.size() % 8) % 8, '\0');
    const qint64 posTabela = elf.size();
    if (porSecao) {
        const int tamanho = elf64 ? 64 : 40;
        // Two section headers: index 0 stays the null section, and index 1 describes the notes.
        elf.append(2 * tamanho, '\0'); // the null section, then the notes
        const qint64 secao = posTabela + tamanho;
        Poe32(elf, secao + 4, 7); // SHT_NOTE
        // sh_offset, sh_size and sh_addralign sit at different offsets in the 64-bit and 32-bit
        // layouts.
        poePalavra(elf, secao + (elf64 ? 24 : 16), posNotas);
        poePalavra(elf, secao + (elf64 ? 32 : 20), notas.size());
        poePalavra(elf, secao + (elf64 ? 48 : 32), 4);
        // e_shoff, e_shentsize and e_shnum in the file header lead to the table.
        poePalavra(elf, elf64 ? 40 : 32, posTabela);
        Poe16(elf, elf64 ? 58 : 46, tamanho);
        Poe16(elf, elf64 ? 60 : 48, 2);
    } else {
        const int tamanho = elf64 ? 56 : 32;
        elf.append(tamanho, '\0');
        Poe32(elf, posTabela, 4); // PT_NOTE
        // p_offset, p_filesz and p_align of the single header, again at layout-specific offsets.
        poePalavra(elf, posTabela + palavra, posNotas);
        poePalavra(elf, posTabela + (elf64 ? 32 : 16), notas.size());
        poePalavra(elf, posTabela + (elf64 ? 48 : 28), 4);
        // e_phoff, e_phentsize and e_phnum in the file header lead to the program header.
        poePalavra(elf, elf64 ? 32 : 28, posTabela);
        Poe16(elf, elf64 ? 54 : 42, tamanho);
        Poe16(elf, elf64 ? 56 : 44, 1);
    }
    return elf;
}

} // namespace

TEST(VersaoNotaPacoteElf, LeAVersaoDoProprioPrograma) {
    const auto versao = VersaoNotaPacoteElf(QCoreApplication::applicationFilePath());
    ASSERT_TRUE(versao.has_value());
    // The running test binary's note must carry the project version the build defines.
    EXPECT_EQ(versao->Texto(), QStringLiteral(RENOVEX_VERSAO_PROJETO));
}

TEST(VersaoNotaPacoteElf, NotasBoasEDanificadas) {
    const auto json = [](const char* versao) {
        // The package-note JSON with the given version string.
        return QByteArray(R"({"type":"deb","name":"ktr","version":")") + versao + "\"}";
    };
    QByteArray bigEndian = Elf(true, true, NotaPacote(json("1.2.3.4")));
    // Byte 5 of e_ident now claims big-endian data while every field stays little-endian; such a
    // file must yield nothing.
    bigEndian[5] = 2;

    // Shorter versions are padded with zero parts up to four, so 3.1 reads 3.1.0.0. Non-numeric,
    // Debian-style, five-part, empty-part and over-65535 versions give nothing. Notes with another
    // owner or type are skipped, and a package note after another note is still found. A
    // descriptor longer than the section, a truncated file, big-endian data, text or a PE module
    // all yield nullopt rather than an exception.
    const struct {
        const char* nome;
        QByteArray arquivo;
        std::optional<QString> esperado;
    } casos[] = {
        {"elf64_por_secao", Elf(true, true, NotaPacote(json("2.5.1.9"))), QStringLiteral("2.5.1.9")},
        {"elf32_versao_curta", Elf(false, true, NotaPacote(json("3.1"))), QStringLiteral("3.1.0.0")},
        {"so_cabecalho_de_programa", Elf(true, false, NotaPacote(json("7.0.2"))), QStringLiteral("7.0.2.0")},
        {"elf32_cabecalho_de_programa", Elf(false, false, NotaPacote(json("65535.0.0.1"))),
         QStringLiteral("65535.0.0.1")},
        {"depois_de_outra_nota", Elf(true, true, Nota("GNU", 3, "12345678") + NotaPacote(json("1.0.4"))),
         QStringLiteral("1.0.4.0")},
        {"dono_diferente", Elf(true, true, Nota("GNU", kTipoNotaPacote, json("1.2") + '\0')), std::nullopt},
        {"tipo_diferente", Elf(true, true, Nota("FDO", 1, json("1.2") + '\0')), std::nullopt},
        {"versao_nao_numerica", Elf(true, true, NotaPacote(json("1.2.x"))), std::nullopt},
        {"versao_debian", Elf(true, true, NotaPacote(json("1.2.3-1"))), std::nullopt},
        {"cinco_partes", Elf(true, true, NotaPacote(json("1.2.3.4.5"))), std::nullopt},
        {"parte_grande_demais", Elf(true, true, NotaPacote(json("1.70000"))), std::nullopt},
        {"parte_vazia", Elf(true, true, NotaPacote(json("1..2"))), std::nullopt},
        {"sem_version", Elf(true, true, NotaPacote(R"({"type":"deb"})")), std::nullopt},
        {"json_quebrado", Elf(true, true, NotaPacote(R"({"version":"1.2")")), std::nullopt},
        {"descritor_alem_da_secao", Elf(true, true, Nota("FDO", kTipoNotaPacote, json("1.2"), 4096)),
         std::nullopt},
        {"sem_notas", Elf(true, true, {}), std::nullopt},
        {"big_endian", bigEndian, std::nullopt},
        {"cortado_no_cabecalho", Elf(true, true, NotaPacote(json("1.2"))).first(20), std::nullopt},
        {"texto", "não sou um programa", std::nullopt},
        {"modulo_pe", ModuloPequeno(), std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto versao = VersaoNotaPacoteElf(GravaNaSandbox(QString::fromLatin1(caso.nome), caso.arquivo));
        ASSERT_EQ(versao.has_value(), caso.esperado.has_value());
        if (versao) {
            EXPECT_EQ(versao->Texto(), *caso.esperado);
        }
    }
    // A missing file also gives nullopt, not an exception.
    EXPECT_FALSE(VersaoNotaPacoteElf(suporte::Sandbox::Raiz() + QStringLiteral("/nao-existe")).has_value());
}
