/*
 * Checks that the settings reader returns a value only when it is stored in the type its getter
 * expects, and otherwise returns a fixed default. It also checks that the setters create the key
 * without touching other values. Values are planted with RegistryStore under the current user's
 * root, the way an outside program would write them, and Guardado reads them back raw to see which
 * type a setter chose. The first test expects the key to be absent before anything is written.
 */
#include "util/ConfiguracaoRenovex.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

namespace {

// Path below the current user's root, shared by the helpers and every test.
const QString kChave = QStringLiteral("Software\\Orvanta\\Renovex");

// A value as another program (renovex-reg, the maker's systems) writes it.
void Grava(const QString& nome, const ValorRegistro& valor) {
    RegistryStore(RaizRegistro::CurrentUser).GravaValor(kChave, nome, valor);
}

// Returns the stored value with its type, or an empty optional when it is absent. This lets a
// write be checked for the type it used, not only for its text.
std::optional<ValorRegistro> Guardado(const QString& nome) {
    return RegistryStore(RaizRegistro::CurrentUser).LeValor(kChave, nome);
}

// The default of each getter: Auto is off, the text settings are empty, ChaveAcesso is an empty
// byte array and SenhaPacote has a fixed non-empty default. The same set is expected with no key
// and with wrongly typed values.
void EsperaPadroes() {
    EXPECT_FALSE(ConfiguracaoRenovex::Auto());
    EXPECT_EQ(ConfiguracaoRenovex::BD(), QString());
    EXPECT_EQ(ConfiguracaoRenovex::Base(), QString());
    EXPECT_EQ(ConfiguracaoRenovex::Servidor(), QString());
    EXPECT_EQ(ConfiguracaoRenovex::ChaveAcesso(), QByteArray());
    EXPECT_EQ(ConfiguracaoRenovex::SenhaPacote(), QStringLiteral("lakrun"));
}

} // namespace

TEST(ConfiguracaoRenovex, WithoutTheKeyEveryValueIsItsDefault) {
    EsperaPadroes();
    EXPECT_FALSE(RegistryStore(RaizRegistro::CurrentUser).ExisteChave(kChave));
}

// Each value is stored under its right name but in a type its getter does not take, such as Auto
// as the text "1" instead of a DWORD. Every getter must then give its default rather than convert.
TEST(ConfiguracaoRenovex, ValuesOfAnotherTypeGiveTheDefault) {
    Grava(QStringLiteral("Auto"), ValorRegistro::Texto(QStringLiteral("1")));
    Grava(QStringLiteral("BD"), ValorRegistro::Dword(1));
    Grava(QStringLiteral("Base"), ValorRegistro::Binario("/srv"));
    Grava(QStringLiteral("Servidor"), ValorRegistro::Qword(8080));
    Grava(QStringLiteral("ChaveAcesso"), ValorRegistro::MultiTexto({QStringLiteral("segredo")}));
    Grava(QStringLiteral("SenhaPacote"), ValorRegistro::Dword(0));
    EsperaPadroes();
}

// Names written as "bd" and "SENHAPACOTE" are still found, so value names are matched without
// regard to case. An ExpandSz value is accepted for a text setting, and ChaveAcesso comes back as
// the UTF-8 bytes of the stored text.
TEST(ConfiguracaoRenovex, ReadsWhatOtherProgramsWrote) {
    Grava(QStringLiteral("bd"), ValorRegistro::Texto(QStringLiteral("Matriz")));
    Grava(QStringLiteral("Base"), ValorRegistro::Texto(QStringLiteral("/srv/orvanta ção")));
    Grava(QStringLiteral("Servidor"), ValorRegistro::Texto(QStringLiteral("https://127.0.0.1:8443/")));
    Grava(QStringLiteral("ChaveAcesso"), ValorRegistro::Texto(QStringLiteral("segredo ç")));
    Grava(QStringLiteral("SENHAPACOTE"),
          ValorRegistro::Texto(QStringLiteral("outra-senha"), plataforma::TipoValor::ExpandSz));
    EXPECT_EQ(ConfiguracaoRenovex::BD(), QStringLiteral("Matriz"));
    EXPECT_EQ(ConfiguracaoRenovex::Base(), QStringLiteral("/srv/orvanta ção"));
    EXPECT_EQ(ConfiguracaoRenovex::Servidor(), QStringLiteral("https://127.0.0.1:8443/"));
    EXPECT_EQ(ConfiguracaoRenovex::ChaveAcesso(), QStringLiteral("segredo ç").toUtf8());
    EXPECT_EQ(ConfiguracaoRenovex::SenhaPacote(), QStringLiteral("outra-senha"));

    // The cases fit a DWORD read as a signed 32-bit number that is on only when greater than zero.
    // 0x80000000 is -2147483648 and 0xFFFFFFFF is -1, so both are off.
    const struct {
        quint32 gravado;
        bool ligado;
    } autos[] = {{0, false}, {1, true}, {2, true}, {0x80000000u, false}, {0xFFFFFFFFu, false}};
    for (const auto& caso : autos) {
        Grava(QStringLiteral("Auto"), ValorRegistro::Dword(caso.gravado));
        EXPECT_EQ(ConfiguracaoRenovex::Auto(), caso.ligado) << caso.gravado;
    }
}

// GravaBD must create the missing key, and the Servidor value written between the setters must
// survive them. GravaAuto stores DWORD 1 or 0, not text.
TEST(ConfiguracaoRenovex, WritesCreateTheKeyAndKeepTheOtherValues) {
    ConfiguracaoRenovex::GravaBD(QStringLiteral("Filial"));
    Grava(QStringLiteral("Servidor"), ValorRegistro::Texto(QStringLiteral("https://exemplo")));
    ConfiguracaoRenovex::GravaBase(QStringLiteral("/opt/orvanta"));
    ConfiguracaoRenovex::GravaAuto(true);
    EXPECT_EQ(Guardado(QStringLiteral("BD")), ValorRegistro::Texto(QStringLiteral("Filial")));
    EXPECT_EQ(Guardado(QStringLiteral("Base")), ValorRegistro::Texto(QStringLiteral("/opt/orvanta")));
    EXPECT_EQ(Guardado(QStringLiteral("Auto")), ValorRegistro::Dword(1));
    EXPECT_EQ(ConfiguracaoRenovex::Servidor(), QStringLiteral("https://exemplo"));
    EXPECT_TRUE(ConfiguracaoRenovex::Auto());
    ConfiguracaoRenovex::GravaAuto(false);
    EXPECT_EQ(Guardado(QStringLiteral("Auto")), ValorRegistro::Dword(0));
    EXPECT_FALSE(ConfiguracaoRenovex::Auto());
}
