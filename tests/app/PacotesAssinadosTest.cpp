// Signed packages through the whole wizard in automatic mode: the maker's
// site served by the real renovex-servidor with packages of renovex-pacote
// signed by the maker's key, that key pinned in the machine's store, and two
// installed systems that convert the company database. Each case plays an
// attacker on the web server (or a file changed on disk) against the first
// system only: it alone is refused, the other one is installed.
#include "app/Assistente.h"
#include "support/Arquivos.h"
#include "support/ChavesFabricante.h"
#include "support/SistemaConversor.h"
#include "support/SitePublicado.h"
#include "util/ConfiguracaoAssinatura.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

using suporte::LeArquivo;
using suporte::PacotePublicado;
using suporte::Programa;

using suporte::ChaveDoFabricante;
using suporte::ChaveEstranha;
using suporte::NovaChaveDoFabricante;

namespace {

constexpr int RevisaoInstalada = 100;
constexpr int RevisaoNova = 101;
const QString DataAssinada = QStringLiteral("2024-05-17 10:30:05");

class Assinados : public suporte::Assistente {
public:
    // Runs when the first system's row starts its installation, with the
    // path of its downloaded package.
    std::function<void(const QString& Pacote)> aoInstalarKtr;

protected:
    void SetUp() override {
        Assistente::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            InstalaProgramas({TOrvSistema::KTR, TOrvSistema::BQ}, Antigo, RevisaoInstalada, 0));
        suporte::FixaChavesPublicas({ChaveDoFabricante().publica});
        ktr = Publicado(TOrvSistema::KTR);
        bq = Publicado(TOrvSistema::BQ);
    }

    static QByteArray Antigo(TOrvSistema Sistema) { return Programa(Sigla(Sistema), RevisaoInstalada); }
    static QByteArray Novo(TOrvSistema Sistema) { return Programa(Sigla(Sistema), RevisaoNova); }

    // The new version as the maker releases it: packaged and signed.
    PacotePublicado Publicado(TOrvSistema Sistema) const {
        const QString novos = suporte::Sandbox::NovaPasta(QStringLiteral("novos"));
        const QString exe = novos + QLatin1Char('/') + Sigla(Sistema);
        suporte::GravaArquivo(exe, Novo(Sistema));
        PacotePublicado pacote(Sistema, LeArquivo(suporte::ConstroiPacote(Sigla(Sistema), exe, novos)),
                               RevisaoNova);
        pacote.versao = QStringLiteral("2.0.0.0");
        pacote.data = DataAssinada;
        suporte::AssinaPacote(pacote, ChaveDoFabricante().privadaPem);
        return pacote;
    }

    // "&Avançar" in automatic mode: the catalogue, every download and the
    // installation. Answers the texts of the boxes shown, each closed with OK.
    QStringList Atualiza() {
        const suporte::SitePublicado site({ktr, bq});
        Cria(true);
        if (aoInstalarKtr) {
            QObject::connect(Parte<QTreeWidget>(QStringLiteral("ListInstala")), &QTreeWidget::itemChanged,
                             [this](QTreeWidgetItem* linha, int) {
                                 if (linha->text(6) == QLatin1String("KTR") &&
                                     linha->text(4) == QLatin1String("Verificando")) {
                                     aoInstalarKtr(janela->Execucao().PastaTemp +
                                                   PacoteSistema(TOrvSistema::KTR));
                                 }
                             });
        }
        const auto vistas = suporte::RespondeMensagens({"OK", "OK"});
        EXPECT_EQ(Avanca(), 0); // automatic mode ends the program
        QStringList textos;
        for (const suporte::MensagemVista& vista : *vistas) {
            textos << vista.Texto;
        }
        return textos;
    }

    // The "Status" of each row of the installation page.
    QStringList Status() const {
        QStringList status;
        for (const QString& linha : Linhas(QStringLiteral("ListInstala"))) {
            status << linha.section(QStringLiteral(" | "), 4, 4);
        }
        return status;
    }

    PacotePublicado ktr{TOrvSistema::KTR, {}};
    PacotePublicado bq{TOrvSistema::BQ, {}};
};

// What differs from the maker's signed release of the first system, and why
// that system is refused (empty: it is installed).
struct CasoAssinado {
    const char* caso;
    std::function<void(Assinados& Teste, PacotePublicado& Ktr, const PacotePublicado& Bq)> prepara;
    const char* motivo;
    // Refused as soon as it arrived, and removed; else refused by the
    // installation, where it was left for it.
    bool naChegada = true;
};

void PrintTo(const CasoAssinado& Caso, std::ostream* Saida) {
    *Saida << Caso.caso;
}

class Assinatura : public Assinados, public testing::WithParamInterface<CasoAssinado> {};

constexpr const char* NaoConfere = "a assinatura não confere com nenhuma chave pública confiável";

TEST_P(Assinatura, OnlyTheSignedPackageOfTheSystemIsInstalled) {
    const CasoAssinado& caso = GetParam();
    caso.prepara(*this, ktr, bq);
    const QString dataAntes = DataAssinadaInstalada(QStringLiteral("KTR"));

    const QStringList caixas = Atualiza();

    // The other system goes on, verified, and its date is kept.
    EXPECT_EQ(LeArquivo(Executavel(TOrvSistema::BQ)), Novo(TOrvSistema::BQ));
    EXPECT_EQ(DataAssinadaInstalada(QStringLiteral("BQ")), DataAssinada);
    const QString motivo = QString::fromUtf8(caso.motivo);
    if (motivo.isEmpty()) {
        EXPECT_EQ(caixas, QStringList{QStringLiteral("Todas as atualizações foram instaladas com sucesso!")});
        EXPECT_EQ(Status(), (QStringList{"Concluido", "Concluido"}));
        EXPECT_EQ(LeArquivo(Executavel(TOrvSistema::KTR)), Novo(TOrvSistema::KTR));
        EXPECT_EQ(DataAssinadaInstalada(QStringLiteral("KTR")), DataAssinada);
        EXPECT_TRUE(
            Log().contains(QStringLiteral("[KTR] Pacote AT-KTR.EXE verificado: assinado pelo fabricante.")));
        return;
    }
    // One box, the same words in the log; no word of overall success.
    const QString inicio =
        QStringLiteral("Pacote de atualização recusado: o sistema KTR não será atualizado, pois ");
    ASSERT_EQ(caixas.size(), 1) << caixas.join('\n').toStdString();
    EXPECT_TRUE(caixas[0].startsWith(inicio + motivo)) << caixas[0].toStdString();
    EXPECT_TRUE(Log().contains(QStringLiteral("[KTR] ") + caixas[0])) << Log().join('\n').toStdString();
    EXPECT_EQ(Status(), (QStringList{"Recusado", "Concluido"}));
    EXPECT_EQ(Parte<QLabel>(QStringLiteral("LabelConcluido"))->text(),
              QStringLiteral("Instalada(s) 1 sistema(s) com sucesso!"));
    // Never extracted nor run: the installed program is the one it was.
    EXPECT_EQ(LeArquivo(Executavel(TOrvSistema::KTR)), Antigo(TOrvSistema::KTR));
    EXPECT_EQ(suporte::Execucoes(Base + QStringLiteral("/KTR")), QStringList());
    EXPECT_FALSE(QFileInfo::exists(janela->Execucao().PastaTemp + QStringLiteral("KTR/KTR-DADOS.ZIP")));
    EXPECT_EQ(QFileInfo::exists(janela->Execucao().PastaTemp + PacoteSistema(TOrvSistema::KTR)),
              !caso.naChegada);
    EXPECT_EQ(DataAssinadaInstalada(QStringLiteral("KTR")), dataAntes);
}

INSTANTIATE_TEST_SUITE_P(
    PacotesAssinados, Assinatura,
    testing::Values(
        CasoAssinado{"TamperedPackageBytes",
                     [](Assinados&, PacotePublicado& k, const PacotePublicado&) {
                         k.bytes[k.bytes.size() / 2] = static_cast<char>(k.bytes[k.bytes.size() / 2] ^ 1);
                     },
                     "o resumo SHA-256 do arquivo do pacote"},
        CasoAssinado{"TamperedVersao",
                     [](Assinados&, PacotePublicado& k, const PacotePublicado&) { k.versao = "2.0.0.1"; },
                     NaoConfere},
        CasoAssinado{"TamperedDB", [](Assinados&, PacotePublicado& k, const PacotePublicado&) { k.db += 1; },
                     NaoConfere},
        CasoAssinado{
            "TamperedData",
            [](Assinados&, PacotePublicado& k, const PacotePublicado&) { k.data = "2024-05-18 10:30:05"; },
            NaoConfere},
        // BQ's signed release, whole, offered as KTR's.
        CasoAssinado{"AnotherSystemsSignedPackage",
                     [](Assinados&, PacotePublicado& k, const PacotePublicado& b) {
                         k.bytes = b.bytes;
                         k.versao = b.versao;
                         k.db = b.db;
                         k.data = b.data;
                         k.sha256 = b.sha256;
                         k.assinatura = b.assinatura;
                     },
                     NaoConfere},
        CasoAssinado{"OlderThanTheOneInstalled",
                     [](Assinados&, PacotePublicado&, const PacotePublicado&) {
                         GravaDataAssinadaInstalada("KTR", "2024-06-01 00:00:00");
                     },
                     "o pacote assinado (Data 2024-05-17 10:30:05) é mais antigo que o instalado (Data "
                     "2024-06-01 00:00:00)"},
        CasoAssinado{"TheSameDateAgainIsAReinstall",
                     [](Assinados&, PacotePublicado&, const PacotePublicado&) {
                         GravaDataAssinadaInstalada("KTR", DataAssinada);
                     },
                     ""},
        CasoAssinado{"MissingSignature",
                     [](Assinados&, PacotePublicado& k, const PacotePublicado&) { k.assinatura.reset(); },
                     "o catálogo não traz a assinatura do pacote"},
        CasoAssinado{"SignedByAnUnpinnedKey",
                     [](Assinados&, PacotePublicado& k, const PacotePublicado&) {
                         suporte::AssinaPacote(k, ChaveEstranha().privadaPem);
                     },
                     NaoConfere},
        // During a rotation either pinned key is accepted.
        CasoAssinado{
            "SignedByTheOtherOfTwoPinnedKeys",
            [](Assinados&, PacotePublicado& k, const PacotePublicado&) {
                suporte::FixaChavesPublicas({NovaChaveDoFabricante().publica, ChaveDoFabricante().publica});
                suporte::AssinaPacote(k, NovaChaveDoFabricante().privadaPem);
            },
            ""},
        // Verified when it arrived, changed in the work folder before it is read.
        CasoAssinado{"ChangedOnDiskBeforeExtraction",
                     [](Assinados& t, PacotePublicado&, const PacotePublicado&) {
                         t.aoInstalarKtr = [](const QString& pacote) {
                             QFile arquivo(pacote);
                             ASSERT_TRUE(arquivo.open(QIODevice::Append));
                             arquivo.write("MZ");
                         };
                     },
                     "o arquivo do pacote tem ", false}),
    [](const testing::TestParamInfo<CasoAssinado>& info) { return info.param.caso; });

// Nothing pinned: the run is as it always was, and the log says once that
// the packages are not verified; no date is kept of what nobody verified.
TEST_F(Assinados, WithoutAPinnedKeyNothingIsVerifiedAndTheLogSaysSo) {
    plataforma::RegistryStore(plataforma::RaizRegistro::LocalMachine)
        .ApagaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("ChavesPublicas"));
    ktr.assinatura.reset();

    EXPECT_EQ(Atualiza(), QStringList{QStringLiteral("Todas as atualizações foram instaladas com sucesso!")});

    EXPECT_EQ(Status(), (QStringList{"Concluido", "Concluido"}));
    EXPECT_EQ(LeArquivo(Executavel(TOrvSistema::KTR)), Novo(TOrvSistema::KTR));
    EXPECT_EQ(Log().filter(QStringLiteral("os pacotes de atualização não serão verificados")).size(), 1);
    EXPECT_EQ(Log().filter(QStringLiteral("verificado: assinado pelo fabricante")), QStringList());
    EXPECT_EQ(DataAssinadaInstalada(QStringLiteral("KTR")), QString());
    EXPECT_EQ(DataAssinadaInstalada(QStringLiteral("BQ")), QString());
}

} // namespace
