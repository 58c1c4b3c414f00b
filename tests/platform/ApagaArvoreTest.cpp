/*
 * Checks plataforma::ApagaArvore against two shapes of tree. One is a chain of 400 nested folders
 * built by descriptor, with a full path longer than one path may hold, deleted while the process
 * may open at most 64 descriptors. The other is a wide tree of 50 side-by-side branches. Both
 * tests require the root to be gone; the deep one also requires no leftover descriptor and a link
 * target outside the tree left intact.
 */
#include "platform/ApagaArvore.h"

#include "platform/Descritor.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using plataforma::Descritor;

namespace {

// Lists /proc/self/fd, which exists only on Linux.
int DescritoresAbertos() {
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot).size());
}

// Builds a chain of folders below raiz, each with a file, a link to fora and
// read-only ones along the way, walking down by descriptor: the whole path
// grows far past what one path may hold. Two descriptors are open at a time.
void CriaCadeia(const QString& raiz, int niveis, const QString& fora) {
    const QByteArray nome = "uma-pasta-de-nome-longo";
    const QByteArray alvo = QFile::encodeName(fora);
    // Each level is opened relative to the one above, so no long path is ever passed to the
    // system.
    Descritor atual(::open(QFile::encodeName(raiz).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(atual);
    for (int i = 0; i < niveis; ++i) {
        ASSERT_EQ(::mkdirat(atual.Fd(), nome.constData(), 0755), 0) << i;
        Descritor arquivo(::openat(atual.Fd(), "arquivo", O_WRONLY | O_CREAT | O_CLOEXEC, 0444));
        ASSERT_TRUE(arquivo) << i;
        ASSERT_EQ(::symlinkat(alvo.constData(), atual.Fd(), "atalho"), 0) << i;
        Descritor proxima(::openat(atual.Fd(), nome.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(proxima) << i;
        // Levels 0, 7, 14 and so on become read-only after their child is created and opened, so
        // the deletion meets folders it cannot write into.
        if (i % 7 == 0) {
            ASSERT_EQ(::fchmod(atual.Fd(), 0555), 0);
        }
        // The move closes the parent's descriptor.
        atual = std::move(proxima);
    }
}

} // namespace

TEST(ApagaArvore, DeletesATreeDeeperThanTheDescriptorLimitAndLongerThanAPath) {
    constexpr int Niveis = 400; // 400 levels of 24 characters: about 10000 characters of path
    constexpr rlim_t Limite = 64;
    const QString fora = suporte::Sandbox::NovaPasta(QStringLiteral("fora"));
    suporte::GravaArquivo(fora + QStringLiteral("/guardado.txt"), "fica");
    const QString raiz = suporte::Sandbox::NovaPasta(QStringLiteral("funda"));
    CriaCadeia(raiz, Niveis, fora);
    if (HasFatalFailure()) {
        return;
    }

    struct rlimit limite {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limite), 0);
    ASSERT_LT(DescritoresAbertos() + 8, static_cast<int>(Limite)) << "room for the deletion to work in";
    // Only the soft limit drops, to 64; the hard one stays, so the old limit can be restored
    // afterwards.
    const struct rlimit baixo { Limite, limite.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &baixo), 0);
    // Measured after lowering the limit, as the baseline against which leftover descriptors are
    // counted.
    const int antes = DescritoresAbertos();

    EXPECT_NO_THROW(plataforma::ApagaArvore(raiz));

    EXPECT_EQ(DescritoresAbertos(), antes) << "no descriptor is left open";
    ::setrlimit(RLIMIT_NOFILE, &limite);
    EXPECT_FALSE(QFileInfo::exists(raiz));
    EXPECT_EQ(suporte::LeArquivo(fora + QStringLiteral("/guardado.txt")), "fica") << "links are not followed";
}

TEST(ApagaArvore, ATreeWithManyFoldersSideBySideIsDeletedWhole) {
    const QString raiz = suporte::Sandbox::NovaPasta(QStringLiteral("larga"));
    for (int i = 0; i < 50; ++i) {
        const QString pasta = raiz + QStringLiteral("/p%1/q").arg(i);
        ASSERT_TRUE(QDir().mkpath(pasta));
        suporte::GravaArquivo(pasta + QStringLiteral("/a.txt"), "x");
        suporte::GravaArquivo(raiz + QStringLiteral("/f%1.txt").arg(i), "x");
    }

    plataforma::ApagaArvore(raiz);

    EXPECT_FALSE(QFileInfo::exists(raiz));
}
