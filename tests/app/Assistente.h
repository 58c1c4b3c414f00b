#pragma once

// The wizard driven as a person drives it, with "/DEBUG" on this test
// program's command line so that its log can be read: for the tests of the
// catalogue and the download phase.
#include "app/UnitAtualizaMain.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Dialogos.h"
#include "support/LacoEventos.h"
#include "support/Listas.h"
#include "support/Sandbox.h"
#include "support/db/BancoEmpresa.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace suporte {

class Assistente : public testing::Test {
protected:
    void SetUp() override {
        ArquivoLog = Sandbox::NovaPasta(QStringLiteral("programa")) + QStringLiteral("/renovex.INF");
        Base = Sandbox::NovaPasta(QStringLiteral("Sistemas"));
        banco = CriaConexaoEmpresa(QStringLiteral("Matriz"), 1);
    }

    // Systems installed in their folders below Base, as their keys say.
    void Instala(std::initializer_list<TOrvSistema> Sistemas) {
        plataforma::RegistryStore registro(plataforma::RaizRegistro::CurrentUser);
        for (const TOrvSistema sistema : Sistemas) {
            const QString pasta = Base + QLatin1Char('/') + Sigla(sistema);
            ASSERT_TRUE(QDir().mkpath(pasta));
            registro.GravaValor(QStringLiteral("Software\\Orvanta\\") + ChaveSistema(sistema), QString(),
                                plataforma::ValorRegistro::Texto(pasta));
        }
    }

    // The installed program of a system.
    QString Executavel(TOrvSistema Sistema) const {
        return Base + QLatin1Char('/') + Sigla(Sistema) + QLatin1Char('/') + ExecutavelSistema(Sistema);
    }

    // Systems installed with a program each (Conteudo's bytes, for its owner
    // alone, so that keeping a program's mode shows) and their rows in the
    // company's VERSOES at Revisao with Status.
    void InstalaProgramas(std::initializer_list<TOrvSistema> Sistemas,
                          const std::function<QByteArray(TOrvSistema)>& Conteudo, int Revisao, int Status) {
        Instala(Sistemas);
        QStringList versoes;
        for (const TOrvSistema sistema : Sistemas) {
            GravaArquivo(Executavel(sistema), Conteudo(sistema));
            ASSERT_TRUE(QFile::setPermissions(Executavel(sistema), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner));
            versoes << QStringLiteral("INSERT INTO VERSOES VALUES (%1, %2, '1.0.0.0', %3)")
                           .arg(Ordinal(sistema) + 1)
                           .arg(Revisao)
                           .arg(Status);
        }
        ExecutaNoBanco(banco, versoes);
    }

    // The window on its first page, the users check done (nobody logged in)
    // and the log emptied.
    void Cria(bool Automatico = false) {
        janela.reset(); // the previous run's window lets the database go first
        janela = std::make_unique<TFormRenovexMain>();
        janela->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(janela.get()));
        Parte<QCheckBox>(QStringLiteral("CheckBoxAutoUpdate"))->setChecked(Automatico);
        Parte<QPushButton>(QStringLiteral("ButtonVerificar"))->click();
        ASSERT_TRUE(Parte<QPushButton>(QStringLiteral("ButtonAvancar1"))->isEnabled());
        inicioLog = janela->DebugStr().size();
    }

    // Presses "&Avançar" inside the event loop: 0 when the run was ended,
    // LacoNaoEncerrado when the wizard waits for the next click.
    int Avanca() {
        return RodaNoLaco([this] { Parte<QPushButton>(QStringLiteral("ButtonAvancar1"))->click(); });
    }

    template <class T = QWidget> T* Parte(const QString& Nome) const {
        T* parte = janela->findChild<T*>(Nome);
        EXPECT_NE(parte, nullptr) << Nome.toStdString();
        return parte;
    }

    // Every row of a list, hidden columns included, its columns joined by " | ".
    QStringList Linhas(const QString& Lista) const { return LinhasDaLista(*Parte<QTreeWidget>(Lista)); }

    // The lines of the debug log since Cria() without their time.
    QStringList Log() const {
        QStringList textos;
        for (const QString& linha :
             janela->DebugStr().mid(inicioLog).split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
            textos << linha.mid(18);
        }
        return textos;
    }

    QString Pagina() const {
        const auto* abas = Parte<QTabWidget>(QStringLiteral("PageControl"));
        return abas->tabText(abas->currentIndex());
    }

    // Answers the next message dialog with `Botao`; its text is noted once shown.
    static std::shared_ptr<QString> Responde(const QString& Botao) {
        auto texto = std::make_shared<QString>();
        RespondeModal([texto, Botao](QWidget* dialogo) {
            *texto = dialogo->findChild<QLabel*>(QStringLiteral("Message"))->text();
            Clica(dialogo, Botao);
        });
        return texto;
    }

    QString Base;
    QString banco;
    std::unique_ptr<TFormRenovexMain> janela;
    qsizetype inicioLog = 0;
};

} // namespace suporte
