#include "platform/ArquivoIni.h"

#include "platform/OrvExcecoes.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

using plataforma::ArquivoIni;

namespace {

// A file with what the maker's tools leave in their files: comments, a key
// before any section, a broken line, a section named twice, quotes, blanks.
const QByteArray Exemplo = "; gerado pelo instalador\r\n"
                           "antes=0\r\n"
                           "[Versão]\r\n"
                           "  Aplicativo =  2.10.0.7  \r\n"
                           "isto não é uma linha\r\n"
                           "Banco=\"  125 \"\r\n"
                           ";Comentado=1\r\n"
                           "=sem nome\r\n"
                           "Aplicativo=9.9.9.9\r\n"
                           "\r\n"
                           "[ Outra ] ; fim\r\n"
                           "Nome='a=b'\r\n"
                           "[VERSÃO]\r\n"
                           "Extra=1\r\n";

struct CasoValor {
    const char* secao;
    const char* chave;
    std::optional<QString> esperado;
};

TEST(ArquivoIni, LookUpsFollowTheProfileRules) {
    const ArquivoIni ini = ArquivoIni::Interpreta(Exemplo);
    const CasoValor casos[] = {
        {"Versão", "Aplicativo", QStringLiteral("2.10.0.7")}, // trimmed, first key wins
        {"VERSÃO", "aplicativo", QStringLiteral("2.10.0.7")}, // case of section and key ignored
        {"versão", "Banco", QStringLiteral("  125 ")},        // quotes removed, blanks inside kept
        {"Outra", "Nome", QStringLiteral("a=b")},             // trimmed section name, first "=" splits
        {"Versão", "Comentado", std::nullopt},                // comment
        {"Versão", "isto não é uma linha", std::nullopt},     // broken line
        {"Versão", "", std::nullopt},                         // "=value" has no key
        {"Versão", "Extra", std::nullopt},                    // only the first section of a name counts
        {"", "antes", std::nullopt},                          // keys before any section belong nowhere
        {"Falta", "Aplicativo", std::nullopt},
    };
    for (const CasoValor& caso : casos) {
        EXPECT_EQ(ini.Valor(QString::fromUtf8(caso.secao), QString::fromUtf8(caso.chave)), caso.esperado)
            << caso.secao << " / " << caso.chave;
    }
    EXPECT_EQ(ini.LeTexto(QStringLiteral("Falta"), QStringLiteral("x"), QStringLiteral("padrão")),
              QStringLiteral("padrão"));
    EXPECT_EQ(ini.Secoes(), QStringList({QStringLiteral("Versão"), QStringLiteral("Outra")}));
    EXPECT_EQ(ini.Chaves(QStringLiteral("versão")),
              QStringList({QStringLiteral("Aplicativo"), QStringLiteral("Banco")}));
    EXPECT_TRUE(ini.TemSecao(QStringLiteral("OUTRA")));
}

TEST(ArquivoIni, TextIsUtf8WhenValidElseWindows1252) {
    struct Caso {
        QByteArray bytes;
        QString esperado;
    } casos[] = {
        {"[Vers\xC3\xA3o]\nA=\xE2\x82\xAC 1", QStringLiteral("€ 1")},
        {"\xEF\xBB\xBF[Vers\xC3\xA3o]\nA=\xE2\x82\xAC 1", QStringLiteral("€ 1")},
        {"[Vers\xE3o]\nA=\x80 1", QStringLiteral("€ 1")},
        {"[Vers\xE3o]\nA=\x93x\x94\x81", QStringLiteral("“x”\u0081")},
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(ArquivoIni::Interpreta(caso.bytes).Valor(QStringLiteral("Versão"), QStringLiteral("a")),
                  caso.esperado)
            << caso.bytes.toHex().constData();
    }
    // The same decoding serves other files of the maker (the catalogue).
    const std::pair<QByteArray, QString> textos[] = {
        {"\xEF\xBB\xBF"
         "a\xC3\xA7\xC3\xA3o",
         QStringLiteral("ação")},
        {"a\xE7\xE3o \x80\x9F", QStringLiteral("ação €Ÿ")},
        {"\xEF\xBB\xBF\xE7", QStringLiteral("ï»¿ç")}, // a BOM before bytes that are not UTF-8
        {"", QString()},
    };
    for (const auto& [bytes, texto] : textos) {
        EXPECT_EQ(plataforma::DecodificaUtf8OuWindows1252(bytes), texto) << bytes.toHex().constData();
    }
}

TEST(ArquivoIni, UnchangedFileIsWrittenBackAsRead) {
    // A last line without its end gets the end the file uses.
    const std::pair<QByteArray, QByteArray> casos[] = {
        {Exemplo, Exemplo},
        {"\xEF\xBB\xBF[A]\nx=1\n\n", "\xEF\xBB\xBF[A]\nx=1\n\n"},
        {"[A]\nx=1", "[A]\nx=1\n"},
        {"[A]\r\nx=1", "[A]\r\nx=1\r\n"},
        {"", ""},
        {"\n\n", "\n\n"},
        // Carriage returns inside an LF file stay where they were.
        {"[A]\nx=1\r\ny=2\n", "[A]\nx=1\r\ny=2\n"},
        {"[A]\nx=1\r\r", "[A]\nx=1\r\r\n"},
        // A second BOM is part of the text.
        {"\xEF\xBB\xBF\xEF\xBB\xBF[A]\nx=1\n", "\xEF\xBB\xBF\xEF\xBB\xBF[A]\nx=1\n"},
        // A CRLF file with a bare LF line is written with CRLF throughout.
        {"[A]\r\nx=1\ny=2\r\n", "[A]\r\nx=1\r\ny=2\r\n"},
    };
    for (const auto& [lido, escrito] : casos) {
        EXPECT_EQ(ArquivoIni::Interpreta(lido).Serializa(), escrito) << lido.toHex().constData();
    }
    EXPECT_EQ(ArquivoIni::Interpreta("[A]\nx=1\r\n").Valor(QStringLiteral("A"), QStringLiteral("x")),
              QStringLiteral("1"));
    // A Windows-1252 file comes back as UTF-8 with the same text.
    EXPECT_EQ(ArquivoIni::Interpreta("[Vers\xE3o]\n").Serializa(), QByteArray("[Vers\xC3\xA3o]\n"));
}

TEST(ArquivoIni, WritingChangesOnlyWhatItTouches) {
    ArquivoIni ini = ArquivoIni::Interpreta("; topo\n[A]\nUm=1\n; nota\nDois = 2\n\n[B]\nx=1\n");
    ini.GravaTexto(QStringLiteral("a"), QStringLiteral("DOIS"), QStringLiteral("22"));
    ini.GravaTexto(QStringLiteral("A"), QStringLiteral("Tres"), QStringLiteral("3"));
    ini.GravaTexto(QStringLiteral("Nova"), QStringLiteral("Chave"), QStringLiteral("valor com espaço"));
    EXPECT_EQ(ini.Serializa(), QByteArray("; topo\n[A]\nUm=1\n; nota\nDois=22\nTres=3\n\n[B]\nx=1\n"
                                          "[Nova]\nChave=valor com espaço\n"));
    EXPECT_EQ(ArquivoIni::Interpreta(ini.Serializa()), ini);

    EXPECT_TRUE(ini.ApagaChave(QStringLiteral("A"), QStringLiteral("um")));
    EXPECT_FALSE(ini.ApagaChave(QStringLiteral("A"), QStringLiteral("um")));
    EXPECT_FALSE(ini.ApagaChave(QStringLiteral("Falta"), QStringLiteral("um")));
    EXPECT_TRUE(ini.ApagaSecao(QStringLiteral("b")));
    EXPECT_FALSE(ini.ApagaSecao(QStringLiteral("b")));
    EXPECT_EQ(ini.Serializa(),
              QByteArray("; topo\n[A]\n; nota\nDois=22\nTres=3\n\n[Nova]\nChave=valor com espaço\n"));
}

TEST(ArquivoIni, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    const struct {
        const char* secao;
        const char* chave;
        const char* valor;
    } casos[] = {
        {"A", "x", "um\ndois"}, {"A", "x", "um\rdois"}, {"A\n[B", "x", "1"}, {"A]", "x", "1"},
        {"A", "x=y", "1"},      {"A", "[x", "1"},       {"A", ";x", "1"},    {"A", " ", "1"},
    };
    for (const auto& caso : casos) {
        ArquivoIni ini = ArquivoIni::Interpreta("[A]\nx=1\n");
        EXPECT_THROW(ini.GravaTexto(QString::fromUtf8(caso.secao), QString::fromUtf8(caso.chave),
                                    QString::fromUtf8(caso.valor)),
                     EFormatoInvalido)
            << caso.secao << " / " << caso.chave;
        EXPECT_EQ(ini.Serializa(), QByteArray("[A]\nx=1\n"));
    }
}

TEST(ArquivoIni, FilesThatCannotBeReadRaiseClearErrors) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("ini"));
    EXPECT_THROW(ArquivoIni::Le(pasta + QStringLiteral("/falta.ini")), EInOutError);
    EXPECT_THROW(ArquivoIni::Le(pasta), EInOutError);

    const QString grande = pasta + QStringLiteral("/grande.ini");
    QFile arquivo(grande);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("[A]\nx=1\n");
    ASSERT_TRUE(arquivo.resize(ArquivoIni::TamanhoMaximo + 1));
    arquivo.close();
    EXPECT_THROW(ArquivoIni::Le(grande), EFormatoInvalido);

    ASSERT_TRUE(arquivo.resize(ArquivoIni::TamanhoMaximo));
    EXPECT_EQ(ArquivoIni::Le(grande).LeTexto(QStringLiteral("a"), QStringLiteral("X")), QStringLiteral("1"));
}

} // namespace
