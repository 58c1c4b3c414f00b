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

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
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
        Instala({TOrvSistema::KTR, TOrvSistema::BQ});
        QStringList versoes;
        for (const TOrvSistema sistema : {TOrvSistema::KTR, TOrvSistema::BQ}) {
            suporte::GravaArquivo(Executavel(sistema), Programa(Sigla(sistema), RevisaoInstalada));
            ASSERT_TRUE(QFile::setPermissions(Executavel(sistema), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner));
            versoes << QStringLiteral("INSERT INTO VERSOES VALUES (%1, %2, '1.0.0.0', 5)")
                           .arg(Ordinal(sistema) + 1)
                           .arg(RevisaoInstalada);
        }
        suporte::ExecutaNoBanco(banco, versoes);
        suporte::FixaChavesPublicas({suporte::ChaveDoFabricante().publica});
    }

    QString Executavel(TOrvSistema Sistema) const {
        return Base + QLatin1Char('/') + Sigla(Sistema) + QLatin1Char('/') + ExecutavelSistema(Sistema);
    }

    // The new program, made Tamanho bytes long by random bytes after it (it
    // still runs), packaged with its reports when given, and signed.
    static PacotePublicado Publicado(TOrvSistema Sistema, qsizetype Tamanho, bool Relatorios) {
        const QString novos = suporte::Sandbox::NovaPasta(QStringLiteral("novos"));
        QByteArray programa = Programa(Sigla(Sistema), RevisaoNova);
        const qsizetype inicio = programa.size();
        programa.resize(std::max(Tamanho, inicio));
        QRandomGenerator gerador(Ordinal(Sistema));
        for (qsizetype i = inicio; i < programa.size(); ++i) {
            programa[i] = static_cast<char>(gerador.generate());
        }
        const QString exe = novos + QLatin1Char('/') + Sigla(Sistema);
        suporte::GravaArquivo(exe, programa);
        QStringList extras;
        if (Relatorios) {
            suporte::GravaArquivo(novos + QStringLiteral("/rel/vendas.rpt"), "vendas");
            extras << QStringLiteral("--relatorios") << novos + QStringLiteral("/rel");
        }
        PacotePublicado pacote(
            Sistema, LeArquivo(suporte::ConstroiPacote(Sigla(Sistema), exe, novos, extras)), RevisaoNova);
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

    QStringList Execucoes(TOrvSistema Sistema) const {
        return suporte::Execucoes(Base + QLatin1Char('/') + Sigla(Sistema));
    }
    qint32 StatusBanco(TOrvSistema Sistema) const {
        return suporte::ValorNoBanco(
            banco,
            QStringLiteral("SELECT STATUS AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(Ordinal(Sistema) + 1));
    }

    // The log with the run's folders named, so that it reads the same in every sandbox.
    QStringList LogDaExecucao() const {
        QStringList linhas;
        for (QString linha : Log()) {
            linhas << linha.replace(pastaTrabalho, QStringLiteral("<trabalho>/"))
                          .replace(Base, QStringLiteral("<base>"));
        }
        return linhas;
    }

    QString pastaTrabalho;
    std::map<QString, QStringList> passos;
    QStringList caixas;
};

TEST_F(Antecipada, Rascunho) {
    PacotePublicado ktr = Publicado(TOrvSistema::KTR, 8 << 20, true);
    PacotePublicado bq = Publicado(TOrvSistema::BQ, 8 << 20, false);
    Assina(ktr);
    Assina(bq);
    Atualiza({ktr, bq});
    for (const QString& l : LogDaExecucao()) {
        std::printf("LOG %s\n", qPrintable(l));
    }
    for (auto& [s, p] : passos) {
        std::printf("PASSOS %s %s\n", qPrintable(s), qPrintable(p.join(',')));
    }
    std::printf("CAIXAS %s\n", qPrintable(caixas.join('|')));
}

void Imprime(const QStringList& log, std::map<QString, QStringList>& passos, const QStringList& caixas) {
    for (const QString& l : log) {
        std::printf("LOG %s\n", qPrintable(l));
    }
    for (auto& [s, p] : passos) {
        std::printf("PASSOS %s %s\n", qPrintable(s), qPrintable(p.join(',')));
    }
    std::printf("CAIXAS %s\n", qPrintable(caixas.join('|')));
}

TEST_F(Antecipada, RascunhoFalha) {
    PacotePublicado bq = Publicado(TOrvSistema::BQ, 8 << 20, false);
    plataforma::PeWriter danificado;
    danificado.AdicionaRcData(QStringLiteral("ZIPDATA"), "isto não é um arquivo compactado");
    PacotePublicado ktr(TOrvSistema::KTR, danificado.Bytes(), RevisaoNova);
    Assina(ktr);
    Assina(bq);
    Atualiza({ktr, bq});
    Imprime(LogDaExecucao(), passos, caixas);
}

TEST_F(Antecipada, RascunhoCancela) {
    PacotePublicado ktr = Publicado(TOrvSistema::KTR, 32 << 20, true);
    PacotePublicado bq = Publicado(TOrvSistema::BQ, 8 << 20, false);
    Assina(ktr);
    Assina(bq);
    Atualiza({ktr, bq}, [this] {
        auto* lista = Parte<QTreeWidget>(QStringLiteral("ListDownloads"));
        QObject::connect(lista, &QTreeWidget::currentItemChanged, [this, lista](QTreeWidgetItem* atual) {
            if (atual && atual->text(6) == QLatin1String("BQ")) {
                QTest::keyClick(lista, Qt::Key_Escape);
            }
        });
    });
    Imprime(LogDaExecucao(), passos, caixas);
    std::printf("KTR %d BQ %d exec %d %d\n",
                LeArquivo(Executavel(TOrvSistema::KTR)) == Programa("KTR", RevisaoInstalada),
                LeArquivo(Executavel(TOrvSistema::BQ)) == Programa("BQ", RevisaoInstalada),
                int(Execucoes(TOrvSistema::KTR).size()), StatusBanco(TOrvSistema::KTR));
    janela.reset();
    std::printf("pasta %d\n", QFileInfo::exists(pastaTrabalho));
}

} // namespace
