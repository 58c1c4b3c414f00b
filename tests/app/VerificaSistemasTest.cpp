// Discovery of the installed systems, with the wizard started with "/DEBUG"
// (this test program's own command line) so that its log can be read.
#include "app/VerificaSistemas.h"

#include "app/UnitAtualizaMain.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Sandbox.h"
#include "support/SitePublicado.h"
#include "support/db/BancoEmpresa.h"
#include "util/ConfiguracaoRenovex.h"
#include "util/OrvRegistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using plataforma::PeWriter;
using plataforma::VersaoArquivoPe;

namespace {

const QString PastaNaoInformada =
    QStringLiteral("Não é possível continuar com a instalação sem informar a pasta base!");

void Registra(TOrvSistema sistema, const plataforma::ValorRegistro& padrao) {
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor(QStringLiteral("Software\\Orvanta\\") + ChaveSistema(sistema), QString(), padrao);
}

void Registra(TOrvSistema sistema, const QString& pasta) {
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\") + ChaveSistema(sistema), true));
    registro.WriteString(QString(), pasta);
}

// A Windows executable: a PE module with or without a version resource.
QByteArray Pe(std::optional<VersaoArquivoPe> versao) {
    PeWriter modulo;
    if (versao) {
        modulo.DefineVersao(*versao);
    }
    return modulo.Bytes();
}

// One of our own executables: a copy of this test program, which carries
// version 1.0.0.0 in its package note.
void CopiaElf(const QString& arquivo) {
    QDir().mkpath(QFileInfo(arquivo).absolutePath());
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), arquivo));
}

// A version resource whose fixed-information signature is broken.
QByteArray PeComVersaoDanificada() {
    QByteArray bytes = Pe(VersaoArquivoPe{{4, 3, 2, 1}});
    const qsizetype assinatura = bytes.indexOf(QByteArray("\xBD\x04\xEF\xFE", 4));
    EXPECT_GE(assinatura, 0);
    bytes.replace(assinatura, 4, QByteArray(4, '\0'));
    return bytes;
}

class Descoberta : public testing::Test {
protected:
    void SetUp() override {
        ArquivoLog = suporte::Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/renovex.INF");
        Base = suporte::Sandbox::NovaPasta(QStringLiteral("Sistemas")) + QLatin1Char('/');
        inicio = QDateTime::currentDateTime().addMSecs(-QTime::currentTime().msec());
        suporte::CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
        // Every system the discovery may list is published, so the run goes
        // through the catalogue and the downloads without a question.
        site = std::make_unique<suporte::SitePublicado>(suporte::TodosPublicados());
    }

    void Cria() {
        janela = std::make_unique<TFormRenovexMain>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        ASSERT_TRUE(janela->DebugMode());
        // The users check opens the company database (nobody is logged in);
        // the log of the discovery starts after it.
        janela->findChild<QPushButton*>(QStringLiteral("ButtonVerificar"))->click();
        ASSERT_TRUE(janela->findChild<QPushButton*>(QStringLiteral("ButtonAvancar1"))->isEnabled());
        inicioLog = janela->DebugStr().size() + 1; // and the line break before the next line
    }

    // Presses "&Avançar" inside the event loop; the loop's exit code tells
    // whether the run was ended.
    int Avanca() {
        return suporte::RodaNoLaco(
            [this] { janela->findChild<QPushButton*>(QStringLiteral("ButtonAvancar1"))->click(); });
    }

    // Answers the base-folder window: `acao` uses it and closes it.
    void RespondePastaBase(std::function<void(QWidget*)> acao) {
        suporte::RespondeModal([acao](QWidget* janela) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(janela));
            campoInicial = janela->findChild<QLineEdit*>(QStringLiteral("EditPasta"))->text();
            acao(janela);
        });
    }
    // Types `pasta` into the base-folder window and confirms; with `erro`, the
    // error the run then shows is expected and answered.
    void InformaPastaBase(const QString& pasta, const QString& erro = QString()) {
        RespondePastaBase([pasta, erro](QWidget* janela) {
            if (!erro.isEmpty()) {
                suporte::RespondeModal([erro](QWidget* dialogo) {
                    EXPECT_EQ(dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text(), erro);
                    suporte::Clica(dialogo, QStringLiteral("OK"));
                });
            }
            auto* campo = janela->findChild<QLineEdit*>(QStringLiteral("EditPasta"));
            campo->setText(pasta);
            suporte::Clica(janela, QStringLiteral("O&k"));
        });
    }

    // The log of the discovery (up to the catalogue) without the time of each
    // line; every time is checked to lie within the run.
    QStringList Log() const {
        QStringList momentos;
        for (QDateTime m = inicio; m <= QDateTime::currentDateTime().addSecs(1); m = m.addSecs(1)) {
            momentos << m.toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
        }
        QStringList textos;
        for (const QString& linha : janela->DebugStr().mid(inicioLog).split(QLatin1Char('\r'))) {
            EXPECT_TRUE(momentos.contains(linha.left(17)) && linha.mid(17, 1) == QStringLiteral(" "))
                << linha.toStdString();
            if (linha.mid(18) == QStringLiteral("Baixando arquivo de versões ASP")) {
                break;
            }
            textos << linha.mid(18);
        }
        return textos;
    }

    // The lines logged while the discovery examined one system: from its
    // "** Iniciando Verificação **" to the next system's.
    QStringList Trecho(TOrvSistema sistema) const {
        const QString marca = QStringLiteral("** Iniciando Verificação **");
        const QStringList linhas = Log();
        const qsizetype inicioTrecho =
            linhas.indexOf(QLatin1Char('[') + Sigla(sistema) + QStringLiteral("] ") + marca);
        if (inicioTrecho < 0) {
            return {};
        }
        qsizetype fim = inicioTrecho + 1;
        while (fim < linhas.size() && !linhas[fim].endsWith(marca)) {
            ++fim;
        }
        return linhas.mid(inicioTrecho, fim - inicioTrecho);
    }

    struct Listado {
        TOrvSistema sistema;
        QString local;
        bool operator==(const Listado&) const = default;
    };
    std::vector<Listado> Lista() const {
        std::vector<Listado> lista;
        for (const auto& registro : janela->Execucao().ListaSistemas) {
            lista.push_back({registro->Sistema, registro->LocalInstalacao});
        }
        return lista;
    }

    QString Pagina() const {
        const auto* abas = janela->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        return abas->tabText(abas->currentIndex());
    }

    bool StatusVisivel() const {
        return janela->findChild<QLabel*>(QStringLiteral("LabelInfoStatus"))->isVisibleTo(janela.get());
    }

    QString Base;
    QDateTime inicio;
    std::unique_ptr<suporte::SitePublicado> site;
    std::unique_ptr<TFormRenovexMain> janela;
    // Where the lines of the discovery begin in the log.
    qsizetype inicioLog = 0;
    static inline QString campoInicial;
};

// The lines of a system that has no key and is not found below the base.
QStringList NuncaExecutado(TOrvSistema sistema, const QString& base) {
    const QString s = QLatin1Char('[') + Sigla(sistema) + QStringLiteral("] ");
    return {s + QStringLiteral("** Iniciando Verificação **"),
            s + QStringLiteral("Verificando Chave Registro: Software\\Orvanta\\") + ChaveSistema(sistema),
            s + QStringLiteral("Chave do Registro NÃO ENCONTRADA!"),
            s + QStringLiteral("Sistema nunca executado!!!!"),
            s + QStringLiteral("Procurando ") + ExecutavelSistema(sistema) + QStringLiteral(" em ") + base,
            s + QStringLiteral("Pesquisa (Dir=") + base + QStringLiteral(" + Arq=") +
                ExecutavelSistema(sistema) + QStringLiteral(" => ")};
}

// The lines of a skipped system without a key.
QStringList IgnoradoSemChave(TOrvSistema sistema) {
    const QString s = QLatin1Char('[') + Sigla(sistema) + QStringLiteral("] ");
    return {s + QStringLiteral("** Iniciando Verificação **"),
            s + QStringLiteral("Verificando Chave Registro: Software\\Orvanta\\") + ChaveSistema(sistema),
            s + QStringLiteral("Chave do Registro NÃO ENCONTRADA!"),
            s + QStringLiteral("<< SISTEMA IGNORADO >>")};
}

} // namespace

TEST(PastaPai, FolderAboveARegisteredFolder) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("/x/Sistemas/KTR/"), QStringLiteral("/x/Sistemas/")},
        {QStringLiteral("/x/Sistemas/KTR"), QStringLiteral("/x/Sistemas/")},
        {QStringLiteral("/KTR"), QStringLiteral("/")},
        {QStringLiteral("/"), QString()},
        {QStringLiteral("KTR"), QString()},
        {QString(), QString()},
    };
    for (const auto& [pasta, pai] : casos) {
        EXPECT_EQ(PastaPai(pasta), pai) << pasta.toStdString();
    }
}

TEST_F(Descoberta, BaseFolderFromTheFirstSystemAndBothRegisteredFoldersAdded) {
    QDir().mkpath(Base + QStringLiteral("KTR"));
    QDir().mkpath(Base + QStringLiteral("BQ"));
    Registra(TOrvSistema::KTR, Base + QStringLiteral("KTR/"));
    Registra(TOrvSistema::BQ, Base + QStringLiteral("BQ"));
    Cria();
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    QStringList esperado = {
        QStringLiteral("Pasta base inicial: "),
        QStringLiteral("Pasta base definida: ") + Base,
        QStringLiteral("[KTR] ** Iniciando Verificação **"),
        QStringLiteral("[KTR] Verificando Chave Registro: Software\\Orvanta\\KTR"),
        QStringLiteral("[KTR] Chave do Registro: ") + Base + QStringLiteral("KTR/"),
        QStringLiteral("[KTR] Pasta do registro: ") + Base + QStringLiteral("KTR/"),
        QStringLiteral("[KTR] Pasta existe: ") + Base + QStringLiteral("KTR/"),
        QStringLiteral("Verificando versão instalada do sistema KTR"),
        QStringLiteral("[KTR] Adicionado: ") + Base + QStringLiteral("KTR/"),
        QStringLiteral("[BQ] ** Iniciando Verificação **"),
        QStringLiteral("[BQ] Verificando Chave Registro: Software\\Orvanta\\BQ"),
        QStringLiteral("[BQ] Chave do Registro: ") + Base + QStringLiteral("BQ"),
        QStringLiteral("[BQ] Pasta do registro: ") + Base + QStringLiteral("BQ"),
        QStringLiteral("[BQ] Pasta existe: ") + Base + QStringLiteral("BQ"),
        QStringLiteral("Verificando versão instalada do sistema BQ"),
        QStringLiteral("[BQ] Adicionado: ") + Base + QStringLiteral("BQ"),
    };
    for (const TOrvSistema sistema : TodosSistemas) {
        if (sistema != TOrvSistema::KTR && sistema != TOrvSistema::BQ) {
            esperado += SistemaIgnorado(sistema) ? IgnoradoSemChave(sistema) : NuncaExecutado(sistema, Base);
        }
    }
    EXPECT_EQ(Log(), esperado);

    EXPECT_EQ(janela->Execucao().PastaBase, Base);
    EXPECT_EQ(Lista(), (std::vector<Listado>{{TOrvSistema::KTR, Base + QStringLiteral("KTR/")},
                                             {TOrvSistema::BQ, Base + QStringLiteral("BQ")}}));
    const TOrvAppReg& ktr = *janela->Execucao().ListaSistemas.front();
    EXPECT_EQ(ktr.URLArquivo, site->Url() + QStringLiteral("/arquivos/win32/AT-KTR.EXE"));
    EXPECT_EQ(ktr.VersaoDB, 0);
    EXPECT_EQ(ktr.VersaoInstalada, QString());
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
    EXPECT_FALSE(janela->Cancelou());
}

// A skipped system's key is logged and left out, also by the guess of the
// base folder: with no other key the user is asked for it.
TEST_F(Descoberta, SkippedSystemWithAnExistingFolder) {
    QDir().mkpath(Base + QStringLiteral("PWRK"));
    Registra(TOrvSistema::PWRK, Base + QStringLiteral("PWRK"));
    TOrvRegistry registro;
    ASSERT_TRUE(registro.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true));
    registro.WriteString(QStringLiteral("Base"), QStringLiteral("/pasta/anterior"));
    Cria();
    InformaPastaBase(Base, QStringLiteral("Não foi identificado nenhum sistema instalado!"));
    EXPECT_EQ(Avanca(), 0); // nothing listed: the download phase ends the run

    EXPECT_EQ(campoInicial, QStringLiteral("/pasta/anterior"));
    EXPECT_EQ(Log().mid(0, 4),
              (QStringList{QStringLiteral("Pasta base inicial: "),
                           QStringLiteral("Pasta base não encontrada. Solicitando ao usuário"),
                           QStringLiteral("Pasta base informada: ") + Base,
                           QStringLiteral("Pasta base definida: ") + Base}));
    EXPECT_EQ(Trecho(TOrvSistema::PWRK), (QStringList{QStringLiteral("[PWRK] ** Iniciando Verificação **"),
                                                      QStringLiteral("[PWRK] Verificando Chave Registro: "
                                                                     "Software\\Orvanta\\PWRK"),
                                                      QStringLiteral("[PWRK] << SISTEMA IGNORADO >>")}));
    EXPECT_EQ(Lista(), std::vector<Listado>());
    EXPECT_EQ(ConfiguracaoRenovex::Base(), Base);
}

TEST_F(Descoberta, NeverRunSystemFoundThroughItsVersionResource) {
    QDir().mkpath(Base + QStringLiteral("KTR"));
    QDir().mkpath(Base + QStringLiteral("BQ"));
    Registra(TOrvSistema::KTR, Base + QStringLiteral("KTR"));
    const QString dw = Base + QStringLiteral("DW/DW.EXE");
    suporte::GravaArquivo(dw, Pe(VersaoArquivoPe{{3, 1, 4, 1}}));
    Cria();
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(
        Trecho(TOrvSistema::DW),
        (QStringList{QStringLiteral("[DW] ** Iniciando Verificação **"),
                     QStringLiteral("[DW] Verificando Chave Registro: Software\\Orvanta\\DW"),
                     QStringLiteral("[DW] Chave do Registro NÃO ENCONTRADA!"),
                     QStringLiteral("[DW] Sistema nunca executado!!!!"),
                     QStringLiteral("[DW] Procurando DW.EXE em ") + Base, QStringLiteral("Localizado: ") + dw,
                     QStringLiteral("[DW] ") + dw + QStringLiteral(" versão 3.1.4.1"),
                     QStringLiteral("[DW] Pesquisa (Dir=") + Base + QStringLiteral(" + Arq=DW.EXE => ") + dw,
                     QStringLiteral("Verificando versão instalada do sistema DW"),
                     QStringLiteral("[DW] Adicionado: ") + dw}));
    EXPECT_EQ(Lista(), (std::vector<Listado>{{TOrvSistema::KTR, Base + QStringLiteral("KTR")},
                                             {TOrvSistema::DW, dw}}));
}

// A registered folder that is gone sends the discovery through the base
// folder; both outcomes of that search are logged.
TEST_F(Descoberta, RegisteredFolderGoneIsSearchedBelowTheBase) {
    QDir().mkpath(Base + QStringLiteral("KTR"));
    Registra(TOrvSistema::KTR, Base + QStringLiteral("KTR"));
    Registra(TOrvSistema::GX, Base + QStringLiteral("antigo/GX"));
    Registra(TOrvSistema::HZ, Base + QStringLiteral("antigo/HZ"));
    const QString gx = Base + QStringLiteral("GX/GX.EXE");
    CopiaElf(gx);
    Cria();
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(
        Trecho(TOrvSistema::GX),
        (QStringList{QStringLiteral("[GX] ** Iniciando Verificação **"),
                     QStringLiteral("[GX] Verificando Chave Registro: Software\\Orvanta\\GX"),
                     QStringLiteral("[GX] Chave do Registro: ") + Base + QStringLiteral("antigo/GX"),
                     QStringLiteral("[GX] Pasta do registro: ") + Base + QStringLiteral("antigo/GX"),
                     QStringLiteral("[GX] Pasta NÃO ENCONTRADA: ") + Base + QStringLiteral("antigo/GX"),
                     QStringLiteral("[GX] Procurando GX.EXE em ") + Base, QStringLiteral("Localizado: ") + gx,
                     QStringLiteral("[GX] ") + gx + QStringLiteral(" versão 1.0.0.0"),
                     QStringLiteral("[GX] Localizado em : ") + gx,
                     QStringLiteral("Verificando versão instalada do sistema GX"),
                     QStringLiteral("[GX] Adicionado: ") + gx}));
    EXPECT_EQ(Trecho(TOrvSistema::HZ),
              (QStringList{QStringLiteral("[HZ] ** Iniciando Verificação **"),
                           QStringLiteral("[HZ] Verificando Chave Registro: Software\\Orvanta\\HZ"),
                           QStringLiteral("[HZ] Chave do Registro: ") + Base + QStringLiteral("antigo/HZ"),
                           QStringLiteral("[HZ] Pasta do registro: ") + Base + QStringLiteral("antigo/HZ"),
                           QStringLiteral("[HZ] Pasta NÃO ENCONTRADA: ") + Base + QStringLiteral("antigo/HZ"),
                           QStringLiteral("[HZ] Procurando HZ.EXE em ") + Base,
                           QStringLiteral("[HZ] Pesquisa avançada não encontraou HZ.EXE em ") + Base}));
    EXPECT_EQ(Lista(), (std::vector<Listado>{{TOrvSistema::KTR, Base + QStringLiteral("KTR")},
                                             {TOrvSistema::GX, gx}}));
}

// Registry values that name no usable folder: empty, not text, a file, a
// relative name (which would depend on the working folder). None of them
// guesses the base folder; the one good key after them does.
TEST_F(Descoberta, RegistryValuesThatNameNoUsableFolder) {
    ASSERT_TRUE(QDir::setCurrent(suporte::Sandbox::Raiz()));
    QDir().mkpath(Base + QStringLiteral("JVM"));
    suporte::GravaArquivo(Base + QStringLiteral("DW.txt"), "não é uma pasta");
    Registra(TOrvSistema::BQ, QString());
    Registra(TOrvSistema::DW, Base + QStringLiteral("DW.txt"));
    const QString relativa = QDir(suporte::Sandbox::Raiz()).relativeFilePath(Base + QStringLiteral("JVM"));
    Registra(TOrvSistema::GX, relativa);
    Registra(TOrvSistema::HZ, plataforma::ValorRegistro::Dword(7));
    Registra(TOrvSistema::JVM, Base + QStringLiteral("JVM"));
    Cria();
    EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado);

    EXPECT_EQ(janela->Execucao().PastaBase, Base);
    const auto naoEncontrada = [this](const QString& sigla, const QString& pasta) {
        const QString s = QLatin1Char('[') + sigla + QStringLiteral("] ");
        return QStringList{s + QStringLiteral("** Iniciando Verificação **"),
                           s + QStringLiteral("Verificando Chave Registro: Software\\Orvanta\\") + sigla,
                           s + QStringLiteral("Chave do Registro: ") + pasta,
                           s + QStringLiteral("Pasta do registro: ") + pasta,
                           s + QStringLiteral("Pasta NÃO ENCONTRADA: ") + pasta,
                           s + QStringLiteral("Procurando ") + sigla + QStringLiteral(".EXE em ") + Base,
                           s + QStringLiteral("Pesquisa avançada não encontraou ") + sigla +
                               QStringLiteral(".EXE em ") + Base};
    };
    EXPECT_EQ(Trecho(TOrvSistema::BQ), (QStringList{QStringLiteral("[BQ] ** Iniciando Verificação **"),
                                                    QStringLiteral("[BQ] Verificando Chave Registro: "
                                                                   "Software\\Orvanta\\BQ"),
                                                    QStringLiteral("[BQ] Chave do Registro: ")}));
    EXPECT_EQ(Trecho(TOrvSistema::DW), naoEncontrada(QStringLiteral("DW"), Base + QStringLiteral("DW.txt")));
    EXPECT_EQ(Trecho(TOrvSistema::GX), naoEncontrada(QStringLiteral("GX"), relativa));
    EXPECT_EQ(Trecho(TOrvSistema::HZ), (QStringList{QStringLiteral("[HZ] ** Iniciando Verificação **"),
                                                    QStringLiteral("[HZ] Verificando Chave Registro: "
                                                                   "Software\\Orvanta\\HZ"),
                                                    QStringLiteral("[HZ] Chave do Registro: ")}));
    EXPECT_EQ(Lista(), (std::vector<Listado>{{TOrvSistema::JVM, Base + QStringLiteral("JVM")}}));
}

// With nothing found the run goes on to the next page, whose download phase
// then reports that no system is installed and ends the run.
TEST_F(Descoberta, NoSystemAtAll) {
    Cria();
    InformaPastaBase(Base, QStringLiteral("Não foi identificado nenhum sistema instalado!"));
    EXPECT_EQ(Avanca(), 0);

    EXPECT_EQ(campoInicial, QString());
    EXPECT_EQ(Trecho(TOrvSistema::LNC), NuncaExecutado(TOrvSistema::LNC, Base));
    EXPECT_EQ(Lista(), std::vector<Listado>());
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
    EXPECT_TRUE(janela->Cancelou());
}

// Escape in the base-folder window: the error, then the end of the run; no
// system is examined and the wizard still moves on, its next phase finding
// the run cancelled.
TEST_F(Descoberta, NoBaseFolderEndsTheRun) {
    Cria();
    RespondePastaBase([](QWidget* janela) {
        suporte::RespondeModal([](QWidget* erro) {
            EXPECT_EQ(erro->findChild<QLabel*>(QStringLiteral("Message"))->text(), PastaNaoInformada);
            suporte::Clica(erro, QStringLiteral("OK"));
        });
        suporte::Tecla(janela, Qt::Key_Escape);
    });
    EXPECT_EQ(Avanca(), 0);

    EXPECT_TRUE(janela->Cancelou());
    EXPECT_EQ(Log(), (QStringList{QStringLiteral("Pasta base inicial: "),
                                  QStringLiteral("Pasta base não encontrada. Solicitando ao usuário"),
                                  PastaNaoInformada}));
    EXPECT_FALSE(StatusVisivel());
    EXPECT_EQ(Lista(), std::vector<Listado>());
    EXPECT_EQ(ConfiguracaoRenovex::Base(), QString());
    EXPECT_EQ(Pagina(), QStringLiteral("Downloads/Versão"));
}

// An executable found below the base without a version of any kind stops the
// click with the error; the wizard stays on its first page without the
// status line.
TEST_F(Descoberta, ExecutableWithoutAnyVersionStopsTheClick) {
    const std::pair<const char*, QByteArray> executaveis[] = {
        {"no version resource", Pe(std::nullopt)},
        {"damaged version resource", PeComVersaoDanificada()},
        {"not an executable", QByteArray("MZ isto não é um módulo")},
    };
    QDir().mkpath(Base + QStringLiteral("KTR"));
    Registra(TOrvSistema::KTR, Base + QStringLiteral("KTR"));
    for (const auto& [descricao, bytes] : executaveis) {
        suporte::GravaArquivo(Base + QStringLiteral("DW/DW.EXE"), bytes);
        Cria();
        QString erro;
        QString status; // the last status text, read while the error is shown
        suporte::RespondeModal([&erro, &status, this](QWidget* dialogo) {
            erro = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
            status = janela->findChild<QLabel*>(QStringLiteral("LabelInfoStatus"))->text();
            suporte::Clica(dialogo, QStringLiteral("OK"));
        });
        EXPECT_EQ(Avanca(), suporte::LacoNaoEncerrado) << descricao;
        EXPECT_EQ(erro, QStringLiteral("Erro ao buscar informações de versão do arquivo DW.EXE!"))
            << descricao;
        EXPECT_EQ(Pagina(), QStringLiteral("Verificação Inicial")) << descricao;
        EXPECT_FALSE(StatusVisivel()) << descricao;
        EXPECT_FALSE(janela->Cancelou()) << descricao;
    }
}

// The version of an installed executable: "Aplicativo" of section "Versão" of
// the ".ver" file beside it when that holds a text, else the executable's own.
TEST_F(Descoberta, VersionFileRules) {
    const QByteArray semVersao = Pe(std::nullopt);
    const struct {
        const char* caso;
        QByteArray executavel; // empty: a copy of this ELF program
        std::optional<QByteArray> ver;
        QString versao;
    } casos[] = {
        {"ver only", semVersao, QByteArray("[Versão]\r\nAplicativo=2.5\r\nDB=12\r\n"), QStringLiteral("2.5")},
        {"empty Aplicativo", Pe(VersaoArquivoPe{{4, 3, 2, 1}}), QByteArray("[Versão]\nAplicativo=\nDB=3\n"),
         QStringLiteral("4.3.2.1")},
        {"Windows-1252", semVersao, QByteArray("[Vers\xe3o]\r\naplicativo = 7.0\r\n"), QStringLiteral("7.0")},
        {"other section", Pe(VersaoArquivoPe{{1, 2, 3, 4}}), QByteArray("[Versao]\nAplicativo=9\n"),
         QStringLiteral("1.2.3.4")},
        {"not a settings file", QByteArray(), QByteArray("\x7f\x45LF\0\0\x01[\xff\xfe", 11),
         QStringLiteral("1.0.0.0")},
        {"no ver", Pe(VersaoArquivoPe{{5, 6, 7, 8}}), std::nullopt, QStringLiteral("5.6.7.8")},
        {"ver beats a damaged resource", PeComVersaoDanificada(), QByteArray("[Versão]\nAplicativo=3.0\n"),
         QStringLiteral("3.0")},
    };
    int n = 0;
    for (const auto& caso : casos) {
        const QString executavel = Base + QStringLiteral("caso%1/SIS.EXE").arg(++n);
        if (caso.executavel.isEmpty()) {
            CopiaElf(executavel);
        } else {
            suporte::GravaArquivo(executavel, caso.executavel);
        }
        if (caso.ver) {
            suporte::GravaArquivo(Base + QStringLiteral("caso%1/SIS.ver").arg(n), *caso.ver);
        }
        EXPECT_EQ(VersaoSistema(executavel), caso.versao) << caso.caso;
    }

    // A ".ver" that is a folder is no version file.
    const QString comPasta = Base + QStringLiteral("pasta/SIS.EXE");
    suporte::GravaArquivo(comPasta, Pe(VersaoArquivoPe{{1, 1, 1, 1}}));
    QDir().mkpath(Base + QStringLiteral("pasta/SIS.ver"));
    EXPECT_EQ(VersaoSistema(comPasta), QStringLiteral("1.1.1.1"));

    const QString semNada = Base + QStringLiteral("nada/SIS.EXE");
    suporte::GravaArquivo(semNada, semVersao);
    suporte::GravaArquivo(Base + QStringLiteral("nada/SIS.ver"), "[Versão]\nAplicativo=   \n");
    try {
        VersaoSistema(semNada);
        ADD_FAILURE() << "no version raised nothing";
    } catch (const EOrvErro& erro) {
        EXPECT_EQ(erro.Mensagem(),
                  QStringLiteral("Erro ao buscar informações de versão do arquivo SIS.EXE!"));
    }
}

// The search takes the first executable in name order, also when it lies two
// folders down and other folders follow; one lying in the folder searched is
// taken whatever it holds.
TEST_F(Descoberta, SearchBelowTheBaseFolder) {
    suporte::GravaArquivo(Base + QStringLiteral("A/B/LNC.EXE"), Pe(VersaoArquivoPe{{2, 0, 0, 0}}));
    suporte::GravaArquivo(Base + QStringLiteral("Z/LNC.EXE"), Pe(VersaoArquivoPe{{9, 0, 0, 0}}));
    QDir().mkpath(Base + QStringLiteral("A/C"));
    suporte::GravaArquivo(Base + QStringLiteral("Z/LOCAL.EXE"), "qualquer coisa");
    Cria();

    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::LNC, Base, QStringLiteral("LNC.EXE"), true),
              Base + QStringLiteral("A/B/LNC.EXE"));
    EXPECT_EQ(Log(),
              (QStringList{QStringLiteral("Localizado: ") + Base + QStringLiteral("A/B/LNC.EXE"),
                           QStringLiteral("[LNC] ") + Base + QStringLiteral("A/B/LNC.EXE versão 2.0.0.0")}));
    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::LNC, Base, QStringLiteral("LNC.EXE"), false),
              QString());
    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::LNC, Base + QStringLiteral("Z"),
                                QStringLiteral("LOCAL.EXE"), false),
              Base + QStringLiteral("Z/LOCAL.EXE"));
}

// Folders that are gone, and links that lead back up the tree, end the search
// with nothing found; a link is looked into but never descended into.
TEST_F(Descoberta, SearchThroughVanishedFoldersAndLinkLoops) {
    QDir().mkpath(Base + QStringLiteral("A/B"));
    ASSERT_TRUE(QFile::link(Base, Base + QStringLiteral("A/volta")));
    ASSERT_TRUE(QFile::link(Base + QStringLiteral("A/B"), Base + QStringLiteral("A/B/eu")));
    ASSERT_TRUE(QFile::link(Base + QStringLiteral("sumiu"), Base + QStringLiteral("A/quebrado")));
    Cria();

    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::NQT, Base, QStringLiteral("NQT.EXE"), true), QString());
    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::NQT, Base + QStringLiteral("sumiu"),
                                QStringLiteral("NQT.EXE"), true),
              QString());

    const QString fora = suporte::Sandbox::NovaPasta(QStringLiteral("fora"));
    suporte::GravaArquivo(fora + QStringLiteral("/NQT.EXE"), Pe(VersaoArquivoPe{{1, 0, 0, 0}}));
    suporte::GravaArquivo(fora + QStringLiteral("/mais/NQT.EXE"), Pe(VersaoArquivoPe{{1, 0, 0, 0}}));
    ASSERT_TRUE(QFile::link(fora, Base + QStringLiteral("A/atalho")));
    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::NQT, Base, QStringLiteral("NQT.EXE"), true),
              Base + QStringLiteral("A/atalho/NQT.EXE"));
    ASSERT_TRUE(QFile::remove(fora + QStringLiteral("/NQT.EXE")));
    EXPECT_EQ(ProcuraExecutavel(*janela, TOrvSistema::NQT, Base, QStringLiteral("NQT.EXE"), true), QString());
}

TEST_F(Descoberta, SystemIsListedOnce) {
    Cria();
    for (const QString& local : {QStringLiteral("/primeiro"), QStringLiteral("/segundo")}) {
        auto registro = std::make_unique<TOrvAppReg>();
        registro->Sistema = TOrvSistema::WDG;
        registro->LocalInstalacao = local;
        janela->Execucao().AdicionaSistema(std::move(registro));
    }
    EXPECT_EQ(Lista(), (std::vector<Listado>{{TOrvSistema::WDG, QStringLiteral("/primeiro")}}));
}
