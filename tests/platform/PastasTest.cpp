/*
 * Tests how PastaTemporariaPrivada chooses a private temporary folder. A TMPDIR that is already a
 * 0700 folder is used as is. Each value the parametrized cases list falls back to orvanta/tmp
 * under XDG_CACHE_HOME, which is created or narrowed to 0700. The call throws EInOutError when
 * that path is a symbolic link or belongs to another user. Other tests check that PastaEspecial
 * prefers a machine registry value over its default, that CriaArquivoNovo makes only files not yet
 * present, and that ConteudoPrivado writes a secret once and then keeps returning the first
 * content.
 */
#include "platform/Pastas.h"

#include "platform/OrvExcecoes.h"
#include "platform/RegistryStore.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace plataforma;

namespace {

mode_t Modo(const QString& caminho) {
    struct stat info {};
    // lstat rather than stat, so a symbolic link is reported as itself and cannot pass on its
    // target's mode.
    EXPECT_EQ(::lstat(QFile::encodeName(caminho).constData(), &info), 0) << caminho.toStdString();
    return info.st_mode & 07777;
}

QString PastaDoCache() {
    // Read from the environment at each call, so the expected fallback path follows whatever
    // XDG_CACHE_HOME the test environment sets.
    return QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME")) + QStringLiteral("/orvanta/tmp");
}

TEST(PastaTemporaria, UsaOTmpdirPrivadoDoUsuario) {
    const QString tmpdir = QString::fromLocal8Bit(qgetenv("TMPDIR"));
    // The environment's TMPDIR must already be 0700 for this to test the accepted path. Accepting
    // it must not create the cache folder as a side effect.
    ASSERT_EQ(Modo(tmpdir), 0700u);
    EXPECT_EQ(PastaTemporariaPrivada(), tmpdir);
    EXPECT_FALSE(QFileInfo::exists(PastaDoCache()));
}

// TMPDIR values that do not make a private folder: the folder under the
// cache is used instead, created for the user alone.
struct CasoTmpdir {
    const char* nome;
    // Returns the TMPDIR value to set, or a null QString to unset the variable. This differs from
    // the empty string of the Vazio case, which sets it to nothing.
    QString (*prepara)();
};

// gtest calls this overload to print a parameter, so a failure shows the case name instead of raw
// bytes.
void PrintTo(const CasoTmpdir& caso, std::ostream* saida) {
    *saida << caso.nome;
}

class TmpdirRecusado : public testing::TestWithParam<CasoTmpdir> {};

TEST_P(TmpdirRecusado, CaiNaPastaDoCacheComModo0700) {
    const QString valor = GetParam().prepara();
    // isNull, not isEmpty, so that the Vazio case really exports an empty TMPDIR instead of
    // removing it.
    if (valor.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", QFile::encodeName(valor));
    EXPECT_EQ(PastaTemporariaPrivada(), PastaDoCache());
    EXPECT_TRUE(QFileInfo(PastaDoCache()).isDir());
    EXPECT_EQ(Modo(PastaDoCache()), 0700u);
}

// The last lambda names each instantiated test after its case, so every nome must be unique and a
// valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(Casos, TmpdirRecusado,
                         testing::Values(CasoTmpdir{"Ausente", [] { return QString(); }},
                                         CasoTmpdir{"Vazio", [] { return QStringLiteral(""); }},
                                         CasoTmpdir{"AbertoAosOutros",
                                                    [] {
                                                        const QString pasta = suporte::Sandbox::NovaPasta(
                                                            QStringLiteral("aberta"));
                                                        ::chmod(QFile::encodeName(pasta).constData(), 01777);
                                                        return pasta;
                                                    }},
                                         CasoTmpdir{"Relativo", [] { return QStringLiteral("tmp"); }},
                                         CasoTmpdir{"Arquivo",
                                                    [] {
                                                        const QString arquivo = suporte::Sandbox::Raiz() +
                                                                                QStringLiteral("/arquivo");
                                                        QFile f(arquivo);
                                                        f.open(QIODevice::WriteOnly);
                                                        // Even owner-only permissions do not make a regular
                                                        // file acceptable as the temporary folder.
                                                        f.setPermissions(QFile::ReadOwner |
                                                                         QFile::WriteOwner | QFile::ExeOwner);
                                                        return arquivo;
                                                    }}),
                         [](const testing::TestParamInfo<CasoTmpdir>& info) { return info.param.nome; });

TEST(PastaTemporaria, PastaDoCacheComPermissoesAbertasEFechada) {
    qunsetenv("TMPDIR");
    QDir().mkpath(PastaDoCache());
    ::chmod(QFile::encodeName(PastaDoCache()).constData(), 0777);
    EXPECT_EQ(PastaTemporariaPrivada(), PastaDoCache());
    EXPECT_EQ(Modo(PastaDoCache()), 0700u);
}

TEST(PastaTemporaria, LinkSimbolicoNoLugarDaPastaERecusado) {
    qunsetenv("TMPDIR");
    const QString alvo = suporte::Sandbox::NovaPasta(QStringLiteral("alvo"));
    ::chmod(QFile::encodeName(alvo).constData(), 0755);
    QDir().mkpath(QFileInfo(PastaDoCache()).path());
    // A link stands where the fallback folder should be. The call must throw rather than follow
    // it, and the target keeping 0755 shows that no chmod went through the link.
    ASSERT_TRUE(QFile::link(alvo, PastaDoCache()));
    EXPECT_THROW(PastaTemporariaPrivada(), EInOutError);
    EXPECT_EQ(Modo(alvo), 0755u);
}

TEST(PastaTemporaria, PastaDeOutroUsuarioERecusada) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    qunsetenv("TMPDIR");
    QDir().mkpath(PastaDoCache());
    // 65534 serves only as an id other than the test's own user; handing a folder to another user
    // needs root, hence the skip above.
    ASSERT_EQ(::chown(QFile::encodeName(PastaDoCache()).constData(), 65534, 65534), 0);
    try {
        PastaTemporariaPrivada();
        FAIL() << "a folder of another user was accepted";
    } catch (const EInOutError& erro) {
        EXPECT_EQ(erro.Mensagem(),
                  QStringLiteral("A pasta temporária %1 não pertence ao usuário.").arg(PastaDoCache()));
    }
}

TEST(PastasEspeciais, ProgramasVemDoRegistroDaMaquina) {
    // With no registry value the answer is /opt. After ProgramFilesDir is written under the
    // machine root, the same call returns that value.
    EXPECT_EQ(PastaEspecial(4), QStringLiteral("/opt"));
    RegistryStore(RaizRegistro::LocalMachine)
        .GravaValor(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                    QStringLiteral("ProgramFilesDir"),
                    ValorRegistro::Texto(QStringLiteral("/srv/programas")));
    EXPECT_EQ(PastaEspecial(4), QStringLiteral("/srv/programas"));
}

TEST(CriaArquivoNovo, CriaSoOQueAindaNaoExiste) {
    const QString arquivo = suporte::Sandbox::Raiz() + QStringLiteral("/novo.tmp");
    // Returns true only when it created the file, which gets mode 0600. A second call returns
    // false, and so does a dangling link, whose target is never created. A missing parent folder
    // throws instead.
    EXPECT_TRUE(CriaArquivoNovo(arquivo));
    EXPECT_EQ(Modo(arquivo), 0600u);
    EXPECT_FALSE(CriaArquivoNovo(arquivo));
    ASSERT_TRUE(QFile::link(suporte::Sandbox::Raiz() + QStringLiteral("/destino"),
                            suporte::Sandbox::Raiz() + QStringLiteral("/link.tmp")));
    EXPECT_FALSE(CriaArquivoNovo(suporte::Sandbox::Raiz() + QStringLiteral("/link.tmp")));
    EXPECT_FALSE(QFileInfo::exists(suporte::Sandbox::Raiz() + QStringLiteral("/destino")));
    EXPECT_THROW(CriaArquivoNovo(suporte::Sandbox::Raiz() + QStringLiteral("/nao/existe.tmp")), EInOutError);
}

// A key file: created whole and private the first time, the same content
// ever after, and no temporary file left beside it.
TEST(ConteudoPrivado, CriaUmaVezComModo0600ENaPastaPrivada) {
    const QString pasta = suporte::Sandbox::Raiz() + QStringLiteral("/config/orvanta");
    const QString arquivo = pasta + QStringLiteral("/segredo");
    // The first call stores and returns its argument and creates the missing config/orvanta folder
    // with mode 0700. The second call ignores its argument and returns what the file already
    // holds.
    EXPECT_EQ(ConteudoPrivado(arquivo, "primeiro"), QByteArray("primeiro"));
    EXPECT_EQ(Modo(arquivo), 0600u);
    EXPECT_EQ(Modo(pasta), 0700u);
    EXPECT_EQ(ConteudoPrivado(arquivo, "segundo"), QByteArray("primeiro"));
    // Hidden entries are listed too, so any leftover temporary file would show up beside the
    // secret.
    EXPECT_EQ(QDir(pasta).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("segredo")});
}

TEST(ConteudoPrivado, LinkSimbolicoEPastaImpossivelSaoErros) {
    const QString alvo = suporte::Sandbox::Raiz() + QStringLiteral("/alvo");
    const QString link = suporte::Sandbox::Raiz() + QStringLiteral("/link");
    ASSERT_TRUE(QFile::link(alvo, link));
    // A link at the path throws, and its target staying uncreated shows that nothing was written
    // through the link.
    EXPECT_THROW(ConteudoPrivado(link, "x"), EInOutError);
    EXPECT_FALSE(QFileInfo::exists(alvo));
    QFile arquivo(suporte::Sandbox::Raiz() + QStringLiteral("/arquivo"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    // A path under a regular file cannot get its folder, and this also throws.
    EXPECT_THROW(ConteudoPrivado(arquivo.fileName() + QStringLiteral("/dentro"), "x"), EInOutError);
}

} // namespace
