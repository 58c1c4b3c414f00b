// The version catalogue, read from the real renovex-servidor (and, for
// catalogues that server never writes, from a small server of the test's own).
#include "app/Assistente.h"
#include "support/CertificadoTeste.h"
#include "support/ObservaModais.h"
#include "support/ServidorHttp.h"
#include "support/SitePublicado.h"

#include <QLineEdit>
#include <QUrl>

using suporte::PacotePublicado;
using suporte::SitePublicado;

namespace {

const QString ErroCatalogo = QStringLiteral("Erro ao obter informação de versões do site!");

class Catalogo : public suporte::Assistente {
protected:
    bool StatusVisivel() const {
        return Parte<QLabel>(QStringLiteral("LabelInfoStatus"))->isVisibleTo(janela.get());
    }

    // The wizard's server: a catalogue written by hand, and every package.
    std::unique_ptr<suporte::ServidorHttp> ServidorComCatalogo(const std::string& Catalogo) {
        auto servidor = std::make_unique<suporte::ServidorHttp>();
        servidor->Rotas().Get("/versoes.asp", [Catalogo](const httplib::Request&, httplib::Response& res) {
            res.set_content(Catalogo, "text/html");
        });
        servidor->Rotas().Get("/download.asp", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("MZ", "application/octet-stream");
        });
        plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
            .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Servidor"),
                        plataforma::ValorRegistro::Texto(servidor->Url(QString())));
        return servidor;
    }
};

} // namespace

TEST_F(Catalogo, EveryInstalledSystemIsListedWithThePublishedValues) {
    Instala({TOrvSistema::KTR, TOrvSistema::BQ, TOrvSistema::DW});
    PacotePublicado bq(TOrvSistema::BQ, QByteArray(1234567, 'b'), 7);
    bq.versao = QStringLiteral("2.5");
    bq.data = QStringLiteral("2023-12-31 23:59:59");
    PacotePublicado dw(TOrvSistema::DW, QByteArray(10, 'd'));
    dw.catalogado = false; // published, but not in the catalogue
    SitePublicado site({{TOrvSistema::KTR, QByteArray(1000, 'k')}, bq, dw});
    Cria();
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(
        Linhas(QStringLiteral("ListDownloads")),
        (QStringList{QStringLiteral("1 | KTR - Sistema KTR | AT-KTR.EXE | 1.000 | 17/05/24 10:30 | 0 | KTR"),
                     QStringLiteral("2 | BQ - Sistema BQ | AT-BQ.EXE | 1.234.567 | 31/12/23 23:59 | 0 | BQ"),
                     QStringLiteral("3 | DW - Sistema DW | AT-DW.EXE | 0 | 30/12/99 00:00 | 0 | DW")}));
    EXPECT_TRUE(Parte<QTreeWidget>(QStringLiteral("ListDownloads"))->isColumnHidden(6));
    const TOrvAppReg& registroBq = *janela->Execucao().ListaSistemas[1];
    EXPECT_EQ(registroBq.VersaoSite, 7);
    EXPECT_EQ(registroBq.VersaoDisponivel, QStringLiteral("2.5"));
    EXPECT_EQ(registroBq.Sha256.size(), 64);
    EXPECT_EQ(janela->Execucao().ListaSistemas[2]->Sha256, QString());
    EXPECT_EQ(Parte<QLabel>(QStringLiteral("LabelPasta"))->text(),
              QStringLiteral("Local de Instalação: ") + janela->Execucao().PastaBase);
    EXPECT_FALSE(StatusVisivel());
    EXPECT_FALSE(janela->Execucao().NovaRevisao);
    const QStringList log = Log();
    const qsizetype inicio = log.indexOf(QStringLiteral("Baixando arquivo de versões ASP"));
    ASSERT_GE(inicio, 0);
    EXPECT_EQ(log.value(inicio + 1), QStringLiteral("Arquivo baixado e lido!"));
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
}

// The catalogue's text rules through the whole step: tags over several lines,
// the acronym's case, tags that describe no system, the later tag, sizes
// beyond 32 bits.
TEST_F(Catalogo, HandWrittenCatalogue) {
    Instala({TOrvSistema::KTR, TOrvSistema::BQ, TOrvSistema::DW});
    const auto servidor = ServidorComCatalogo(
        "<html><body>\r\n"
        "<Sistema Sigla=\"KTR\" DB=\"0\" Data=\"2024-01-01 08:00:00\" Tamanho=\"1\" Versao=\"1\">\r\n"
        "<Sistema Sigla=\"KTR\"\r\n DB=\"0\" Da\r\nta=\"2024-05-17 10:30:05\" Tamanho=\"5000000000\" "
        "Versao=\"2\">\r\n"
        "<Sistema Sigla=\"bq\" DB=\"9\" Data=\"2024-05-17 10:30:05\" Tamanho=\"2000\" Versao=\"9\">\r\n"
        "<Pacote Sigla=\"DW\" DB=\"9\" Data=\"2024-05-17 10:30:05\" Tamanho=\"3000\" Versao=\"9\">\r\n"
        "<Sistema Sigla=\"DW\" DB=\"0\" Data=\"2024-02-30 10:30:05\" Tamanho=\"3000\" Versao=\"3\">\r\n"
        "</body></html> resto sem fim");
    Cria();
    suporte::ObservaModais modais; // a package download that fails would ask
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(
        Linhas(QStringLiteral("ListDownloads")),
        (QStringList{
            QStringLiteral("1 | KTR - Sistema KTR | AT-KTR.EXE | 5.000.000.000 | 17/05/24 10:30 | 0 | KTR"),
            QStringLiteral("2 | BQ - Sistema BQ | AT-BQ.EXE | 0 | 30/12/99 00:00 | 0 | BQ"),
            QStringLiteral("3 | DW - Sistema DW | AT-DW.EXE | 3.000 | 30/12/99 00:00 | 0 | DW")}));
    EXPECT_EQ(janela->Execucao().ListaSistemas[0]->VersaoDisponivel, QStringLiteral("2"));
    EXPECT_EQ(janela->Execucao().ListaSistemas[1]->VersaoSite, 0);
    EXPECT_EQ(modais.Titulos(), QStringList());
}

// A malformed number stops the click with its reason; the wizard stays on
// its first page, without the status line, and the run goes on.
TEST_F(Catalogo, MalformedNumberStopsTheClick) {
    Instala({TOrvSistema::KTR});
    const auto servidor = ServidorComCatalogo(
        R"(<Sistema Sigla="KTR" DB="57a" Data="2024-05-17 10:30:05" Tamanho="1" Versao="1">)");
    Cria();
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);
    EXPECT_EQ(*erro, QStringLiteral(
                         "Catálogo de versões inválido: DB=\"57a\" do sistema KTR não é um número inteiro."));
    EXPECT_EQ(Pagina(), QStringLiteral("Verificação Inicial"));
    EXPECT_FALSE(StatusVisivel());
    EXPECT_FALSE(janela->Cancelou());
    EXPECT_EQ(Linhas(QStringLiteral("ListDownloads")), QStringList());
}

// The box keeps the system's words; the log line adds why the catalogue
// could not be had.
TEST_F(Catalogo, NoCatalogueEndsTheRun) {
    Instala({TOrvSistema::KTR});
    SitePublicado site({});
    const int porta = QUrl(site.Url()).port();
    site.Encerra(); // nobody answers at the server's address any more
    Cria();
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, ErroCatalogo);
    EXPECT_TRUE(janela->Cancelou());
    EXPECT_TRUE(Log().contains(ErroCatalogo +
                               QStringLiteral(" Conexão recusada por 127.0.0.1, porta %1.").arg(porta)))
        << Log().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(StatusVisivel());
    EXPECT_EQ(Linhas(QStringLiteral("ListDownloads")), QStringList());
}

// A catalogue is a few kilobytes: one past a mebibyte is refused as it
// arrives, never stored or read on the interface thread.
TEST_F(Catalogo, ACataloguePastOneMebibyteEndsTheRun) {
    Instala({TOrvSistema::KTR});
    const auto servidor = ServidorComCatalogo(
        R"(<Sistema Sigla="KTR" DB="0" Data="2024-05-17 10:30:05" Tamanho="1" Versao="1">)" +
        std::string(1024 * 1024, ' '));
    Cria();
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, ErroCatalogo);
    EXPECT_EQ(
        Log().filter(ErroCatalogo),
        QStringList{ErroCatalogo + QStringLiteral(" Resposta de 127.0.0.1, porta %1 maior que o esperado: "
                                                  "mais de 1048576 bytes.")
                                       .arg(servidor->Porta())});
    EXPECT_EQ(Linhas(QStringLiteral("ListDownloads")), QStringList());
}

TEST_F(Catalogo, ServerNobodyTrustsIsNamedInTheLogOnly) {
    Instala({TOrvSistema::KTR});
    suporte::ServidorHttp servidor(suporte::GeraCertificado(QStringLiteral("127.0.0.1")));
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("Servidor"),
                    plataforma::ValorRegistro::Texto(servidor.Url(QString())));
    Cria();
    const auto erro = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*erro, ErroCatalogo);
    EXPECT_EQ(Log().filter(ErroCatalogo),
              QStringList{ErroCatalogo + QStringLiteral(" Certificado do servidor não confiável para o nome "
                                                        "\"127.0.0.1\" (emissor não reconhecido).")});
    EXPECT_TRUE(servidor.Pedidos().empty());
}

// The question comes only for a new revision of the first listed system, and
// only in manual mode; only "O&k - Continuar" goes on.
struct CasoRevisao {
    const char* caso;
    int dbKtr;
    bool automatico;
    const char* resposta; // nullptr: no question expected
    bool continua;
};

void PrintTo(const CasoRevisao& Caso, std::ostream* Saida) {
    *Saida << Caso.caso;
}

class Revisao : public Catalogo, public testing::WithParamInterface<CasoRevisao> {};

TEST_P(Revisao, QuestionAndItsAnswer) {
    const CasoRevisao& caso = GetParam();
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10', 0)"),
                                    QStringLiteral("INSERT INTO VERSOES VALUES (2, 20, '2.0', 0)")});
    Instala({TOrvSistema::KTR, TOrvSistema::BQ});
    SitePublicado site({{TOrvSistema::KTR, "ktr", caso.dbKtr}, {TOrvSistema::BQ, "bq", 21}});
    Cria(caso.automatico);
    QStringList revisoes;
    std::unique_ptr<suporte::ObservaModais> modais;
    if (caso.resposta) {
        const QString resposta = QString::fromUtf8(caso.resposta);
        suporte::RespondeModal([&revisoes, resposta](QWidget* janelaRevisao) {
            revisoes << janelaRevisao->windowTitle()
                     << janelaRevisao->findChild<QLineEdit*>(QStringLiteral("EditInstalada"))->text()
                     << janelaRevisao->findChild<QLineEdit*>(QStringLiteral("EditDisponivel"))->text();
            if (resposta == QLatin1String("Escape")) {
                suporte::Tecla(janelaRevisao, Qt::Key_Escape);
            } else if (resposta == QLatin1String("fecha")) {
                janelaRevisao->close();
            } else {
                suporte::Clica(janelaRevisao, resposta);
            }
        });
    } else {
        modais = std::make_unique<suporte::ObservaModais>();
    }
    const int fim = Avanca();
    EXPECT_EQ(janela->Execucao().NovaRevisao, caso.dbKtr != 310);
    if (caso.resposta) {
        EXPECT_EQ(revisoes, (QStringList{QStringLiteral("Aviso Importante"), QStringLiteral("310"),
                                         QStringLiteral("311")}));
    } else {
        // No revision question. In automatic mode the installation starts on
        // its own, and its word on the bytes published here (no update
        // package) is the one window.
        EXPECT_EQ(modais->Titulos(), caso.automatico ? QStringList{QStringLiteral("Erro")} : QStringList());
    }
    EXPECT_EQ(janela->Cancelou(), !caso.continua);
    // Refused: the run ends without a message and nothing is listed; the
    // download phase finds it cancelled and says nothing either.
    EXPECT_EQ(fim, caso.continua ? suporte::LacoNaoEncerrado : 0);
    EXPECT_EQ(Linhas(QStringLiteral("ListDownloads")).size(), caso.continua ? 2 : 0);
    EXPECT_EQ(Pagina(), caso.continua && caso.automatico ? QStringLiteral("Atualização")
                                                         : QStringLiteral("Downloads/Versão"));
}

INSTANTIATE_TEST_SUITE_P(Catalogo, Revisao,
                         testing::Values(CasoRevisao{"Ok", 311, false, "O&k - Continuar", true},
                                         CasoRevisao{"Nao", 311, false, "&Não - ADIAR", false},
                                         CasoRevisao{"Escape", 311, false, "Escape", false},
                                         CasoRevisao{"TitleBar", 311, false, "fecha", false},
                                         CasoRevisao{"AutomaticMode", 311, true, nullptr, true},
                                         CasoRevisao{"SameRevisionOfTheFirstSystem", 310, false, nullptr,
                                                     true}),
                         [](const testing::TestParamInfo<CasoRevisao>& info) { return info.param.caso; });
