// The first page against real company databases: the connection list, the
// users check with its timer, the status written into the version table.
#include "app/UnitAtualizaMain.h"
#include "db/ConexaoBanco.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "db/SenhaConexao.h"
#include "platform/RegistryStore.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Listas.h"
#include "support/ObservaModais.h"
#include "support/Portas.h"
#include "support/Sandbox.h"
#include "support/SitePublicado.h"
#include "support/db/BancoEmpresa.h"
#include "support/db/ServidorFirebird.h"
#include "ui/OrvDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using plataforma::RaizRegistro;
using plataforma::RegistryStore;
using plataforma::ValorRegistro;
using suporte::Sandbox;

namespace {

const QString ChaveRenovex = QStringLiteral("Software\\Orvanta\\Renovex");

// Generous bound for the checks the timer repeats; the wait ends as soon as
// the expected state is there.
constexpr int LimiteEspera = 60000;

void GravaBDNoRegistro(const QString& nome) {
    RegistryStore(RaizRegistro::CurrentUser)
        .GravaValor(ChaveRenovex, QStringLiteral("BD"), ValorRegistro::Texto(nome));
}

QString BDNoRegistro() {
    const auto valor = RegistryStore(RaizRegistro::CurrentUser).LeValor(ChaveRenovex, QStringLiteral("BD"));
    return valor ? valor->ComoTexto().value_or(QStringLiteral("<não texto>")) : QStringLiteral("<ausente>");
}

qint32 StatusDe(const QString& banco, int sistema) {
    return suporte::ValorNoBanco(
        banco, QStringLiteral("SELECT STATUS AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(sistema));
}

QString Login(const QString& usuario, const QString& maquina, const QString& programa, const QString& filial,
              const QString& data) {
    return QStringLiteral("INSERT INTO ACESSOS VALUES ('%1', '%2', %3, %4, '%5')")
        .arg(usuario, maquina, programa, filial, data);
}

class PreVerificacao : public testing::Test {
protected:
    void Cria() {
        janela = std::make_unique<TFormRenovexMain>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
    }

    template <class T = QWidget> T* Parte(const QString& nome) const {
        T* parte = janela->findChild<T*>(nome);
        EXPECT_NE(parte, nullptr) << nome.toStdString();
        return parte;
    }
    QComboBox* Combo() const { return Parte<QComboBox>(QStringLiteral("ComboConexao")); }
    QPushButton* Avancar() const { return Parte<QPushButton>(QStringLiteral("ButtonAvancar1")); }
    QPushButton* Verificar() const { return Parte<QPushButton>(QStringLiteral("ButtonVerificar")); }
    QTimer* Timer() const { return Parte<QTimer>(QStringLiteral("Timer")); }
    QTreeWidget* Usuarios() const { return Parte<QTreeWidget>(QStringLiteral("ListLogin")); }

    QStringList Itens() const {
        QStringList itens;
        for (int i = 0; i < Combo()->count(); ++i) {
            itens << Combo()->itemText(i);
        }
        return itens;
    }

    // Each row of the users list, its columns joined by " | ".
    QStringList Linhas() const { return suporte::LinhasDaLista(*Usuarios()); }

    // The first page with nobody listed: the wizard may go on.
    void EsperaLivre() const {
        EXPECT_TRUE(Avancar()->isEnabled());
        EXPECT_FALSE(Verificar()->isVisible());
        EXPECT_FALSE(Timer()->isActive());
        EXPECT_EQ(AguardesAbertos(), 0);
    }

    // An item of the run as the catalogue lists it for download.
    void ListaParaDownload(const QString& sigla) const {
        TOrvAppReg registro;
        registro.Sistema = SistemaDaSigla(sigla);
        janela->Execucao().Itens.push_back(ItemAtualizacao(registro, QStringLiteral("/opt/orvanta")));
    }

    // The text of the next error dialog, answered with OK once it shows.
    static std::shared_ptr<QString> RespondeErro() {
        auto mensagem = std::make_shared<QString>();
        suporte::RespondeModal([mensagem](QWidget* dialogo) {
            *mensagem = dialogo->windowTitle() + QStringLiteral(": ") +
                        dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
            suporte::Clica(dialogo, QStringLiteral("OK"));
        });
        return mensagem;
    }

    QString Pagina() const {
        const auto* abas = Parte<QTabWidget>(QStringLiteral("PageControl"));
        return abas->tabText(abas->currentIndex());
    }

    std::unique_ptr<TFormRenovexMain> janela;
};

} // namespace

// The connection file as another of the maker's systems leaves it, loaded by
// the window itself: only definitions with a company number above 0 are
// listed, by number, the password restored from its encoded form.
TEST_F(PreVerificacao, ConnectionListAtStartUp) {
    const QString filial = Sandbox::NovaPasta(QStringLiteral("filial")) + QStringLiteral("/EMPRESA.FDB");
    suporte::CriaBancoEmpresa(filial);
    suporte::ExecutaNoBanco(filial,
                            {Login(QStringLiteral("MARIA"), QStringLiteral("CAIXA01"), QStringLiteral("1"),
                                   QStringLiteral("'Matriz'"), QStringLiteral("2024-05-07 08:12:05"))});
    QFile arquivo(ArquivoConexoes());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(arquivo).absolutePath()));
    ASSERT_TRUE(arquivo.open(QIODevice::Append));
    arquivo.write(
        QStringLiteral("[Filial]\r\nDriverID=FB\r\nDatabase=%2\r\nUser_Name=SYSDBA\r\nEmpresa=2\r\n\r\n"
                       "[Zeta]\r\nDriverID=FB\r\nServer=srv01\r\nDatabase=/dados/zeta.fdb\r\n"
                       "Empresa=1234\r\n\r\n"
                       "[Matriz]\r\nDriverID=FB\r\nDatabase=/dados/matriz.fdb\r\nEmpresa=7\r\n"
                       "xPassword=%1\r\n\r\n"
                       "[Modelo]\r\nDriverID=FB\r\nDatabase=/dados/modelo.fdb\r\nEmpresa=0\r\n\r\n"
                       "[Outro]\r\nDriverID=FB\r\nDatabase=/dados/outro.fdb\r\n\r\n")
            .arg(CodificaSenha(QStringLiteral("abc")), filial)
            .toUtf8());
    arquivo.close();

    struct Caso {
        const char* descricao;
        QString bd;
        QString selecionado;
        QString local;
    };
    const Caso casos[] = {
        {"no value", {}, QStringLiteral("002. Filial"), filial},
        {"connection named", QStringLiteral("Matriz"), QStringLiteral("007. Matriz"),
         QStringLiteral("/dados/matriz.fdb")},
        {"blanks around", QStringLiteral("  Zeta "), QStringLiteral("1234. Zeta"),
         QStringLiteral("srv01:/dados/zeta.fdb")},
        {"vanished connection", QStringLiteral("Apagada"), QStringLiteral("002. Filial"), filial},
    };
    for (const Caso& caso : casos) {
        GravaBDNoRegistro(caso.bd);
        Cria();
        EXPECT_EQ(Itens(), (QStringList{QStringLiteral("002. Filial"), QStringLiteral("007. Matriz"),
                                        QStringLiteral("1234. Zeta")}));
        EXPECT_EQ(Combo()->currentText(), caso.selecionado) << caso.descricao;
        EXPECT_EQ(Parte<QLineEdit>(QStringLiteral("EditBancoDados"))->text(), caso.local) << caso.descricao;
        // Nobody is checked while the window is built: the logged-in user of
        // Filial is not listed and the last connection stays as it was.
        EXPECT_EQ(Linhas(), QStringList()) << caso.descricao;
        EXPECT_EQ(BDNoRegistro(), caso.bd) << caso.descricao;
    }
    ASSERT_NE(FDManager().Procura(QStringLiteral("Matriz")), nullptr);
    EXPECT_EQ(FDManager().Procura(QStringLiteral("Matriz"))->Parametro(QStringLiteral("Password")),
              QStringLiteral("abc"));

    // The first check, by the user, reaches the database that was shown.
    Combo()->setCurrentIndex(0);
    Verificar()->click();
    EXPECT_EQ(Linhas(),
              QStringList{QStringLiteral("1 | MARIA | CAIXA01 | KTR | Matriz | 07/05/2024 08:12:05")});
}

// No company connection: the list stays empty and nothing can go on.
TEST_F(PreVerificacao, WithoutConnectionsAvancarStaysDisabled) {
    // The offer to create a first connection is declined.
    const auto pergunta = suporte::RespondeMensagens({QStringLiteral("No")});
    Cria();
    EXPECT_EQ(pergunta->size(), 1);
    const suporte::ObservaModais modais;
    EXPECT_EQ(Itens(), QStringList());
    EXPECT_EQ(Parte<QLineEdit>(QStringLiteral("EditBancoDados"))->text(), QString());
    Avancar()->click();
    EXPECT_FALSE(Avancar()->isEnabled());
    EXPECT_EQ(Pagina(), QStringLiteral("Verificação Inicial"));
    EXPECT_FALSE(janela->Cancelou());
    EXPECT_EQ(modais.Titulos(), QStringList());
    EXPECT_EQ(BDNoRegistro(), QStringLiteral("<ausente>"));
}

TEST_F(PreVerificacao, NobodyLoggedInFreesTheWizard) {
    suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    Cria();
    Verificar()->click();
    EXPECT_EQ(Linhas(), QStringList());
    EsperaLivre();
    EXPECT_EQ(BDNoRegistro(), QStringLiteral("Matriz"));
}

// Each row of ACESSOS in the order returned, with its system's acronym and
// the moment of the login in full.
TEST_F(PreVerificacao, UsersListColumns) {
    const QString banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    suporte::ExecutaNoBanco(
        banco, {Login(QStringLiteral("ANA"), QStringLiteral("10.0.0.2"), QStringLiteral("1"),
                      QStringLiteral("'Filial 2'"), QStringLiteral("2023-12-31 23:59:59")),
                Login(QStringLiteral("JOSÉ"), QStringLiteral("ESTOQUE/192.168.0.31"), QStringLiteral("13"),
                      QStringLiteral("'Matriz'"), QStringLiteral("2024-01-02 03:04:05")),
                Login(QStringLiteral("BETO"), QStringLiteral("srv"), QStringLiteral("15"),
                      QStringLiteral("NULL"), QStringLiteral("2024-02-29 12:00:00")),
                // A system number the table does not know shows as it stands.
                Login(QStringLiteral("CAIO"), QStringLiteral("srv"), QStringLiteral("99"),
                      QStringLiteral("'1'"), QStringLiteral("2024-03-01 00:00:00"))});
    Cria();
    Verificar()->click();
    EXPECT_EQ(Linhas(),
              (QStringList{
                  QStringLiteral("1 | ANA | 10.0.0.2 | KTR | Filial 2 | 31/12/2023 23:59:59"),
                  QStringLiteral("2 | JOSÉ | ESTOQUE/192.168.0.31 | Zmtq | Matriz | 02/01/2024 03:04:05"),
                  QStringLiteral("3 | BETO | srv | LNC |  | 29/02/2024 12:00:00"),
                  QStringLiteral("4 | CAIO | srv | 99 | 1 | 01/03/2024 00:00:00"),
              }));
}

// While somebody is logged in the check repeats by itself, and the wizard is
// freed once the table is empty.
TEST_F(PreVerificacao, LoggedInUserBlocksUntilTheRowIsGone) {
    const QString banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    suporte::ExecutaNoBanco(banco,
                            {Login(QStringLiteral("MARIA"), QStringLiteral("CAIXA01"), QStringLiteral("13"),
                                   QStringLiteral("'Matriz'"), QStringLiteral("2024-05-07 08:12:05"))});
    Cria();
    Verificar()->click();
    EXPECT_EQ(Linhas(),
              QStringList{QStringLiteral("1 | MARIA | CAIXA01 | Zmtq | Matriz | 07/05/2024 08:12:05")});
    EXPECT_FALSE(Avancar()->isEnabled());
    EXPECT_TRUE(Verificar()->isVisible());
    EXPECT_TRUE(Timer()->isActive());
    EXPECT_EQ(Timer()->interval(), 1000);
    EXPECT_EQ(AguardesAbertos(), 0);

    // A second login is picked up without anybody pressing a button.
    suporte::ExecutaNoBanco(banco,
                            {Login(QStringLiteral("JOSE"), QStringLiteral("ESTOQUE"), QStringLiteral("1"),
                                   QStringLiteral("'Matriz'"), QStringLiteral("2024-05-07 09:00:00"))});
    EXPECT_TRUE(QTest::qWaitFor([this] { return Linhas().size() == 2; }, LimiteEspera));
    EXPECT_FALSE(Avancar()->isEnabled());

    suporte::ExecutaNoBanco(banco, {QStringLiteral("DELETE FROM ACESSOS")});
    EXPECT_TRUE(QTest::qWaitFor([this] { return Avancar()->isEnabled(); }, LimiteEspera));
    EXPECT_EQ(Linhas(), QStringList());
    EsperaLivre();
}

// "&Avançar" checks the users first while the database is not open.
TEST_F(PreVerificacao, AvancarWithUsersLoggedInStaysOnTheFirstPage) {
    const QString banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    suporte::ExecutaNoBanco(banco,
                            {Login(QStringLiteral("MARIA"), QStringLiteral("CAIXA01"), QStringLiteral("1"),
                                   QStringLiteral("'Matriz'"), QStringLiteral("2024-05-07 08:12:05"))});
    Cria();
    Avancar()->click();
    EXPECT_EQ(Pagina(), QStringLiteral("Verificação Inicial"));
    EXPECT_EQ(Linhas().size(), 1);
    EXPECT_FALSE(Avancar()->isEnabled());
    EXPECT_TRUE(Timer()->isActive());
}

// The discovery reads each system's row of VERSOES through the connection the
// users check opened; before that check nothing is read.
TEST_F(PreVerificacao, DiscoveryReadsTheVersionTable) {
    const QString banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10.0.4', 5)"),
                                    QStringLiteral("INSERT INTO VERSOES VALUES (3, 122, '1.22', 5)")});
    RegistryStore registro(RaizRegistro::CurrentUser);
    const QString base = Sandbox::NovaPasta(QStringLiteral("Sistemas"));
    for (const TOrvSistema sistema : {TOrvSistema::KTR, TOrvSistema::BQ}) {
        const QString pasta = base + QLatin1Char('/') + Sigla(sistema);
        ASSERT_TRUE(QDir().mkpath(pasta));
        registro.GravaValor(QStringLiteral("Software\\Orvanta\\") + ChaveSistema(sistema), QString(),
                            ValorRegistro::Texto(pasta));
    }
    // The catalogue publishes the installed revision: no question.
    const suporte::SitePublicado site({{TOrvSistema::KTR, "ktr", 310}, {TOrvSistema::BQ, "bq"}});
    Cria();

    qint32 versao = -1;
    QString sisver = QStringLiteral("x");
    TBancoAtualizacao().LeVersao(QStringLiteral("KTR"), versao, sisver);
    EXPECT_EQ(versao, 0);
    EXPECT_EQ(sisver, QString());

    Avancar()->click();
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
    ASSERT_EQ(janela->Execucao().ListaSistemas.size(), 2u);
    EXPECT_EQ(janela->Execucao().ListaSistemas[0]->Sistema, TOrvSistema::KTR);
    EXPECT_EQ(janela->Execucao().ListaSistemas[0]->VersaoDB, 310);
    EXPECT_EQ(janela->Execucao().ListaSistemas[0]->VersaoInstalada, QStringLiteral("3.10.0.4"));
    // BQ (system 2) has no row.
    EXPECT_EQ(janela->Execucao().ListaSistemas[1]->Sistema, TOrvSistema::BQ);
    EXPECT_EQ(janela->Execucao().ListaSistemas[1]->VersaoDB, 0);
    EXPECT_EQ(janela->Execucao().ListaSistemas[1]->VersaoInstalada, QString());
}

namespace {

class StatusNoBanco : public PreVerificacao {
protected:
    void SetUp() override {
        banco = suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
        suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10', 5)"),
                                        QStringLiteral("INSERT INTO VERSOES VALUES (2, 20, '2.0', 5)"),
                                        QStringLiteral("INSERT INTO VERSOES VALUES (13, 130, '13.0', 5)")});
    }

    // STATUS of systems 1, 2 and 13.
    std::vector<qint32> Status() const {
        return {StatusDe(banco, 1), StatusDe(banco, 2), StatusDe(banco, 13)};
    }

    QString banco;
};

} // namespace

// Ending with an empty download list leaves the database alone: nothing
// written and no attachment but the test's own.
TEST_F(StatusNoBanco, CancelWithAnEmptyDownloadListTouchesNothing) {
    Cria();
    const suporte::ObservaModais modais;
    EXPECT_EQ(suporte::RodaNoLaco([this] { QTest::keyClick(janela.get(), Qt::Key_Escape); }), 0);
    EXPECT_TRUE(janela->Cancelou());
    EXPECT_EQ(modais.Titulos(), QStringList());
    EXPECT_EQ(Status(), (std::vector<qint32>{5, 5, 5}));
    EXPECT_EQ(
        suporte::ValorNoBanco(
            banco, QStringLiteral("SELECT COUNT(*) AS VALOR FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0")),
        1);
}

TEST_F(StatusNoBanco, CancelWritesStatusZeroForTheListedSystems) {
    Cria();
    Verificar()->click();
    ListaParaDownload(QStringLiteral("KTR"));
    ListaParaDownload(QStringLiteral("Zmtq"));
    EXPECT_EQ(suporte::RodaNoLaco([this] { QTest::keyClick(janela.get(), Qt::Key_Escape); }), 0);
    EXPECT_EQ(Status(), (std::vector<qint32>{0, 5, 0}));
}

TEST_F(StatusNoBanco, StatusOfOneSystem) {
    Cria(); // the connection definitions are loaded
    TBancoAtualizacao empresa;
    empresa.Abre(QStringLiteral("Matriz"));
    empresa.GravaStatus(0, QStringLiteral("BQ"));
    EXPECT_EQ(Status(), (std::vector<qint32>{5, 0, 5}));
    // An acronym of no system changes no row.
    empresa.GravaStatus(0, QStringLiteral("XYZ"));
    EXPECT_EQ(Status(), (std::vector<qint32>{5, 0, 5}));
}

// A database that cannot be reached: the layer's error in the error dialog,
// the wait window gone, the wizard held on the first page.
TEST_F(PreVerificacao, UnreachableDatabaseShowsTheError) {
    const QString naoBanco = Sandbox::NovaPasta(QStringLiteral("texto")) + QStringLiteral("/EMPRESA.FDB");
    QFile arquivo(naoBanco);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("isto não é um banco de dados Firebird\r\n");
    arquivo.close();
    const QString servidorParado = QStringLiteral("127.0.0.1/%1").arg(suporte::PortaLivre());

    struct Caso {
        QString nome;
        QString servidor;
        QString banco;
        QString alvo; // where the message says the database was looked for
    };
    const Caso casos[] = {
        {QStringLiteral("NaoBanco"), {}, naoBanco, naoBanco},
        {QStringLiteral("SemServidor"), servidorParado, QStringLiteral("/dados/EMPRESA.FDB"),
         servidorParado + QStringLiteral(":/dados/EMPRESA.FDB")},
    };
    for (const Caso& caso : casos) {
        suporte::DefineConexao(caso.nome,
                               {{QStringLiteral("DriverID"), QStringLiteral("FB")},
                                {QStringLiteral("Server"), caso.servidor},
                                {QStringLiteral("Database"), caso.banco},
                                {QStringLiteral("User_Name"), QStringLiteral("SYSDBA")},
                                {QStringLiteral("xPassword"), CodificaSenha(QStringLiteral("abc"))},
                                {QStringLiteral("Empresa"), QStringLiteral("1")}});
        GravaBDNoRegistro(caso.nome);
        Cria();
        ASSERT_EQ(Combo()->currentText(), QStringLiteral("001. ") + caso.nome);

        const auto mensagem = RespondeErro();
        Verificar()->click();
        EXPECT_TRUE(mensagem->startsWith(
            QStringLiteral("Erro: Não foi possível conectar ao banco de dados ") + caso.alvo))
            << mensagem->toStdString();
        EXPECT_FALSE(Avancar()->isEnabled()) << caso.nome.toStdString();
        EXPECT_FALSE(Timer()->isActive());
        EXPECT_EQ(AguardesAbertos(), 0);
    }
}

namespace {

// A company database on a Firebird server of the test's own, with one user
// logged in, checked once.
class ServidorRemoto : public PreVerificacao {
protected:
    void SetUp() override {
        const QString local = Sandbox::NovaPasta(QStringLiteral("modelo")) + QStringLiteral("/EMPRESA.FDB");
        suporte::CriaBancoEmpresa(local);
        suporte::ExecutaNoBanco(
            local, {Login(QStringLiteral("MARIA"), QStringLiteral("CAIXA01"), QStringLiteral("1"),
                          QStringLiteral("'Matriz'"), QStringLiteral("2024-05-07 08:12:05")),
                    QStringLiteral("INSERT INTO VERSOES VALUES (1, 310, '3.10', 5)")});
        banco = servidor.PastaDados() + QStringLiteral("/EMPRESA.FDB");
        ASSERT_TRUE(QFile::copy(local, banco));
        servidor.DefineConexao(QStringLiteral("Remota"), banco, 3);
        Cria();
        EXPECT_EQ(Parte<QLineEdit>(QStringLiteral("EditBancoDados"))->text(),
                  servidor.Servidor() + u':' + banco);
        Verificar()->click();
        ASSERT_EQ(Linhas().size(), 1);
        ASSERT_TRUE(Timer()->isActive());
    }

    suporte::ServidorFirebird servidor;
    QString banco;
};

} // namespace

// The server goes away while users are listed: the next tick of the check
// shows the error and the check stops repeating.
TEST_F(ServidorRemoto, ServerDownWhileUsersAreListed) {
    const auto mensagem = RespondeErro();
    servidor.Encerra();
    EXPECT_TRUE(QTest::qWaitFor([mensagem] { return !mensagem->isEmpty(); }, LimiteEspera));
    EXPECT_TRUE(mensagem->startsWith(QStringLiteral("Erro: Não foi possível conectar ao banco de dados ")))
        << mensagem->toStdString();
    EXPECT_FALSE(Avancar()->isEnabled());
    EXPECT_FALSE(Timer()->isActive());
    EXPECT_EQ(AguardesAbertos(), 0);
}

// Ending the run cannot write the status once the server is gone: the error
// is shown and the program still ends.
TEST_F(ServidorRemoto, CancelWithTheServerDownStillEnds) {
    // No tick of the check in between: the end alone meets the stopped server.
    Timer()->stop();
    ListaParaDownload(QStringLiteral("KTR"));
    servidor.Encerra();
    const auto mensagem = RespondeErro();
    EXPECT_EQ(suporte::RodaNoLaco([this] { QTest::keyClick(janela.get(), Qt::Key_Escape); }), 0);
    EXPECT_TRUE(mensagem->startsWith(QStringLiteral("Erro: Não foi possível conectar ao banco de dados ")))
        << mensagem->toStdString();
    EXPECT_TRUE(janela->Cancelou());
}
