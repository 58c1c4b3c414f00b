// Packages taken apart while the next ones arrive, seen from the wizard: a
// whole automatic run against the real renovex-servidor, with the maker's key
// pinned and an embedded company database, says and shows what it always
// said and showed, in the same order, and a cancel or a failure on the way
// ends it as it always ended.
#include "app/Assistente.h"
#include "platform/PeImage.h"
#include "support/Arquivos.h"
#include "support/ChavesFabricante.h"
#include "support/SistemaConversor.h"
#include "support/SitePublicado.h"
#include "util/ConfiguracaoRenovex.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <functional>
#include <map>

using suporte::LeArquivo;
using suporte::PacotePublicado;
using suporte::Programa;

namespace {

constexpr int RevisaoInstalada = 100;
constexpr int RevisaoNova = 101;

class Antecipada : public suporte::Assistente {
protected:
    void SetUp() override {
        Assistente::SetUp();
        ASSERT_NO_FATAL_FAILURE(InstalaProgramas(
            {TOrvSistema::KTR, TOrvSistema::BQ},
            [](TOrvSistema Sistema) { return Programa(Sigla(Sistema), RevisaoInstalada); }, RevisaoInstalada,
            5));
        suporte::FixaChavesPublicas({suporte::ChaveDoFabricante().publica});
    }

    // The new program, made Tamanho bytes long by random bytes inserted
    // before the note that tells it what it stands for (it still runs).
    static QByteArray Novo(TOrvSistema Sistema, qsizetype Tamanho) {
        const QByteArray programa = Programa(Sigla(Sistema), RevisaoNova);
        const qsizetype nota = programa.lastIndexOf("#renovex-conversor:");
        QByteArray enchimento(std::max<qsizetype>(0, Tamanho - programa.size()), Qt::Uninitialized);
        QRandomGenerator gerador(Ordinal(Sistema));
        for (char& byte : enchimento) {
            byte = static_cast<char>(gerador.generate());
        }
        return programa.left(nota) + enchimento + programa.mid(nota);
    }

    // That program packaged, with a report file when asked, and signed.
    static PacotePublicado Publicado(TOrvSistema Sistema, qsizetype Tamanho, bool Relatorios) {
        const QString novos = suporte::Sandbox::NovaPasta(QStringLiteral("novos"));
        const QString exe = novos + QLatin1Char('/') + Sigla(Sistema);
        suporte::GravaArquivo(exe, Novo(Sistema, Tamanho));
        QStringList extras;
        if (Relatorios) {
            suporte::GravaArquivo(novos + QStringLiteral("/rel/vendas.rpt"), "vendas");
            extras << QStringLiteral("--relatorios") << novos + QStringLiteral("/rel");
        }
        PacotePublicado pacote(
            Sistema, LeArquivo(suporte::ConstroiPacote(Sigla(Sistema), exe, novos, extras)), RevisaoNova);
        Assina(pacote);
        return pacote;
    }

    static void Assina(PacotePublicado& Pacote) {
        suporte::AssinaPacote(Pacote, suporte::ChaveDoFabricante().privadaPem);
    }

    // "&Avançar" in automatic mode over the site of these packages; the boxes
    // shown are answered with OK and their texts noted. Antes runs on the
    // window before the click.
    void Atualiza(std::vector<PacotePublicado> Pacotes, const std::function<void()>& Antes = {}) {
        const suporte::SitePublicado site(Pacotes);
        Cria(true);
        pastaTrabalho = janela->Execucao().PastaTemp;
        QObject::connect(Parte<QTreeWidget>(QStringLiteral("ListInstala")), &QTreeWidget::itemChanged,
                         [this](QTreeWidgetItem* linha, int coluna) {
                             if (coluna == 4) {
                                 passos[linha->text(6)] << linha->text(4);
                             }
                         });
        if (Antes) {
            Antes();
        }
        const auto vistas = suporte::RespondeMensagens({"OK", "OK"});
        EXPECT_EQ(Avanca(), 0); // automatic mode ends the program
        for (const suporte::MensagemVista& vista : *vistas) {
            caixas << vista.Texto;
        }
    }

    // The run ended before anything was installed: the programs are the
    // ones installed, no conversion ran, and the cancel sequence wrote status
    // 0 for both systems.
    void ConfereNadaInstalado() const {
        for (const TOrvSistema sistema : {TOrvSistema::KTR, TOrvSistema::BQ}) {
            SCOPED_TRACE(Sigla(sistema).toStdString());
            EXPECT_TRUE(LeArquivo(Executavel(sistema)) == Programa(Sigla(sistema), RevisaoInstalada));
            EXPECT_EQ(Execucoes(sistema), QStringList());
            EXPECT_EQ(StatusBanco(sistema), 0);
        }
        EXPECT_FALSE(QFileInfo::exists(Base + QStringLiteral("/KTR/Relatórios")));
    }

    QStringList Execucoes(TOrvSistema Sistema) const {
        return suporte::Execucoes(Base + QLatin1Char('/') + Sigla(Sistema));
    }
    qint32 StatusBanco(TOrvSistema Sistema) const {
        return suporte::ValorNoBanco(
            banco,
            QStringLiteral("SELECT STATUS AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(Ordinal(Sistema) + 1));
    }

    // The log from the download phase on, with the run's folders named, so
    // that it reads the same in every sandbox.
    QStringList LogDesdeDownloads() const {
        QStringList linhas = Log();
        linhas.erase(linhas.begin(),
                     std::find(linhas.begin(), linhas.end(), "Peparado para baixar arquivos"));
        const QRegularExpression copia(QRegularExpression::escape(ConfiguracaoRenovex::PastaCopias()) +
                                       QStringLiteral("/[0-9-]+/"));
        for (QString& linha : linhas) {
            linha.replace(pastaTrabalho, QStringLiteral("<trabalho>/"))
                .replace(Base, QStringLiteral("<base>"))
                .replace(copia, QStringLiteral("<copia>/"));
        }
        return linhas;
    }

    QString pastaTrabalho;
    // Every status each row of the installation page went through, in order.
    std::map<QString, QStringList> passos;
    QStringList caixas;
};

// The log of the download phase as the wizard has always written it, for
// two packages checked as they arrive.
const QStringList Downloads = {
    "Peparado para baixar arquivos",
    "[KTR] Baixando arquivo AT-KTR.EXE",
    "[KTR] Pacote AT-KTR.EXE verificado: assinado pelo fabricante.",
    "[BQ] Baixando arquivo AT-BQ.EXE",
    "[BQ] Pacote AT-BQ.EXE verificado: assinado pelo fabricante.",
    "Cópia de segurança do banco de dados " + QString() + "%1 em <copia>/banco.nbk",
    "Verificando cópia de segurança <copia>/banco.nbk",
    "Cópia de segurança verificada: <copia>/banco.nbk",
};

QStringList LogDownloads(const QString& Banco) {
    QStringList linhas = Downloads;
    linhas[5] = linhas[5].arg(Banco);
    return linhas;
}

// Both packages were taken apart while the run went on; the installation
// still says and shows each step, in the order it always did.
TEST_F(Antecipada, AWholeRunSaysAndShowsWhatItAlwaysDid) {
    Atualiza({Publicado(TOrvSistema::KTR, 8 << 20, true), Publicado(TOrvSistema::BQ, 8 << 20, false)});

    const QStringList instalacao = {
        "[KTR] Veficando se existe <trabalho>/AT-KTR.EXE",
        "[KTR] Veficando pasta de instalação <base>/KTR",
        "[KTR] Criando pasta temporária <trabalho>/KTR",
        "[KTR] Iniciando atualizado de <base>/KTR/KTR.EXE",
        "[KTR] Extraindo relatórios para <base>/KTR/Relatórios",
        "[KTR] Executando para atualização <base>/KTR/KTR.EXE",
        "[KTR] Atualização concluída com SUCESSO!",
        "[BQ] Veficando se existe <trabalho>/AT-BQ.EXE",
        "[BQ] Veficando pasta de instalação <base>/BQ",
        "[BQ] Criando pasta temporária <trabalho>/BQ",
        "[BQ] Iniciando atualizado de <base>/BQ/BQ.EXE",
        "[BQ] Executando para atualização <base>/BQ/BQ.EXE",
        "[BQ] Atualização concluída com SUCESSO!",
        "Instalada(s) 2 atualização(ões) com sucesso!",
    };
    EXPECT_EQ(LogDesdeDownloads(), LogDownloads(banco) + instalacao);
    EXPECT_EQ(passos["KTR"], (QStringList{"Verificando", "Descompactando", "Instalando", "Relatórios",
                                          "Executando", "Concluido"}));
    EXPECT_EQ(passos["BQ"],
              (QStringList{"Verificando", "Descompactando", "Instalando", "Executando", "Concluido"}));
    EXPECT_EQ(caixas, QStringList{"Todas as atualizações foram instaladas com sucesso!"});
    EXPECT_TRUE(LeArquivo(Executavel(TOrvSistema::KTR)) == Novo(TOrvSistema::KTR, 8 << 20));
    EXPECT_TRUE(LeArquivo(Executavel(TOrvSistema::BQ)) == Novo(TOrvSistema::BQ, 8 << 20));
    EXPECT_EQ(LeArquivo(Base + QStringLiteral("/KTR/Relatórios/vendas.rpt")), QByteArray("vendas"));
    EXPECT_EQ(Execucoes(TOrvSistema::KTR).size(), 1);
    EXPECT_EQ(StatusBanco(TOrvSistema::BQ), 1);
}

// A package that arrives whole and signed but cannot be taken apart: the
// downloads go on to the end without a word of it, and the installation
// reports it at its row's extraction, in the words it always used; the run
// ends there, nothing installed.
TEST_F(Antecipada, AFailedExtractionIsReportedWhereTheInstallationReportsIt) {
    plataforma::PeWriter danificado;
    danificado.AdicionaRcData(QStringLiteral("ZIPDATA"), "isto não é um arquivo compactado");
    PacotePublicado ktr(TOrvSistema::KTR, danificado.Bytes(), RevisaoNova);
    Assina(ktr);

    Atualiza({ktr, Publicado(TOrvSistema::BQ, 8 << 20, false)});

    const QString erro = QStringLiteral("Erro ao descompactar arquivo de instação: ");
    const QStringList instalacao = {
        "[KTR] Veficando se existe <trabalho>/AT-KTR.EXE",
        "[KTR] Veficando pasta de instalação <base>/KTR",
        "[KTR] Criando pasta temporária <trabalho>/KTR",
        "[KTR] Arquivo ZIP inválido: fim do diretório não encontrado: "
        "\"<trabalho>/KTR/KTR-DADOS.ZIP\"",
        erro + "<trabalho>/AT-KTR.EXE",
    };
    EXPECT_EQ(LogDesdeDownloads(), LogDownloads(banco) + instalacao);
    EXPECT_EQ(caixas, QStringList{erro + pastaTrabalho + "AT-KTR.EXE"});
    EXPECT_EQ(passos["KTR"], (QStringList{"Verificando", "Descompactando"}));
    EXPECT_EQ(passos["BQ"], QStringList());
    ConfereNadaInstalado();
}

// Escape while the first package is being taken apart and the second one
// arrives: the run ends as it always did, and once the window is gone no
// worker is left to write into the work folder, which is gone too.
TEST_F(Antecipada, ACancelDuringAnExtractionEndsTheRunAsItAlwaysEnded) {
    const PacotePublicado ktr = Publicado(TOrvSistema::KTR, 24 << 20, true);
    Atualiza({ktr, Publicado(TOrvSistema::BQ, 8 << 20, false)}, [this] {
        auto* lista = Parte<QTreeWidget>(QStringLiteral("ListDownloads"));
        QObject::connect(lista, &QTreeWidget::currentItemChanged, [this, lista](QTreeWidgetItem* atual) {
            if (atual && atual->text(6) == QLatin1String("BQ")) {
                // The first package's archive is out of it: its extraction has begun.
                EXPECT_TRUE(QTest::qWaitFor([this] {
                    return QFileInfo::exists(pastaTrabalho + QStringLiteral("KTR/KTR-DADOS.ZIP"));
                }));
                QTest::keyClick(lista, Qt::Key_Escape);
            }
        });
    });

    EXPECT_EQ(LogDesdeDownloads(), (QStringList{
                                       "Peparado para baixar arquivos",
                                       "[KTR] Baixando arquivo AT-KTR.EXE",
                                       "[KTR] Pacote AT-KTR.EXE verificado: assinado pelo fabricante.",
                                   }));
    EXPECT_EQ(caixas, QStringList());
    EXPECT_EQ(passos, (std::map<QString, QStringList>{}));
    ConfereNadaInstalado();
    janela.reset();
    EXPECT_FALSE(QFileInfo::exists(pastaTrabalho));
}

} // namespace
