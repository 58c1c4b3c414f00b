// The file work of installing one package, without any window: packages of
// renovex-pacote, an installed program in a folder of the sandbox.
#include "app/InstalaPacote.h"

#include "app/ExtracaoAntecipada.h"
#include "app/VerificaPacoteBaixado.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "sistemas/ChaveEd25519.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/SistemaConversor.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using suporte::LeArquivo;
using suporte::Programa;
using suporte::Sandbox;

namespace {

const QByteArray Antigo = "programa anterior";

class InstalaUmPacote : public testing::Test {
protected:
    void SetUp() override {
        item.Sistema = TOrvSistema::KTR;
        item.Pacote = PacoteSistema(item.Sistema);
        item.Pasta = Sandbox::NovaPasta(QStringLiteral("Sistemas")) + QStringLiteral("/KTR");
        caminhos = CaminhosPacote(item, Sandbox::NovaPasta(QStringLiteral("trabalho")) + QLatin1Char('/'));
        suporte::GravaArquivo(caminhos.Exe, Antigo);
    }
    void TearDown() override { ::setrlimit(RLIMIT_FSIZE, &semLimite); }

    // The package of a new program, as the download phase leaves it.
    void Pacote(const QByteArray& programa, const QStringList& extras = {}) {
        const QString novos = Sandbox::NovaPasta(QStringLiteral("novos"));
        suporte::GravaArquivo(novos + QStringLiteral("/KTR.novo"), programa);
        ASSERT_TRUE(QFile::copy(suporte::ConstroiPacote(QStringLiteral("KTR"),
                                                        novos + QStringLiteral("/KTR.novo"), novos, extras),
                                caminhos.Pacote));
    }

    TResultadoPacote Instala() {
        TAcompanhamentoPacote acompanhamento;
        acompanhamento.Etapa = [this](TStatusItem etapa) {
            etapas << TextoStatus(etapa);
            if (aoEntrar) {
                aoEntrar(etapa);
            }
        };
        acompanhamento.Log = [this](const QString& texto) { log << texto; };
        acompanhamento.Progresso = &barra;
        return InstalaPacote(item, caminhos, acompanhamento, chaves, extracoes);
    }

    // What lies in the installation folder, hidden files included.
    QStringList NaPasta() const { return QDir(item.Pasta).entryList(QDir::Files | QDir::Hidden); }

    TItemAtualizacao item;
    ChavesPublicas chaves; // none pinned unless a test pins one
    TExtracaoAntecipada extracoes;
    TCaminhosPacote caminhos;
    QProgressBar barra; // never shown: only the extraction draws on it
    QStringList etapas;
    QStringList log;
    std::function<void(TStatusItem)> aoEntrar;
    struct rlimit semLimite = {RLIM_INFINITY, RLIM_INFINITY};
};

TEST_F(InstalaUmPacote, ProgramAndReportsInPlaceUntilUndone) {
    const QString relatorios = Sandbox::NovaPasta(QStringLiteral("rel"));
    suporte::GravaArquivo(relatorios + QStringLiteral("/vendas.rpt"), "vendas");
    Pacote(Programa(QStringLiteral("KTR"), 101), {QStringLiteral("--relatorios"), relatorios});

    TResultadoPacote resultado = Instala();

    ASSERT_TRUE(resultado.Instalado);
    EXPECT_EQ(resultado.Etapa, TStatusItem::Relatorios);
    EXPECT_EQ(resultado.Motivo, QString());
    EXPECT_EQ(etapas, (QStringList{"Descompactando", "Instalando", "Relatórios"}));
    EXPECT_EQ(log, (QStringList{QStringLiteral("Criando pasta temporária ") + caminhos.Trabalho,
                                QStringLiteral("Iniciando atualizado de ") + caminhos.Exe,
                                QStringLiteral("Extraindo relatórios para ") + caminhos.Relatorios}));
    EXPECT_EQ(LeArquivo(caminhos.Exe), Programa(QStringLiteral("KTR"), 101));
    EXPECT_EQ(LeArquivo(caminhos.Relatorios + QStringLiteral("/vendas.rpt")), QByteArray("vendas"));
    EXPECT_EQ(barra.value(), 100);
    // Until the result is dropped the previous program can still come back.
    ASSERT_TRUE(resultado.Substituicao);
    resultado.Substituicao->Desfaz();
    EXPECT_EQ(LeArquivo(caminhos.Exe), Antigo);
}

// Each failure names its step, and the installed program is the previous
// one, whole, with nothing of the attempt left beside it.
class FalhaDoPacote;

struct CasoFalha {
    const char* caso;
    std::function<void(FalhaDoPacote&)> prepara;
    TStatusItem etapa;
};

void PrintTo(const CasoFalha& Caso, std::ostream* Saida) {
    *Saida << Caso.caso;
}

class FalhaDoPacote : public InstalaUmPacote, public testing::WithParamInterface<CasoFalha> {
public:
    using InstalaUmPacote::aoEntrar;
    using InstalaUmPacote::caminhos;
    using InstalaUmPacote::Pacote;
};

TEST_P(FalhaDoPacote, LeavesThePreviousProgram) {
    GetParam().prepara(*this);
    const TResultadoPacote resultado = Instala();
    ::setrlimit(RLIMIT_FSIZE, &semLimite);

    EXPECT_FALSE(resultado.Instalado);
    EXPECT_EQ(resultado.Etapa, GetParam().etapa);
    EXPECT_EQ(etapas.last(), TextoStatus(GetParam().etapa));
    // Every failure says why.
    EXPECT_FALSE(resultado.Motivo.isEmpty());
    EXPECT_FALSE(resultado.Substituicao);
    EXPECT_EQ(LeArquivo(caminhos.Exe), Antigo);
    EXPECT_EQ(NaPasta(), QStringList{QStringLiteral("KTR.EXE")});
}

INSTANTIATE_TEST_SUITE_P(
    InstalaUmPacote, FalhaDoPacote,
    testing::Values(
        CasoFalha{"DamagedArchive",
                  [](FalhaDoPacote& t) {
                      plataforma::PeWriter pacote;
                      pacote.AdicionaRcData(QStringLiteral("ZIPDATA"), "isto não é um arquivo compactado");
                      pacote.Grava(t.caminhos.Pacote);
                  },
                  TStatusItem::Descompactando},
        // The file-size limit stops the new program halfway through its copy.
        CasoFalha{"ProgramCannotBeWritten",
                  [](FalhaDoPacote& t) {
                      t.Pacote(Programa(QStringLiteral("KTR"), 101) + QByteArray(4 * 1024 * 1024, 'x'));
                      t.aoEntrar = [](TStatusItem etapa) {
                          if (etapa == TStatusItem::Instalando) {
                              const struct rlimit limite = {1024 * 1024, RLIM_INFINITY};
                              ::setrlimit(RLIMIT_FSIZE, &limite);
                          }
                      };
                  },
                  TStatusItem::Instalando},
        CasoFalha{"DamagedReports",
                  [](FalhaDoPacote& t) {
                      const QString novos = Sandbox::NovaPasta(QStringLiteral("relatorios"));
                      suporte::GravaArquivo(novos + QStringLiteral("/KTR.ZIP"),
                                            "isto não é um arquivo compactado");
                      t.Pacote(Programa(QStringLiteral("KTR"), 101),
                               {QStringLiteral("--relatorios"), novos + QStringLiteral("/KTR.ZIP")});
                  },
                  TStatusItem::Relatorios}),
    [](const testing::TestParamInfo<CasoFalha>& info) { return info.param.caso; });

// With a key pinned the package is verified again right before it is read:
// one changed since it arrived is refused with nothing read from it, the
// signed one is installed.
TEST_F(InstalaUmPacote, WithAKeyPinnedOnlyTheSignedBytesAreRead) {
    Pacote(Programa(QStringLiteral("KTR"), 101));
    const QByteArray assinado = LeArquivo(caminhos.Pacote);
    const ParChavesEd25519 fabricante = GeraParChaves();
    item.VersaoDisponivel = QStringLiteral("2.0.0.0");
    item.VersaoSite = 101;
    item.DataPublicacao = QStringLiteral("2024-05-17 10:30:05");
    item.Tamanho = assinado.size();
    item.Sha256 = QString::fromLatin1(QCryptographicHash::hash(assinado, QCryptographicHash::Sha256).toHex());
    item.Assinatura = QString::fromLatin1(
        AssinaEd25519(fabricante.privadaPem, TextoDeclaracao(DeclaracaoDoItem(item))).toHex());
    chaves = {{fabricante.publica}, {}};

    suporte::GravaArquivo(caminhos.Pacote, assinado + "MZ");
    const TResultadoPacote recusa = Instala();
    EXPECT_TRUE(recusa.Recusado);
    EXPECT_FALSE(recusa.Instalado);
    EXPECT_EQ(recusa.Motivo, QStringLiteral("o arquivo do pacote tem %1 bytes, e o pacote assinado tem %2")
                                 .arg(assinado.size() + 2)
                                 .arg(assinado.size()));
    EXPECT_FALSE(QFileInfo::exists(caminhos.Dados));
    EXPECT_EQ(LeArquivo(caminhos.Exe), Antigo);
    EXPECT_EQ(NaPasta(), QStringList{QStringLiteral("KTR.EXE")});

    suporte::GravaArquivo(caminhos.Pacote, assinado);
    const TResultadoPacote instalado = Instala();
    EXPECT_TRUE(instalado.Instalado);
    EXPECT_FALSE(instalado.Recusado);
    EXPECT_EQ(LeArquivo(caminhos.Exe), Programa(QStringLiteral("KTR"), 101));
}

// A report folder that is a link to elsewhere: refused, naming it, before
// the program is replaced; nothing lands where it points.
TEST_F(InstalaUmPacote, AReportsFolderThatIsALinkIsRefusedBeforeAnythingIsWritten) {
    const QString relatorios = Sandbox::NovaPasta(QStringLiteral("rel"));
    suporte::GravaArquivo(relatorios + QStringLiteral("/vendas.rpt"), "vendas");
    Pacote(Programa(QStringLiteral("KTR"), 101), {QStringLiteral("--relatorios"), relatorios});
    const QString fora = Sandbox::NovaPasta(QStringLiteral("fora"));
    ASSERT_TRUE(QFile::link(fora, caminhos.Relatorios));

    const TResultadoPacote resultado = Instala();

    EXPECT_FALSE(resultado.Instalado);
    EXPECT_EQ(resultado.Etapa, TStatusItem::Relatorios);
    EXPECT_TRUE(resultado.Motivo.contains(caminhos.Relatorios)) << resultado.Motivo.toStdString();
    EXPECT_EQ(etapas, (QStringList{"Descompactando", "Relatórios"}));
    EXPECT_EQ(LeArquivo(caminhos.Exe), Antigo);
    EXPECT_EQ(NaPasta(), QStringList{QStringLiteral("KTR.EXE")});
    EXPECT_EQ(QDir(fora).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

// A file that is no update package is named in the error, and nothing was
// touched.
TEST_F(InstalaUmPacote, NoPackageRaisesNamingIt) {
    plataforma::PeWriter sem;
    sem.AdicionaRcData(QStringLiteral("OUTRO"), "x");
    sem.Grava(caminhos.Pacote);
    try {
        Instala();
        ADD_FAILURE() << "no error";
    } catch (const EFormatoInvalido& erro) {
        EXPECT_TRUE(erro.Mensagem().contains(caminhos.Pacote)) << erro.Mensagem().toStdString();
    }
    EXPECT_EQ(etapas, QStringList{"Descompactando"});
    EXPECT_EQ(LeArquivo(caminhos.Exe), Antigo);
}

} // namespace
