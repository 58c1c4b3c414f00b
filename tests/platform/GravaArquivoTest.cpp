#include "platform/GravaArquivo.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using plataforma::Descritor;
using plataforma::PastaSubstituicao;
using suporte::LeArquivo;

namespace {

QByteArray Nome(const QString& caminho) {
    return QFile::encodeName(caminho);
}

struct Anterior {
    const char* caso;
    // Puts what stood under the name before, in a folder of its own.
    std::function<void(const QString& destino, const QString& fora)> prepara;
    // The kind of what was replaced; 0 when nothing stood there.
    mode_t tipo;
};

} // namespace

// Whatever stood under the name is replaced whole and comes back still
// referenced but no longer named: nothing that stood there is opened for
// reading (a FIFO would block, an unreadable file would fail) nor followed.
TEST(PastaSubstituicao, ReplacesWhateverStoodThereAndHandsItBack) {
    const Anterior casos[] = {
        {"nothing", [](const QString&, const QString&) {}, 0},
        {"a file", [](const QString& d, const QString&) { suporte::GravaArquivo(d, "antigo"); }, S_IFREG},
        {"an unreadable file",
         [](const QString& d, const QString&) {
             suporte::GravaArquivo(d, "antigo");
             ::chmod(Nome(d).constData(), 0);
         },
         S_IFREG},
        {"a FIFO", [](const QString& d, const QString&) { ::mkfifo(Nome(d).constData(), 0600); }, S_IFIFO},
        {"a link out of the folder",
         [](const QString& d, const QString& fora) {
             suporte::GravaArquivo(fora + QStringLiteral("/alvo.xml"), "alvo");
             ::symlink(Nome(fora + QStringLiteral("/alvo.xml")).constData(), Nome(d).constData());
         },
         S_IFLNK},
    };
    for (const Anterior& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("saida"));
        const QString fora = suporte::Sandbox::NovaPasta(QStringLiteral("fora"));
        const QString destino = pasta + QStringLiteral("/nota.xml");
        caso.prepara(destino, fora);

        const Descritor anterior =
            PastaSubstituicao(pasta).Substitui(QStringLiteral("nota.xml"), "<novo/>", 0640);

        EXPECT_EQ(LeArquivo(destino), QByteArray("<novo/>"));
        struct stat estado {};
        ASSERT_EQ(::lstat(Nome(destino).constData(), &estado), 0);
        EXPECT_TRUE(S_ISREG(estado.st_mode));
        EXPECT_EQ(estado.st_mode & 07777, 0640u);
        EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"nota.xml"});
        ASSERT_EQ(anterior.Valido(), caso.tipo != 0);
        if (anterior.Valido()) {
            ASSERT_EQ(::fstat(anterior.Fd(), &estado), 0);
            EXPECT_EQ(estado.st_mode & S_IFMT, caso.tipo);
            EXPECT_EQ(estado.st_nlink, 0u) << "the replaced one keeps no name";
        }
        if (caso.tipo == S_IFLNK) {
            EXPECT_EQ(LeArquivo(fora + QStringLiteral("/alvo.xml")), QByteArray("alvo"));
        }
    }
}

// A name that cannot be replaced keeps what it held, and no temporary file
// stays beside it.
TEST(PastaSubstituicao, AFailureLeavesTheNameAndTheFolderAsTheyWere) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("saida"));
    const QString destino = pasta + QStringLiteral("/nota.xml");
    suporte::GravaArquivo(destino + QStringLiteral("/dentro.xml"), "fica");

    try {
        PastaSubstituicao(pasta).Substitui(QStringLiteral("nota.xml"), "<novo/>", 0644);
        ADD_FAILURE() << "a folder under the name was replaced";
    } catch (const EInOutError& erro) {
        EXPECT_TRUE(erro.Mensagem().contains(destino)) << qPrintable(erro.Mensagem());
    }

    EXPECT_EQ(LeArquivo(destino + QStringLiteral("/dentro.xml")), QByteArray("fica"));
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"nota.xml"});
}

// The new file's permissions are those asked for less the umask, as for any
// file the process creates: the caller's mask is never widened.
TEST(PastaSubstituicao, TheUmaskAppliesToTheNewFile) {
    struct Caso {
        mode_t mascara;
        unsigned pedido;
        mode_t esperado;
    };
    const Caso casos[] = {{022, 0644, 0644}, {027, 0664, 0640}, {077, 0644, 0600}, {022, 0400, 0400}};
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("saida"));
    const PastaSubstituicao saida(pasta);
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.pedido);
        const mode_t anterior = ::umask(caso.mascara);
        saida.Substitui(QStringLiteral("nota.xml"), "<novo/>", caso.pedido);
        ::umask(anterior);
        struct stat estado {};
        ASSERT_EQ(::stat(Nome(pasta + QStringLiteral("/nota.xml")).constData(), &estado), 0);
        EXPECT_EQ(estado.st_mode & 07777, caso.esperado);
        EXPECT_EQ(LeArquivo(pasta + QStringLiteral("/nota.xml")), QByteArray("<novo/>"));
    }
}

// A folder that is not there fails each file, naming it, and creates nothing.
TEST(PastaSubstituicao, AMissingFolderFailsEachFileByItsPath) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("saida")) + QStringLiteral("/falta");
    const PastaSubstituicao saida(pasta);
    for (const char* nome : {"a.xml", "b.xml"}) {
        try {
            saida.Substitui(QString::fromLatin1(nome), "<novo/>", 0644);
            ADD_FAILURE() << "written into a missing folder";
        } catch (const EInOutError& erro) {
            EXPECT_TRUE(erro.Mensagem().contains(pasta + QLatin1Char('/') + QLatin1String(nome)))
                << qPrintable(erro.Mensagem());
        }
    }
    EXPECT_FALSE(QDir(pasta).exists());
}
