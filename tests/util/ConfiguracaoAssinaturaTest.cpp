#include "util/ConfiguracaoAssinatura.h"

#include "platform/RegistryStore.h"
#include "sistemas/ChaveEd25519.h"

#include <gtest/gtest.h>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;

TEST(ChavesPublicasFixadas, ReadFromTheMachineStore) {
    const QByteArray atual = GeraParChaves().publica;
    const QByteArray nova = GeraParChaves().publica;
    RegistryStore maquina(RaizRegistro::LocalMachine);
    const QString chave = QStringLiteral("Software\\Orvanta\\Renovex");
    EXPECT_FALSE(ChavesPublicasFixadas().Fixadas()) << "nothing pinned";

    // A rotation: two keys, with the blanks an editor leaves.
    maquina.GravaValor(
        chave, "ChavesPublicas",
        ValorRegistro::MultiTexto({TextoChavePublica(atual), "  " + TextoChavePublica(nova) + " ", "AAAA"}));
    ChavesPublicas lidas = ChavesPublicasFixadas();
    EXPECT_EQ(lidas.Validas, (std::vector<QByteArray>{atual, nova}));
    EXPECT_EQ(lidas.Invalidas, QStringList{"AAAA"}) << "three bytes are no key";

    // Either way an administrator writes one key, it is the key.
    maquina.GravaValor(chave, "ChavesPublicas", ValorRegistro::Texto(TextoChavePublica(atual)));
    EXPECT_EQ(ChavesPublicasFixadas().Validas, std::vector<QByteArray>{atual});

    // A value of another type still pins: it accepts nothing, and says so.
    maquina.GravaValor(chave, "ChavesPublicas", ValorRegistro::Dword(1));
    lidas = ChavesPublicasFixadas();
    EXPECT_TRUE(lidas.Fixadas());
    EXPECT_TRUE(lidas.Validas.empty());
    EXPECT_EQ(lidas.Invalidas, QStringList{"(valor do tipo 4)"});

    // The user's own store pins nothing: only the machine's administrator may.
    maquina.ApagaValor(chave, "ChavesPublicas");
    RegistryStore(RaizRegistro::CurrentUser)
        .GravaValor(chave, "ChavesPublicas", ValorRegistro::MultiTexto({TextoChavePublica(nova)}));
    EXPECT_FALSE(ChavesPublicasFixadas().Fixadas());
}

TEST(DataAssinadaInstalada, KeptPerSystemInTheUsersStore) {
    EXPECT_EQ(DataAssinadaInstalada("KTR"), QString());
    GravaDataAssinadaInstalada("KTR", "2024-05-17 10:30:05");
    GravaDataAssinadaInstalada("BQ", "2023-01-01 00:00:00");
    GravaDataAssinadaInstalada("KTR", "2024-06-01 08:00:00");
    EXPECT_EQ(DataAssinadaInstalada("KTR"), QStringLiteral("2024-06-01 08:00:00"));
    EXPECT_EQ(DataAssinadaInstalada("BQ"), QStringLiteral("2023-01-01 00:00:00"));
    EXPECT_FALSE(RegistryStore(RaizRegistro::LocalMachine)
                     .ExisteChave("Software\\Orvanta\\Renovex\\PacotesAssinados"));
    // Another type than text is no record.
    RegistryStore(RaizRegistro::CurrentUser)
        .GravaValor("Software\\Orvanta\\Renovex\\PacotesAssinados", "DW", ValorRegistro::Dword(7));
    EXPECT_EQ(DataAssinadaInstalada("DW"), QString());
}
