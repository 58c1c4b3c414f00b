/*
 * Tests TOrvRegistry, which reads and writes keys and values in the current user's store, against
 * values planted by RegistryStore in the fixture. Le turns each kind of typed read into text, so
 * one table can show which stored forms each read accepts. The other tests cover the forms that
 * writes store, how key paths resolve, the exceptions raised when no key is open for writing, a
 * damaged store file, and when the file is parsed again.
 */
#include "util/OrvRegistry.h"

#include "platform/OrvExcecoes.h"
#include "support/Aberturas.h"
#include "support/Arquivos.h"

#include <QFile>
#include <QtEndian>
#include <bit>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::TipoValor;
using plataforma::ValorRegistro;

namespace {

const QString kChave = QStringLiteral("Software\\Orvanta\\Renovex");

// Packs a 64-bit pattern as eight little-endian bytes, the Binary layout that the Float, DateTime
// and Currency reads take. For example, 1 becomes 01 followed by seven zero bytes.
QByteArray OitoBytes(quint64 bits) {
    const quint64 le = qToLittleEndian(bits);
    return QByteArray(reinterpret_cast<const char*>(&le), sizeof le);
}

// One read of each kind, as text, with a default that no stored value below has.
std::string Le(const TOrvRegistry& reg, const std::string& leitura, const QString& nome) {
    // Bool is read once with each default. "true/true" means the stored value was used, and
    // "false/true" means both defaults came back.
    const auto texto = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    QString resultado;
    // Any kind name not matched below falls through to ReadCurrency.
    if (leitura == "Bool") {
        resultado = texto(reg.ReadBool(nome, false)) + "/" + texto(reg.ReadBool(nome, true));
    } else if (leitura == "Integer") {
        resultado = QString::number(reg.ReadInteger(nome, -7));
    } else if (leitura == "Int64") {
        resultado = QString::number(reg.ReadInt64(nome, -7));
    } else if (leitura == "String") {
        resultado = reg.ReadString(nome, "padrão");
    } else if (leitura == "Float") {
        resultado = QString::number(reg.ReadFloat(nome, -7.0));
    } else if (leitura == "DateTime") {
        // ReadDate, ReadDateTime and ReadTime are run on one value. The table expects all three to
        // return the whole stored double, 45291.5, with no part cut off.
        resultado = QStringList{QString::number(reg.ReadDate(nome, -7.0)),
                                QString::number(reg.ReadDateTime(nome, -7.0)),
                                QString::number(reg.ReadTime(nome, -7.0))}
                        .join(" ");
    } else {
        resultado = QString::number(reg.ReadCurrency(nome, -7));
    }
    return resultado.toStdString();
}

// Writes ten values, one per stored form, under kChave in a single Altera call, so every test
// starts from them. A later test counts these ten names.
class OrvRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        RegistryStore store(RaizRegistro::CurrentUser);
        store.Altera([](plataforma::ArvoreRegistro& arvore) {
            auto& chave = arvore.CriaChave(kChave);
            // Read as a signed 32-bit number, 0xFFFFFFFE is -2, which both ReadInteger and
            // ReadInt64 return.
            chave.Grava("Dword", ValorRegistro::Dword(0xFFFFFFFE));
            chave.Grava("Um", ValorRegistro::Dword(1));
            // 5000000000 needs more than 32 bits. ReadInteger refuses any QWORD, so it returns its
            // default here.
            chave.Grava("Qword", ValorRegistro::Qword(5000000000));
            chave.Grava("Texto", ValorRegistro::Texto("42"));
            chave.Grava("Vazio", ValorRegistro::Texto(""));
            chave.Grava("Expand", ValorRegistro::Texto("%HOME%", TipoValor::ExpandSz));
            // The raw IEEE bits of 45291.5 as an eight-byte Binary value. Curto has only four
            // bytes, so Float refuses it.
            chave.Grava("Double", ValorRegistro::Binario(OitoBytes(std::bit_cast<quint64>(45291.5))));
            chave.Grava("Curto", ValorRegistro::Binario(QByteArray(4, '\1')));
            // Tagged as a QWORD but holding nine bytes, which ReadInt64 refuses.
            chave.Grava("NoveBytes", ValorRegistro{TipoValor::Qword, QByteArray(9, '\1')});
            chave.Grava("Multi", ValorRegistro::MultiTexto({"1"}));
        });
    }
};

} // namespace

// Summary of the table: Bool and Integer take only a DWORD, and Int64 takes a QWORD or a
// sign-extended DWORD. String takes text or expandable text, unexpanded, and empty text gives the
// default. Float and DateTime take only an eight-byte Binary. Currency returns those same eight
// bytes as a signed integer, their bit pattern rather than a conversion of 45291.5.
TEST_F(OrvRegistryTest, EachReadAcceptsOnlyItsOwnStoredForm) {
    const struct {
        const char* leitura;
        const char* nome;
        std::string esperado;
    } casos[] = {
        {"Bool", "Um", "true/true"},
        {"Bool", "Texto", "false/true"},
        {"Bool", "Qword", "false/true"},
        {"Integer", "Dword", "-2"},
        {"Integer", "Texto", "-7"},
        {"Integer", "Qword", "-7"},
        {"Integer", "Falta", "-7"},
        {"Int64", "Qword", "5000000000"},
        {"Int64", "Dword", "-2"},
        {"Int64", "NoveBytes", "-7"},
        {"Int64", "Texto", "-7"},
        {"String", "Texto", "42"},
        {"String", "Expand", "%HOME%"},
        {"String", "Vazio", "padrão"},
        {"String", "Dword", "padrão"},
        {"String", "Multi", "padrão"},
        {"Float", "Double", "45291.5"},
        {"Float", "Curto", "-7"},
        {"Float", "Qword", "-7"},
        {"DateTime", "Double", "45291.5 45291.5 45291.5"},
        {"DateTime", "Texto", "-7 -7 -7"},
        {"Currency", "Double", std::to_string(std::bit_cast<qint64>(45291.5))},
        {"Currency", "Qword", "-7"},
    };
    TOrvRegistry reg;
    // Each read below names a value of the key opened here.
    ASSERT_TRUE(reg.OpenKeyReadOnly(kChave));
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.leitura) + " " + caso.nome);
        EXPECT_EQ(Le(reg, caso.leitura, caso.nome), caso.esperado);
    }
}

TEST_F(OrvRegistryTest, WritesStoreTheFormsTheReadsExpect) {
    TOrvRegistry reg;
    // A leading backslash starts the path at the root, and true creates the missing key.
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\Novo", true));
    reg.WriteInteger("I", -5);
    reg.WriteBool("B", true);
    reg.WriteInt64("L", -5000000000);
    reg.WriteString("S", "C:\\Orvanta");
    reg.WriteExpandString("E", "%HOME%/x");
    reg.WriteFloat("F", 45291.75);
    reg.WriteBinaryData("C", OitoBytes(123456));

    // A second instance reads back the writes with no other call in between, so each write has
    // already reached the store.
    TOrvRegistry outro;
    ASSERT_TRUE(outro.OpenKeyReadOnly("Software\\Orvanta\\Novo"));
    EXPECT_EQ(outro.ReadInteger("I", 0), -5);
    EXPECT_TRUE(outro.ReadBool("B", false));
    EXPECT_EQ(outro.ReadInt64("L", 0), -5000000000);
    EXPECT_EQ(outro.ReadString("S", ""), "C:\\Orvanta");
    EXPECT_EQ(outro.ReadString("E", ""), "%HOME%/x");
    EXPECT_EQ(outro.ReadDateTime("F", 0), 45291.75);
    EXPECT_EQ(outro.ReadCurrency("C", 0), 123456);

    const RegistryStore store(RaizRegistro::CurrentUser);
    // Int64 is stored as a QWORD of its two's-complement bits, Bool as DWORD 1, the expandable
    // string as ExpandSz and Float as Binary. The names come back in the order they were written.
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Novo", "L"),
              ValorRegistro::Qword(static_cast<quint64>(-5000000000)));
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Novo", "B"), ValorRegistro::Dword(1));
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Novo", "E")->tipo, TipoValor::ExpandSz);
    EXPECT_EQ(store.LeValor("Software\\Orvanta\\Novo", "F")->tipo, TipoValor::Binary);
    EXPECT_EQ(outro.GetValueNames(), QStringList({"I", "B", "L", "S", "E", "F", "C"}));
}

// With no key open, a path with or without a leading backslash starts at the root, and letter case
// is ignored. Once a key is open, a path without the backslash is relative to that key.
TEST_F(OrvRegistryTest, KeyPathsAreBelowTheRootOrBelowTheOpenKey) {
    TOrvRegistry reg;
    EXPECT_TRUE(reg.KeyExists("Software\\Orvanta\\Renovex"));
    EXPECT_TRUE(reg.KeyExists("\\software\\orvanta\\renovex"));
    // With false, OpenKey does not create the key, so opening a missing key fails.
    EXPECT_FALSE(reg.OpenKey("Software\\Orvanta\\Falta", false));
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Orvanta\\Falta"));
    EXPECT_FALSE(reg.KeyExists("Software\\Orvanta\\Falta"));

    ASSERT_TRUE(reg.OpenKey("Software\\Orvanta", false));
    EXPECT_FALSE(reg.OpenKey("Falta", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Orvanta") << "a failed open keeps the open key";
    EXPECT_TRUE(reg.KeyExists("Renovex"));
    // A relative path with true creates the whole of Renovex\Sub below the open key.
    ASSERT_TRUE(reg.OpenKey("Renovex\\Sub", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Orvanta\\Renovex\\Sub");
    reg.WriteString("Valor", "x");
    ASSERT_TRUE(reg.OpenKey("\\Software\\Orvanta\\Renovex", false));
    EXPECT_EQ(reg.GetKeyNames(), QStringList{"Sub"});
    EXPECT_EQ(reg.ReadString("Texto", ""), "42");

    EXPECT_TRUE(reg.DeleteKey("Sub"));
    EXPECT_FALSE(reg.KeyExists("Sub"));
    // Value lookups ignore case, as "texto" and "DWORD" show.
    EXPECT_TRUE(reg.DeleteValue("Texto"));
    EXPECT_FALSE(reg.ValueExists("texto"));
    EXPECT_TRUE(reg.ValueExists("DWORD"));
}

// Writes raise ERegistryException naming the value both when no key is open and when the key was
// opened read-only. DeleteValue raises as well. Reads still work, and the value survives.
TEST_F(OrvRegistryTest, WritesRaiseWhenNoKeyIsOpenForWriting) {
    TOrvRegistry reg;
    const auto mensagem = [&](const std::function<void()>& escrita) {
        try {
            escrita();
        } catch (const ERegistryException& erro) {
            return erro.Mensagem();
        }
        return QStringLiteral("(no error)");
    };
    EXPECT_EQ(mensagem([&] { reg.WriteInt64("Total", 1); }), "Failed to set data for 'Total'");
    ASSERT_TRUE(reg.OpenKeyReadOnly(kChave));
    EXPECT_EQ(mensagem([&] { reg.WriteString("Base", "/x"); }), "Failed to set data for 'Base'");
    EXPECT_THROW(reg.DeleteValue("Texto"), ERegistryException);
    EXPECT_EQ(reg.ReadString("Texto", ""), "42");
}

// The appended line has non-hex DWORD data, so the whole store fails to parse. Read-only opens
// then fail, reads give their defaults, and opening for writing raises. The root still opens, but
// a write raises a message about the damage, and the file is left byte for byte as it was.
TEST_F(OrvRegistryTest, ADamagedStoreAnswersDefaultsAndRefusesWrites) {
    const QString arquivo = RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser);
    QFile danificar(arquivo);
    ASSERT_TRUE(danificar.open(QIODevice::Append));
    danificar.write("\"sem chave\"=dword:zz\r\n");
    danificar.close();
    QFile leitura(arquivo);
    ASSERT_TRUE(leitura.open(QIODevice::ReadOnly));
    // This snapshot includes the damaged line. It is compared with the file after the refused
    // write.
    const QByteArray antes = leitura.readAll();

    TOrvRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(kChave));
    EXPECT_EQ(reg.ReadInteger("Um", 9), 9);
    EXPECT_THROW(reg.OpenKey(kChave, true), ERegistryException);
    ASSERT_TRUE(reg.OpenKey("", false)) << "the root always exists";
    try {
        reg.WriteInt64("Total", 1);
        ADD_FAILURE() << "wrote into a damaged store";
    } catch (const ERegistryException& erro) {
        EXPECT_TRUE(erro.Mensagem().startsWith("Failed to set data for 'Total'")) << erro.what();
        EXPECT_TRUE(erro.Mensagem().contains("danificado")) << erro.what();
    }
    QFile depois(arquivo);
    ASSERT_TRUE(depois.open(QIODevice::ReadOnly));
    EXPECT_EQ(depois.readAll(), antes);
}

TEST_F(OrvRegistryTest, ReadsParseTheStoreOnceUntilItChanges) {
    const QString arquivo = RegistryStore::ArquivoDaRaiz(RaizRegistro::CurrentUser);
    // Stamped well in the past, so nothing can change it unseen within the
    // same tick of the clock that stamps files.
    const timespec antigo[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(arquivo).constData(), antigo, 0), 0);
    // The file is opened only once for six queries of different kinds, so they all share one
    // parse.
    suporte::Aberturas aberturas(arquivo);

    TOrvRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kChave));
    EXPECT_EQ(reg.ReadInteger("Um", 9), 1);
    EXPECT_EQ(reg.ReadString("Texto", ""), "42");
    EXPECT_TRUE(reg.ValueExists("Qword"));
    EXPECT_EQ(reg.GetValueNames().size(), 10);
    EXPECT_TRUE(reg.KeyExists("\\Software\\Orvanta"));
    EXPECT_EQ(aberturas.Contagem(), 1);

    // Another program rewrites the file in place, to the same size: the next
    // read sees it.
    QByteArray conteudo = suporte::LeArquivo(arquivo);
    ASSERT_TRUE(conteudo.contains("\"Um\"=dword:00000001"));
    // Both texts have the same length, so the file keeps its size and only its stamp and content
    // reveal the change.
    conteudo.replace("\"Um\"=dword:00000001", "\"Um\"=dword:00000002");
    suporte::GravaArquivo(arquivo, conteudo);
    EXPECT_EQ(reg.ReadInteger("Um", 9), 2);
    // And a writer that renames a new file into place.
    RegistryStore(RaizRegistro::CurrentUser).GravaValor(kChave, "Um", ValorRegistro::Dword(3));
    // reg sees the new value without opening the key again.
    EXPECT_EQ(reg.ReadInteger("Um", 9), 3);
}
