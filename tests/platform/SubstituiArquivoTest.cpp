#include "platform/SubstituiArquivo.h"

#include "platform/OrvExcecoes.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using plataforma::SubstituicaoArquivo;
using suporte::LeArquivo;

namespace {

unsigned Modo(const QString& arquivo) {
    struct stat estado {};
    EXPECT_EQ(::stat(QFile::encodeName(arquivo).constData(), &estado), 0);
    return estado.st_mode & 07777;
}

class SubstituicaoTest : public testing::Test {
protected:
    QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("sistema"));
    QString novo = suporte::Sandbox::NovaPasta(QStringLiteral("trabalho")) + QStringLiteral("/KTR.EXE");
    QString destino = pasta + QStringLiteral("/KTR.EXE");

    void SetUp() override { suporte::GravaArquivo(novo, "programa novo"); }
    QStringList Arquivos() const { return QDir(pasta).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(SubstituicaoTest, KeepsTheModeAndDropsThePreviousOnceKept) {
    suporte::GravaArquivo(destino, "programa antigo");
    ::chmod(QFile::encodeName(destino).constData(), 0750);
    { const auto substituicao = SubstituicaoArquivo::Substitui(novo, destino); }
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa novo"));
    EXPECT_EQ(Modo(destino), 0750u);
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

TEST_F(SubstituicaoTest, UndoPutsThePreviousBackOrRemovesANewInstallation) {
    {
        auto substituicao = SubstituicaoArquivo::Substitui(novo, destino);
        EXPECT_EQ(
            Modo(destino), 0755u & ~[] {
                const mode_t mascara = ::umask(0);
                ::umask(mascara);
                return unsigned(mascara);
            }());
        substituicao.Desfaz();
    }
    EXPECT_EQ(Arquivos(), QStringList());

    suporte::GravaArquivo(destino, "programa antigo");
    {
        auto substituicao = SubstituicaoArquivo::Substitui(novo, destino);
        substituicao.Desfaz();
    }
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa antigo"));
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

TEST_F(SubstituicaoTest, AFailureLeavesTheInstalledFileAsItWas) {
    suporte::GravaArquivo(destino, "programa antigo");
    EXPECT_THROW(SubstituicaoArquivo::Substitui(novo + QStringLiteral(".falta"), destino), EInOutError);
    EXPECT_EQ(LeArquivo(destino), QByteArray("programa antigo"));
    EXPECT_EQ(Arquivos(), QStringList{"KTR.EXE"});
}

} // namespace
