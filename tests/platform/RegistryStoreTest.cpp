/*
 * Tests the text form of the registry tree and the file-backed store built on it.
 * ArvoreRegistro::Interpreta reads registry-export text into keys and typed values, and Serializa
 * writes it back; a round trip must give the same tree, and malformed input must raise
 * EFormatoInvalido naming the line or the encoding. RegistryStore tests set environment variables
 * to place each root's file. They check that one store writes a private file another store reads
 * without regard to case, that a damaged file is never overwritten, and that names keep their
 * first spelling.
 */
#include "platform/RegistryStore.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace plataforma;

namespace {

// Passed to both Interpreta and Serializa; every section header in the test texts starts with it.
const QString RaizUsuario = QStringLiteral("HKEY_CURRENT_USER");

QByteArray ArquivoReg(const QString& corpo) {
    return (QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + corpo).toUtf8();
}

// Keeps setuid, setgid and sticky bits as well as permissions. A failed stat is recorded as a test
// failure and the zeroed struct gives 0.
mode_t Modo(const QString& caminho) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(caminho).constData(), &info), 0) << caminho.toStdString();
    return info.st_mode & 07777;
}

// Little-endian UTF-16 with no BOM, low byte first: 'W' becomes 57 00. A lone surrogate such as
// 0xD800 is written unchanged, which one malformed case relies on.
QByteArray Utf16(const QString& texto) {
    QByteArray bytes;
    for (const QChar c : texto) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF)).append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace

TEST(ArvoreRegistro, ReadsEveryFormOfValueLine) {
    // dword is read as hex with its prefix in any case, so `0000000a` is 10 and `ff` is 255.
    // hex(b) bytes are little-endian, so 88…11 gives 0x1122334455667788. A hex list may go on
    // after a trailing backslash and CRLF. An unknown type number such as 100 keeps that number
    // and its raw bytes.
    const struct {
        const char* linha;
        QString nome;
        ValorRegistro esperado;
    } casos[] = {
        {R"("A"="texto")", "A", ValorRegistro::Texto("texto")},
        {R"("A"="C:\\Pasta \"x\"")", "A", ValorRegistro::Texto(R"(C:\Pasta "x")")},
        {R"(@="padrão")", "", ValorRegistro::Texto("padrão")},
        {R"("Nome \"com\" aspas"="")", R"(Nome "com" aspas)", ValorRegistro::Texto("")},
        {R"("A" = "espaços ao redor do =")", "A", ValorRegistro::Texto("espaços ao redor do =")},
        {R"("A"=dword:0000000a)", "A", ValorRegistro::Dword(10)},
        {R"("A"=DWORD:ff)", "A", ValorRegistro::Dword(255)},
        {R"("A"=hex:00,ff,10)", "A", ValorRegistro::Binario(QByteArray::fromHex("00ff10"))},
        {R"("A"=hex:)", "A", ValorRegistro::Binario({})},
        {R"("A"=hex(b):88,77,66,55,44,33,22,11)", "A", ValorRegistro::Qword(0x1122334455667788)},
        {R"("A"=hex(2):25,00,48,00,25,00,00,00)", "A", ValorRegistro::Texto("%H%", TipoValor::ExpandSz)},
        {R"("A"=hex(7):61,00,00,00,62,00,00,00,00,00)", "A", ValorRegistro::MultiTexto({"a", "b"})},
        {"\"A\"=hex(4):01,00,\\\r\n  00,00", "A", ValorRegistro::Dword(1)},
        {R"("A"=hex(100):01)", "A", ValorRegistro{static_cast<TipoValor>(0x100), QByteArray(1, '\1')}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.linha);
        // Each line gets a file of its own with one section, and the key is then looked up by its
        // path below the root, without the root name.
        const ArvoreRegistro arvore = ArvoreRegistro::Interpreta(
            ArquivoReg(QStringLiteral("[HKEY_CURRENT_USER\\K]\r\n") + QString::fromUtf8(caso.linha) + "\r\n"),
            RaizUsuario);
        ASSERT_NE(arvore.Chave("K"), nullptr);
        const ValorRegistro* valor = arvore.Chave("K")->Valor(caso.nome);
        ASSERT_NE(valor, nullptr);
        EXPECT_EQ(*valor, caso.esperado);
    }
}

TEST(ArvoreRegistro, WritesATextThatReadsBackTheSameTree) {
    ArvoreRegistro arvore;
    ChaveRegistro& chave = arvore.CriaChave("Software\\Orvanta\\Renovex");
    chave.Grava("Auto", ValorRegistro::Dword(10));
    chave.Grava("", ValorRegistro::Texto("padrão"));
    chave.Grava(R"(Nome "com" \ barra)", ValorRegistro::Texto(R"(C:\Pasta "x")"));
    chave.Grava("Linhas", ValorRegistro::Texto("uma\r\noutra"));
    chave.Grava("Zero", ValorRegistro::Texto(QString("a") + QChar(0) + "b"));
    chave.Grava("Expand", ValorRegistro::Texto("%HOME%", TipoValor::ExpandSz));
    chave.Grava("Q", ValorRegistro::Qword(0xFFFFFFFFFFFFFFFF));
    chave.Grava("Longo", ValorRegistro::Binario(QByteArray(100, '\x7f')));
    chave.Grava("Multi", ValorRegistro::MultiTexto({"um", "dois"}));
    // A DWORD of three bytes, one short of the usual four, must still come back unchanged.
    chave.Grava("DwordCurto", ValorRegistro{TipoValor::Dword, QByteArray(3, '\0')});
    arvore.CriaChave("Software\\Orvanta\\KTR").Grava("", ValorRegistro::Texto("/opt/orvanta/KTR"));
    // An empty path is the root key itself, and it must come back as well.
    arvore.CriaChave("");

    const QByteArray texto = arvore.Serializa(RaizUsuario);
    EXPECT_EQ(ArvoreRegistro::Interpreta(texto, RaizUsuario), arvore);
    EXPECT_TRUE(texto.startsWith("Windows Registry Editor Version 5.00\r\n"));
    EXPECT_TRUE(
        texto.contains("[HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex]\r\n\"Auto\"=dword:0000000a\r\n"));
    EXPECT_TRUE(texto.contains("@=\"padrão\"\r\n"));
    EXPECT_TRUE(texto.contains(R"("Nome \"com\" \\ barra"="C:\\Pasta \"x\"")"));
    // A Qword is written as hex(b), so all ones gives eight `ff` bytes.
    EXPECT_TRUE(texto.contains("\"Q\"=hex(b):ff,ff,ff,ff,ff,ff,ff,ff\r\n"));
    EXPECT_FALSE(texto.contains("\n\n")) << "every line ends with CRLF";
}

TEST(ArvoreRegistro, RefusesMalformedTextNamingTheLine) {
    const struct {
        QByteArray conteudo;
        const char* trecho;
    } casos[] = {
        {"[HKEY_CURRENT_USER\\A]\r\n", "linha 1"},
        {ArquivoReg("\"x\"=\"sem chave\"\r\n"), "linha 3"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\"x\"=dword:123456789\r\n"), "linha 4"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"C:\\Pasta\"\r\n"), "linha 4"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\r\n\"x\"=\"aberta\r\n"), "linha 5"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex:00,1g\r\n"), "linha 4"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\"x\"=hex(zz):00\r\n"), "linha 4"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A]\r\n\"x\"=\"a\" resto\r\n"), "linha 4"},
        {ArquivoReg("[HKEY_LOCAL_MACHINE\\A]\r\n"), "linha 3"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A\\\\B]\r\n"), "linha 3"},
        {ArquivoReg("[HKEY_CURRENT_USER\\A\r\n"), "linha 3"},
        {ArquivoReg("; comentário\r\nqualquer coisa\r\n"), "linha 4"},
        {QByteArray("Windows Registry Editor Version 5.00\r\n\xC3\x28"), "UTF-8"},
        {QByteArray("\xFF\xFE") + Utf16("W") + QByteArray(1, '\0'), "UTF-16"},
        {QByteArray("\xFF\xFE") + Utf16(QString(QChar(0xD800))), "UTF-16"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.conteudo.toStdString());
        // Accepting a case is a failure; refusing one must name the given fragment in the message.
        try {
            ArvoreRegistro::Interpreta(caso.conteudo, RaizUsuario);
            ADD_FAILURE() << "accepted";
        } catch (const EFormatoInvalido& erro) {
            EXPECT_TRUE(erro.Mensagem().contains(QString::fromUtf8(caso.trecho))) << erro.what();
        }
    }
}

TEST(ArvoreRegistro, ImportDeletesAndMergesNamesWithoutRegardToCase) {
    // Trace: `[HKCU\…\C]` creates C. `[-…\software\a\b]`, in other case, deletes B together with
    // C. The last section, again in other case, deletes x through `"X"=-` and sets y to "3".
    const ArvoreRegistro arvore = ArvoreRegistro::Interpreta(ArquivoReg(R"([HKEY_CURRENT_USER\Software\A]
"x"="1"
"y"="2"

[HKEY_CURRENT_USER\Software\A\B]
"z"=dword:0000000a

[HKCU\Software\A\B\C]

[-HKEY_CURRENT_USER\software\a\b]

[HKEY_CURRENT_USER\SOFTWARE\a]
"X"=-
"Y"="3"
)"),
                                                             RaizUsuario);
    // A leading backslash and different case still find the key, and its path keeps the spelling
    // first written.
    const ChaveRegistro* chave = arvore.Chave("\\software\\A");
    ASSERT_NE(chave, nullptr);
    EXPECT_EQ(chave->caminho, "Software\\A");
    ASSERT_EQ(chave->valores.size(), 1u);
    EXPECT_EQ(chave->valores[0].first, "y") << "a value keeps the case it was first written with";
    EXPECT_EQ(chave->valores[0].second, ValorRegistro::Texto("3"));
    EXPECT_EQ(arvore.Chave("Software\\A\\B"), nullptr);
    EXPECT_EQ(arvore.Chave("Software\\A\\B\\C"), nullptr) << "a deleted key takes its subkeys along";
    // Lists the names of direct children in their stored spelling.
    EXPECT_EQ(arvore.SubChaves("SOFTWARE"), QStringList{"A"});
}

// The same text as plain UTF-8, as UTF-8 with a BOM and as UTF-16LE after an FF FE BOM must give
// equal trees.
TEST(ArvoreRegistro, ReadsUtf8WithBomAndUtf16LittleEndian) {
    const QString texto = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                                         "[HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex]\r\n"
                                         "\"Base\"=\"/srv/orvanta/sistemas ção\"\r\n");
    const ArvoreRegistro esperada = ArvoreRegistro::Interpreta(texto.toUtf8(), RaizUsuario);
    ASSERT_NE(esperada.Chave("Software\\Orvanta\\Renovex"), nullptr);
    EXPECT_EQ(ArvoreRegistro::Interpreta("\xEF\xBB\xBF" + texto.toUtf8(), RaizUsuario), esperada);
    EXPECT_EQ(ArvoreRegistro::Interpreta("\xFF\xFE" + Utf16(texto), RaizUsuario), esperada);
}

// ORVANTA_REGISTRY_DIR holds both roots' files. Without it, HKCU goes under
// XDG_CONFIG_HOME/orvanta and HKLM to /etc/orvanta; without XDG_CONFIG_HOME, HKCU falls back to
// HOME/.config/orvanta.
TEST(RegistryStore, PlacesEachRootWhereTheEnvironmentSays) {
    ::setenv("ORVANTA_REGISTRY_DIR", "/srv/registro", 1);
    EXPECT_EQ(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser), "/srv/registro/HKCU.reg");
    EXPECT_EQ(RegistryStore::ArquivoDaRaiz(RaizRegistro::LocalMachine), "/srv/registro/HKLM.reg");
    ::unsetenv("ORVANTA_REGISTRY_DIR");
    ::setenv("XDG_CONFIG_HOME", "/home/u/cfg", 1);
    EXPECT_EQ(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser), "/home/u/cfg/orvanta/HKCU.reg");
    EXPECT_EQ(RegistryStore::ArquivoDaRaiz(RaizRegistro::LocalMachine), "/etc/orvanta/HKLM.reg");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser), "/home/u/.config/orvanta/HKCU.reg");
}

TEST(RegistryStore, WritesAPrivateFileThatAnotherStoreReads) {
    const QString pasta = suporte::Sandbox::Raiz() + "/novo/registro";
    ::setenv("ORVANTA_REGISTRY_DIR", QFile::encodeName(pasta).constData(), 1);
    // A temporary store, destroyed at the end of the statement, so the second store can see the
    // value only through the file.
    RegistryStore(RaizRegistro::CurrentUser)
        .GravaValor("Software\\Orvanta\\Renovex", "BD", ValorRegistro::Texto("Matriz"));

    const RegistryStore outro(RaizRegistro::CurrentUser);
    EXPECT_EQ(outro.LeValor("\\SOFTWARE\\orvanta\\renovex", "bd"), ValorRegistro::Texto("Matriz"));
    EXPECT_TRUE(outro.ExisteChave("Software\\Orvanta"));
    // The file is readable by its owner only (0600), and the folder it created is 0700.
    EXPECT_EQ(Modo(pasta + "/HKCU.reg"), 0600u);
    EXPECT_EQ(Modo(pasta), 0700u);
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files), QStringList({"HKCU.reg", "HKCU.reg.lock"}))
        << "no temporary file stays behind";
}

TEST(RegistryStore, ADamagedFileReadsEmptyAndIsNeverOverwritten) {
    const QString arquivo = RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser);
    const QByteArray danificado =
        ArquivoReg("[HKEY_CURRENT_USER\\Software\\Orvanta\\Renovex]\r\n\"BD\"=\"Matriz\r\n");
    suporte::GravaArquivo(arquivo, danificado);
    RegistryStore store(RaizRegistro::CurrentUser);

    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Renovex", "BD"), std::nullopt);
    EXPECT_FALSE(store.ExisteChave("Software\\Orvanta\\Renovex"));
    try {
        store.GravaValor("Software\\Orvanta\\Renovex", "Auto", ValorRegistro::Dword(1));
        ADD_FAILURE() << "wrote over a damaged store";
    } catch (const ERegistryException& erro) {
        EXPECT_TRUE(erro.Mensagem().contains(arquivo)) << erro.what();
        EXPECT_TRUE(erro.Mensagem().contains("danificado")) << erro.what();
        EXPECT_TRUE(erro.Mensagem().contains("linha 4")) << erro.what();
    }
    EXPECT_THROW(store.ApagaChave("Software"), ERegistryException);
    EXPECT_EQ(suporte::LeArquivo(arquivo), danificado);
}

TEST(RegistryStore, KeepsTheFirstSpellingOfKeysAndValues) {
    RegistryStore store(RaizRegistro::CurrentUser);
    store.GravaValor("Software\\Orvanta", "Base", ValorRegistro::Texto("/a"));
    // The intermediate key SOFTWARE\ORVANTA already exists as Software\Orvanta, so only Config is
    // new, and it takes the existing spelling of its parents.
    store.GravaValor("SOFTWARE\\ORVANTA\\Config", "BASE", ValorRegistro::Texto("/b"));
    store.GravaValor("software\\orvanta", "BASE", ValorRegistro::Texto("/c"));

    const ArvoreRegistro arvore = store.Le();
    // Software, Software\Orvanta and Software\Orvanta\Config; the three writes made no duplicates.
    ASSERT_EQ(arvore.Chaves().size(), 3u);
    EXPECT_EQ(arvore.Chaves()[2]->caminho, "Software\\Orvanta\\Config");
    const ChaveRegistro* chave = arvore.Chave("Software\\Orvanta");
    ASSERT_EQ(chave->valores.size(), 1u);
    // Three writes to one value in different case leave one value with the first spelling and the
    // last data.
    EXPECT_EQ(chave->valores[0].first, "Base");
    EXPECT_EQ(chave->valores[0].second, ValorRegistro::Texto("/c"));
    EXPECT_TRUE(store.ApagaValor("SOFTWARE\\orvanta", "base"));
    // A key that does not exist gives false instead of throwing.
    EXPECT_FALSE(store.ApagaValor("Software\\Nada", "Base"));
    // Deleting the top key takes every key below it, leaving an empty tree.
    EXPECT_TRUE(store.ApagaChave("software"));
    EXPECT_TRUE(store.Le().Chaves().empty());
}
