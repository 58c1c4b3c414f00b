/*
 * Exercises group lookup and ACL grants on real paths. IdDoGrupo resolves a group name to its id
 * or to nothing. ConcedeAcessoTotalAoGrupo adds an rwx entry for a group; on a folder it sets both
 * the access and the default ACL, so files made there inherit the entry. It replaces named entries
 * set earlier and fails on a missing path. TextoDaAcl reads an ACL back as text for the substring
 * checks.
 */
#include "platform/Contas.h"

#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <sys/acl.h>

using namespace plataforma;

namespace {

// The ACL of a path in its long text form ("group:users:rwx" ...).
QString TextoDaAcl(const QString& caminho, acl_type_t tipo) {
    // Both the ACL and its text are released with acl_free through unique_ptr on every return
    // path. A failed read yields an empty string, which makes the later contains checks fail
    // rather than crash.
    const std::unique_ptr<std::remove_pointer_t<acl_t>, decltype(&acl_free)> lista(
        acl_get_file(QFile::encodeName(caminho).constData(), tipo), &acl_free);
    if (!lista)
        return {};
    const std::unique_ptr<char, decltype(&acl_free)> texto(acl_to_text(lista.get(), nullptr), &acl_free);
    return texto ? QString::fromLocal8Bit(texto.get()) : QString();
}

TEST(Contas, GrupoUsersExisteEOutrosNao) {
    EXPECT_EQ(IdDoGrupo(QStringLiteral("root")), 0u);
    EXPECT_TRUE(IdDoGrupo(QStringLiteral("users")));
    EXPECT_FALSE(IdDoGrupo(QStringLiteral("grupo-que-nao-existe")));
}

TEST(Contas, PastaRecebeAcessoEOQueNelaForCriadoHerda) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("acesso"));
    const unsigned users = IdDoGrupo(QStringLiteral("users")).value();
    ASSERT_TRUE(ConcedeAcessoTotalAoGrupo(pasta, users));
    // The default ACL must carry the entry as well, since that is what new files in the folder
    // inherit.
    EXPECT_TRUE(TextoDaAcl(pasta, ACL_TYPE_ACCESS).contains(QStringLiteral("group:users:rwx")));
    EXPECT_TRUE(TextoDaAcl(pasta, ACL_TYPE_DEFAULT).contains(QStringLiteral("group:users:rwx")));

    const QString arquivo = pasta + QStringLiteral("/novo.txt");
    QFile novo(arquivo);
    ASSERT_TRUE(novo.open(QIODevice::WriteOnly));
    novo.close();
    // Only the rw prefix is checked, so the assertion holds whether or not the inherited entry
    // shows execute for a newly created regular file.
    EXPECT_TRUE(TextoDaAcl(arquivo, ACL_TYPE_ACCESS).contains(QStringLiteral("group:users:rw")));
}

TEST(Contas, ArquivoRecebeAcessoQueSubstituiOsNomeadosAnteriores) {
    const QString arquivo = suporte::Sandbox::Raiz() + QStringLiteral("/arquivo.txt");
    QFile novo(arquivo);
    ASSERT_TRUE(novo.open(QIODevice::WriteOnly));
    novo.close();
    ASSERT_TRUE(ConcedeAcessoTotalAoGrupo(arquivo, IdDoGrupo(QStringLiteral("nogroup")).value()));
    ASSERT_TRUE(ConcedeAcessoTotalAoGrupo(arquivo, IdDoGrupo(QStringLiteral("users")).value()));
    const QString acl = TextoDaAcl(arquivo, ACL_TYPE_ACCESS);
    EXPECT_TRUE(acl.contains(QStringLiteral("group:users:rwx"))) << acl.toStdString();
    // Granting to users after nogroup must drop the nogroup entry, while the owner's entry stays
    // rw-.
    EXPECT_FALSE(acl.contains(QStringLiteral("nogroup"))) << acl.toStdString();
    EXPECT_TRUE(acl.contains(QStringLiteral("user::rw-"))) << acl.toStdString();
}

TEST(Contas, CaminhoInexistenteFalha) {
    // A missing path is reported by a false result, not by an exception.
    EXPECT_FALSE(ConcedeAcessoTotalAoGrupo(suporte::Sandbox::Raiz() + QStringLiteral("/nada"), 100));
}

} // namespace
