#include "util/ChavesFixadas.h"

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
