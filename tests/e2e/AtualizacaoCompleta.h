#pragma once

// A whole update in automatic mode, as a person starts it: fifteen installed
// systems, the maker's site served by the real renovex-servidor (alone, or
// behind nginx) with packages of renovex-pacote signed by the maker's key,
// that key pinned on the machine, and the company database that every
// installed system converts once its new program is in place.
#include "app/Assistente.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/ChavesFabricante.h"
#include "support/SistemaConversor.h"
#include "support/SitePublicado.h"
#include "support/db/ServidorFirebird.h"
#include "util/ConfiguracaoAssinatura.h"

#include <QFile>
#include <QFileInfo>
#include <map>

namespace suporte {

class AtualizacaoCompleta : public Assistente {
protected:
    // Revisions of the installed programs and of the published ones.
    static constexpr int RevisaoInstalada = 100;
    static constexpr int RevisaoNova = 200;

    static int Revisao(TOrvSistema Sistema, int Base) { return Base + Ordinal(Sistema); }

    // Every other package carries report files.
    static bool PublicaRelatorios(TOrvSistema Sistema) { return Ordinal(Sistema) % 2 == 0; }

    // Every third system is published with a delta from the program installed
    // here: those fetch the delta, the others their package.
    static bool PublicaDelta(TOrvSistema Sistema) { return Ordinal(Sistema) % 3 == 1; }

    // The programs differ in mode, so that keeping each one's own is seen.
    static QFileDevice::Permissions Modo(TOrvSistema Sistema) {
        QFileDevice::Permissions modo =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
            QFileDevice::WriteUser | QFileDevice::ExeUser | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
        if (Ordinal(Sistema) % 3 == 0) {
            modo |= QFileDevice::ReadOther | QFileDevice::ExeOther;
        }
        return modo;
    }

    void SetUp() override {
        Assistente::SetUp();
        for (const TOrvSistema sistema : TodosSistemas) {
            Instala({sistema});
            const QString exe = Executavel(sistema);
            GravaArquivo(exe, Programa(Sigla(sistema), Revisao(sistema, RevisaoInstalada)));
            ASSERT_TRUE(QFile::setPermissions(exe, Modo(sistema)));
        }
        FixaChavesPublicas({ChaveDoFabricante().publica});
        site = std::make_unique<SitePublicado>(Publicados(), SitePublicado::ChaveDoServidor, publicacao);
    }

    QString Executavel(TOrvSistema Sistema) const {
        return Pasta(Sistema) + QLatin1Char('/') + ExecutavelSistema(Sistema);
    }
    QString Pasta(TOrvSistema Sistema) const { return Base + QLatin1Char('/') + Sigla(Sistema); }

    // The new version of every system, packaged as the maker packages it.
    std::vector<PacotePublicado> Publicados() {
        const QString novos = Sandbox::NovaPasta(QStringLiteral("novos"));
        std::vector<PacotePublicado> pacotes;
        for (const TOrvSistema sistema : TodosSistemas) {
            const QString sigla = Sigla(sistema);
            const QString exe = novos + QLatin1Char('/') + sigla + QStringLiteral(".novo");
            GravaArquivo(exe, Novo(sistema));
            QStringList extras;
            if (PublicaRelatorios(sistema)) {
                const QString relatorios = novos + QStringLiteral("/rel-") + sigla;
                GravaArquivo(relatorios + QLatin1Char('/') + sigla + QStringLiteral(".rpt"),
                             "relatório de " + sigla.toUtf8());
                extras << QStringLiteral("--relatorios") << relatorios;
            }
            if (PublicaDelta(sistema)) {
                extras << QStringLiteral("--anterior") << Anterior(sistema);
            }
            ConstroiPacote(sigla, exe, novos, extras);
            pacotes.push_back(PacoteComDeltas(sistema, novos, Revisao(sistema, RevisaoNova)));
            pacotes.back().versao = QStringLiteral("2.0.0.0");
            AssinaPacote(pacotes.back(), ChaveDoFabricante().privadaPem);
        }
        return pacotes;
    }

    // The package of the release installed here, as the maker kept it.
    static QString Anterior(TOrvSistema Sistema) {
        const QString pasta = Sandbox::NovaPasta(QStringLiteral("anterior-") + Sigla(Sistema));
        const QString exe = pasta + QStringLiteral("/programa");
        GravaArquivo(exe, Programa(Sigla(Sistema), Revisao(Sistema, RevisaoInstalada)));
        return ConstroiPacote(Sigla(Sistema), exe, pasta);
    }

    static QByteArray Novo(TOrvSistema Sistema) {
        return Programa(Sigla(Sistema), Revisao(Sistema, RevisaoNova));
    }

    // The rows of VERSOES as the installed revisions left them.
    static QStringList Versoes() {
        QStringList comandos;
        for (const TOrvSistema sistema : TodosSistemas) {
            comandos << QStringLiteral("INSERT INTO VERSOES (SISTEMA, VERSAO, SISVER, STATUS) "
                                       "VALUES (%1, %2, '1.0.0.0', 0)")
                            .arg(Ordinal(sistema) + 1)
                            .arg(Revisao(sistema, RevisaoInstalada));
        }
        return comandos;
    }

    void UsaConexao(const QString& Nome) {
        plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
            .GravaValor(QStringLiteral("Software\\Orvanta\\Renovex"), QStringLiteral("BD"),
                        plataforma::ValorRegistro::Texto(Nome));
    }

    // "&Avançar" on the first page; automatic mode goes through every phase,
    // answers nothing but the final information, and ends the program.
    void Atualiza() {
        Cria(true);
        pastaTrabalho = janela->Execucao().PastaTemp;
        const auto informacao = Responde(QStringLiteral("OK"));
        EXPECT_EQ(Avanca(), 0);
        EXPECT_EQ(*informacao, QStringLiteral("Todas as atualizações foram instaladas com sucesso!"));
        EXPECT_EQ(Pagina(), QStringLiteral("Atualização"));
        EXPECT_EQ(Parte<QLabel>(QStringLiteral("LabelConcluido"))->text(),
                  QStringLiteral("Instalada(s) 10 sistema(s) com sucesso!"));
        // Every system the discovery lists, in the family's order, is installed.
        QStringList esperadas;
        for (const TOrvSistema sistema : TodosSistemas) {
            if (!SistemaIgnorado(sistema)) {
                esperadas << QStringLiteral("%1 | %2 - %3 | %4 | %5 | Concluido | %6 | %2")
                                 .arg(esperadas.size() + 1)
                                 .arg(Sigla(sistema), Descricao(sistema))
                                 .arg(Revisao(sistema, RevisaoInstalada))
                                 .arg(Pasta(sistema), PacoteSistema(sistema));
            }
        }
        EXPECT_EQ(Linhas(QStringLiteral("ListInstala")), esperadas);
        janela.reset(); // the program ends
    }

    // What the run left on disk: the programs, their reports and their runs.
    void ConfereInstalacao(const QString& Conexao) {
        for (const TOrvSistema sistema : TodosSistemas) {
            SCOPED_TRACE(Sigla(sistema).toStdString());
            const QString exe = Executavel(sistema);
            EXPECT_EQ(QFile::permissions(exe), Modo(sistema));
            const bool relatorios = QFileInfo::exists(Pasta(sistema) + QStringLiteral("/Relatórios/") +
                                                      Sigla(sistema) + QStringLiteral(".rpt"));
            if (SistemaIgnorado(sistema)) {
                EXPECT_TRUE(LeArquivo(exe) == Programa(Sigla(sistema), Revisao(sistema, RevisaoInstalada)));
                EXPECT_FALSE(relatorios);
                EXPECT_EQ(Execucoes(Pasta(sistema)), QStringList());
                EXPECT_EQ(DataAssinadaInstalada(Sigla(sistema)), QString());
                continue;
            }
            EXPECT_TRUE(LeArquivo(exe) == Novo(sistema));
            // Verified and kept: an older signed package is refused from now on.
            EXPECT_EQ(DataAssinadaInstalada(Sigla(sistema)), QStringLiteral("2024-05-17 10:30:05"));
            EXPECT_EQ(relatorios, PublicaRelatorios(sistema));
            EXPECT_EQ(Execucoes(Pasta(sistema)), QStringList{QStringLiteral("/ATAUTO=") + Conexao});
        }
        EXPECT_FALSE(QFileInfo::exists(pastaTrabalho));
    }

    // A system published with a delta fetched only that; the others only
    // their package (as the server's log shows the requests).
    void ConfereDeltas(const QString& Log) {
        int deltas = 0;
        for (const TOrvSistema sistema : TodosSistemas) {
            SCOPED_TRACE(Sigla(sistema).toStdString());
            const QString pedido =
                QStringLiteral("GET /download.asp?tipo=windows&sistema=%1&").arg(Sigla(sistema));
            const bool delta = PublicaDelta(sistema) && !SistemaIgnorado(sistema);
            deltas += delta;
            EXPECT_EQ(Log.contains(pedido + QStringLiteral("base=")), delta);
            EXPECT_EQ(Log.contains(pedido + QStringLiteral("app=")), !delta && !SistemaIgnorado(sistema));
        }
        EXPECT_GE(deltas, 2) << "the run mixes deltas and packages";
    }

    // Each listed system's row of VERSOES as its conversion left it; the
    // others untouched.
    void ConfereBanco(const QString& Banco) {
        for (const TOrvSistema sistema : TodosSistemas) {
            SCOPED_TRACE(Sigla(sistema).toStdString());
            const bool atualizado = !SistemaIgnorado(sistema);
            const QString linha =
                QStringLiteral(" AS VALOR FROM VERSOES WHERE SISTEMA=%1").arg(Ordinal(sistema) + 1);
            EXPECT_EQ(ValorNoBanco(Banco, QStringLiteral("SELECT VERSAO") + linha),
                      Revisao(sistema, atualizado ? RevisaoNova : RevisaoInstalada));
            EXPECT_EQ(ValorNoBanco(Banco, QStringLiteral("SELECT STATUS") + linha), atualizado ? 1 : 0);
        }
    }

    // Who serves the site; a fixture of its own sets it before SetUp.
    Publicacao publicacao = Publicacao::Servidor;
    std::unique_ptr<SitePublicado> site;
    QString pastaTrabalho;
};

} // namespace suporte
