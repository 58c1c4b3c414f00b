/*
 * Checks the two private-file helpers against real files in a sandbox folder. LeArquivoPrivado
 * must return a key's bytes only when no group or other permission bit is set, and it judges a
 * link by its target. It must refuse missing files, folders and oversized files with Portuguese
 * messages. CriaArquivoNovo must write a new file with exactly the mode asked, whatever the umask,
 * and must refuse any name already present, a dangling link included. Small helpers set and read
 * mode bits and turn a thrown EOrvErro into its message.
 */
#include "platform/ArquivoPrivado.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using plataforma::CriaArquivoNovo;
using plataforma::LeArquivoPrivado;

namespace {

// An ASSERT inside a void helper returns only from the helper, so a failed chmod is recorded but
// the calling test goes on.
void Modo(const QString& Arquivo, mode_t Modo) {
    ASSERT_EQ(::chmod(QFile::encodeName(Arquivo).constData(), Modo), 0);
}

unsigned ModoDe(const QString& Arquivo) {
    struct stat estado {};
    EXPECT_EQ(::stat(QFile::encodeName(Arquivo).constData(), &estado), 0);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits, so the result compares directly with a value such as 0600.
    return estado.st_mode & 07777;
}

QString MensagemDe(const QString& Arquivo) {
    try {
        LeArquivoPrivado(Arquivo, QStringLiteral("a chave privada"));
    } catch (const EOrvErro& erro) {
        return erro.Mensagem();
    }
    // A null QString stands for "nothing was thrown", and it never equals an expected message.
    return QString();
}

} // namespace

TEST(LeArquivoPrivado, OnlyAFileOfItsOwnerAlone) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("chaves"));
    const QString chave = pasta + QStringLiteral("/chave.pem");
    suporte::GravaArquivo(chave, "segredo");
    const QString recusada =
        QStringLiteral("A chave privada em %1 pode ser lida por outros usuários; use o modo 0600.")
            .arg(chave);
    struct Caso {
        mode_t modo;
        bool aceita;
    };
    // Owner-only modes pass. One extra bit for group or others, whether read, write or execute
    // (0640, 0620, 0601), gets the same refusal text.
    for (const Caso caso : {Caso{0600, true}, Caso{0400, true}, Caso{0640, false}, Caso{0604, false},
                            Caso{0620, false}, Caso{0601, false}}) {
        SCOPED_TRACE(caso.modo);
        Modo(chave, caso.modo);
        if (caso.aceita) {
            EXPECT_EQ(LeArquivoPrivado(chave, QStringLiteral("a chave privada")), QByteArray("segredo"));
        } else {
            EXPECT_EQ(MensagemDe(chave), recusada);
        }
    }
    // A link is judged by the file it names.
    Modo(chave, 0644);
    const QString ligacao = pasta + QStringLiteral("/ligacao.pem");
    ASSERT_TRUE(QFile::link(chave, ligacao));
    EXPECT_TRUE(MensagemDe(ligacao).contains(QStringLiteral("pode ser lida por outros")));

    // Only this path-bearing prefix is fixed; whatever detail follows the colon is not checked.
    EXPECT_TRUE(
        MensagemDe(pasta + QStringLiteral("/falta.pem"))
            .startsWith(QStringLiteral("Não foi possível ler a chave privada em %1/falta.pem: ").arg(pasta)));
    Modo(pasta, 0700);
    // The folder itself is passed, and its 0700 mode is acceptable, so only its type can cause the
    // refusal.
    EXPECT_TRUE(MensagemDe(pasta).endsWith(QStringLiteral("não é um arquivo comum.")));
    const QString grande = pasta + QStringLiteral("/grande.pem");
    // One byte past 1 MiB, so any size limit at or below 1 MiB rejects it. The mode is 0600, so
    // only the size can be the reason.
    suporte::GravaArquivo(grande, QByteArray(1024 * 1024 + 1, 'x'));
    Modo(grande, 0600);
    EXPECT_TRUE(MensagemDe(grande).endsWith(QStringLiteral("arquivo grande demais.")));
}

TEST(CriaArquivoNovo, WritesWithTheModeAskedAndNeverReplaces) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("novos"));
    const QString arquivo = pasta + QStringLiteral("/chave.pem");
    // With umask 0 any extra bit asked for would survive, so reading back 0600 proves the mode
    // comes from the argument; the old mask is restored right after.
    const mode_t anterior = ::umask(0);
    CriaArquivoNovo(arquivo, "segredo", 0600);
    ::umask(anterior);
    EXPECT_EQ(ModoDe(arquivo), 0600u) << "whatever the umask";
    EXPECT_EQ(suporte::LeArquivo(arquivo), QByteArray("segredo"));

    // A second creation under the same name throws, and the content check after it shows nothing
    // was overwritten.
    EXPECT_THROW(CriaArquivoNovo(arquivo, "outro", 0600), EInOutError);
    EXPECT_EQ(suporte::LeArquivo(arquivo), QByteArray("segredo"));
    // Not through a link either, even one that names nothing yet.
    const QString alvo = pasta + QStringLiteral("/alvo");
    ASSERT_TRUE(QFile::link(alvo, pasta + QStringLiteral("/ligacao")));
    EXPECT_THROW(CriaArquivoNovo(pasta + QStringLiteral("/ligacao"), "x", 0600), EInOutError);
    EXPECT_FALSE(QFile::exists(alvo));
    EXPECT_THROW(CriaArquivoNovo(pasta + QStringLiteral("/falta/chave.pem"), "x", 0600), EInOutError);
}
