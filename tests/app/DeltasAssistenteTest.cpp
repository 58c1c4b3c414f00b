// A system whose installed program a published delta starts from: the whole
// wizard in automatic mode against the real renovex-servidor, with packages
// and deltas made by renovex-pacote. Whatever goes wrong with the delta, the
// system ends with the new program, byte for byte, through its full package.
#include "app/Assistente.h"
#include "support/Arquivos.h"
#include "support/ChavesFabricante.h"
#include "support/Dialogos.h"
#include "support/SistemaConversor.h"
#include "support/SitePublicado.h"
#include "support/db/BancoEmpresa.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <functional>
#include <utility>

using suporte::LeArquivo;
using suporte::PacotePublicado;
using suporte::Programa;
using suporte::Sandbox;

namespace {

QString Sha256(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

// The requests of the server's log for KTR, split by what they asked for.
int Pedidos(const QString& Log, bool Delta) {
    const QRegularExpression linha(
        Delta ? QStringLiteral("GET /download\\.asp\\?tipo=windows&sistema=KTR&base=")
              : QStringLiteral("GET /download\\.asp\\?tipo=windows&sistema=KTR&app="));
    int pedidos = 0;
    for (auto achado = linha.globalMatch(Log); achado.hasNext(); achado.next()) {
        ++pedidos;
    }
    return pedidos;
}

// One way a delta meets the workstation.
struct CasoDelta {
    const char* nome;
    // What differs from a delta published and applied as made.
    std::function<void(PacotePublicado& Publicado, QByteArray& Instalado)> altera;
    bool publicaDelta;  // the package was built with --anterior
    bool pedeDelta;     // the wizard asks for the delta
    bool usaDelta;      // and installs the program it rebuilt
    const char* motivo; // the log's line about it
};

// A byte inside the program's compressed data, past the frame's header.
void TrocaUmByte(QByteArray& Bytes) {
    Bytes[20] = static_cast<char>(Bytes[20] ^ 0x20);
}

const CasoDelta Casos[] = {
    {"aplicado", [](PacotePublicado&, QByteArray&) {}, true, true, true,
     "[KTR] Programa novo refeito a partir do delta e conferido com o resumo publicado"},
    {"programa_alterado_localmente", [](PacotePublicado&, QByteArray& instalado) { instalado += "local"; },
     true, false, false, "[KTR] Sem delta (o programa instalado (SHA-256 "},
    {"delta_danificado_publicado",
     [](PacotePublicado& publicado, QByteArray&) {
         // The maker published a broken delta under its own digest.
         QByteArray& delta = publicado.arquivos.at(0).second;
         const QByteArray antigo = Sha256(delta).toLatin1();
         TrocaUmByte(delta);
         publicado.linhas.replace(antigo, Sha256(delta).toLatin1());
     },
     true, true, false, "[KTR] Delta não aplicado (zstd (programa): "},
    {"delta_alterado_no_caminho",
     [](PacotePublicado& publicado, QByteArray&) { TrocaUmByte(publicado.arquivos.at(0).second); }, true,
     true, false, "[KTR] Delta não aplicado (o delta recebido ("},
    {"resultado_difere_do_resumo_publicado",
     [](PacotePublicado& publicado, QByteArray&) {
         const qsizetype inicio = publicado.linhas.indexOf("Sha256Executavel=") + 17;
         publicado.linhas.replace(inicio, 64, QByteArray(64, 'c'));
     },
     true, true, false, "[KTR] Delta não aplicado (o programa refeito pelo delta tem resumo SHA-256 "},
    {"sem_delta_publicado", [](PacotePublicado&, QByteArray&) {}, false, false, false, nullptr},
};

// The release installed here and the next one, made by renovex-pacote.
class PublicacaoDelta : public suporte::Assistente {
protected:
    const QString novos = Sandbox::NovaPasta(QStringLiteral("novos"));
    const QString anteriores = Sandbox::NovaPasta(QStringLiteral("anteriores"));
    const QByteArray programaAnterior = Programa(QStringLiteral("KTR"), 100);
    const QByteArray programaNovo = Programa(QStringLiteral("KTR"), 101);

    // The release installed here and the next one, each with its reports.
    PacotePublicado Publica(bool ComDelta) {
        suporte::GravaArquivo(anteriores + QStringLiteral("/KTR.bin"), programaAnterior);
        suporte::GravaArquivo(anteriores + QStringLiteral("/rel/vendas.rpt"), "vendas");
        suporte::ConstroiPacote(QStringLiteral("KTR"), anteriores + QStringLiteral("/KTR.bin"), anteriores,
                                {"--relatorios", anteriores + "/rel"});
        suporte::GravaArquivo(novos + QStringLiteral("/KTR.bin"), programaNovo);
        suporte::GravaArquivo(novos + QStringLiteral("/rel/vendas.rpt"), "vendas novas");
        QStringList extras{"--relatorios", novos + "/rel", "--db", "101"};
        if (ComDelta) {
            extras << "--anterior" << anteriores + "/AT-KTR.EXE";
        }
        suporte::ConstroiPacote(QStringLiteral("KTR"), novos + QStringLiteral("/KTR.bin"), novos, extras);
        return suporte::PacoteComDeltas(TOrvSistema::KTR, novos, 101);
    }
};

class DeltasAssistente : public PublicacaoDelta, public testing::WithParamInterface<CasoDelta> {};

TEST_P(DeltasAssistente, TheSystemEndsWithTheNewProgramWhateverTheDelta) {
    const CasoDelta& caso = GetParam();
    Instala({TOrvSistema::KTR});
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 100, '1.0.0.0', 0)")});
    PacotePublicado publicado = Publica(caso.publicaDelta);
    QByteArray instalado = programaAnterior;
    caso.altera(publicado, instalado);
    const QString exe = Base + QStringLiteral("/KTR/KTR.EXE");
    suporte::GravaArquivo(exe, instalado);
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    suporte::SitePublicado site({publicado});

    Cria(true);
    const auto informacao = Responde(QStringLiteral("OK"));
    EXPECT_EQ(Avanca(), 0);
    EXPECT_EQ(*informacao, QStringLiteral("Todas as atualizações foram instaladas com sucesso!"));
    const qint64 baixado = janela->Execucao().Baixado;
    const QStringList log = Log();
    janela.reset();

    EXPECT_TRUE(LeArquivo(exe) == programaNovo);
    EXPECT_EQ(QFile::permissions(exe), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser);
    EXPECT_EQ(LeArquivo(Base + QStringLiteral("/KTR/Relatórios/vendas.rpt")), QByteArray("vendas novas"));
    EXPECT_EQ(suporte::Execucoes(Base + QStringLiteral("/KTR")),
              QStringList{QStringLiteral("/ATAUTO=Matriz")});
    const qint64 delta = publicado.arquivos.empty() ? 0 : publicado.arquivos[0].second.size();
    EXPECT_EQ(baixado, (caso.pedeDelta ? delta : 0) + (caso.usaDelta ? 0 : publicado.bytes.size()))
        << "the bytes actually fetched";
    if (caso.motivo) {
        EXPECT_TRUE(log.filter(QString::fromUtf8(caso.motivo)).size() == 1) << log.join('\n').toStdString();
    }
    const QString servidor = site.Encerra().log;
    EXPECT_EQ(Pedidos(servidor, true), caso.pedeDelta ? 1 : 0) << servidor.toStdString();
    EXPECT_EQ(Pedidos(servidor, false), caso.usaDelta ? 0 : 1) << servidor.toStdString();
}

void PrintTo(const CasoDelta& Caso, std::ostream* Saida) {
    *Saida << Caso.nome;
}

INSTANTIATE_TEST_SUITE_P(Casos, DeltasAssistente, testing::ValuesIn(Casos),
                         [](const testing::TestParamInfo<CasoDelta>& info) { return info.param.nome; });

// With the maker's key pinned, a rebuilt program is installed only when the
// signed statement names its digest: one signed without it (a catalogue whose
// Sha256Executavel nobody signed) refuses the system, and the full package,
// which carries the same statement, is not fetched either.
struct CasoDeltaAssinado {
    const char* nome;
    bool assinaDeltas; // the statement signed carries the rebuilt files' digests
    const char* linha; // the log's line about it
};

const CasoDeltaAssinado CasosAssinados[] = {
    {"assinado_com_os_resumos", true, "[KTR] Programa refeito verificado: assinado pelo fabricante."},
    {"assinado_sem_os_resumos", false,
     "[KTR] Pacote de atualização recusado: o sistema KTR não será atualizado, pois a assinatura não "
     "confere"},
};

class DeltaAssinado : public PublicacaoDelta, public testing::WithParamInterface<CasoDeltaAssinado> {};

TEST_P(DeltaAssinado, TheRebuiltProgramIsInstalledOnlyWhenItsDigestIsSigned) {
    const CasoDeltaAssinado& caso = GetParam();
    Instala({TOrvSistema::KTR});
    suporte::ExecutaNoBanco(banco, {QStringLiteral("INSERT INTO VERSOES VALUES (1, 100, '1.0.0.0', 0)")});
    suporte::FixaChavesPublicas({suporte::ChaveDoFabricante().publica});
    PacotePublicado publicado = Publica(true);
    if (caso.assinaDeltas) {
        suporte::AssinaPacote(publicado, suporte::ChaveDoFabricante().privadaPem);
    } else {
        const QByteArray linhas = std::exchange(publicado.linhas, QByteArray());
        suporte::AssinaPacote(publicado, suporte::ChaveDoFabricante().privadaPem);
        publicado.linhas = linhas;
    }
    const QString exe = Base + QStringLiteral("/KTR/KTR.EXE");
    suporte::GravaArquivo(exe, programaAnterior);
    suporte::SitePublicado site({publicado});

    Cria(true);
    const auto vistas = suporte::RespondeMensagens({"OK", "OK"});
    EXPECT_EQ(Avanca(), 0);
    const QStringList log = Log();
    janela.reset();

    EXPECT_TRUE(LeArquivo(exe) == (caso.assinaDeltas ? programaNovo : programaAnterior));
    EXPECT_EQ(log.filter(QString::fromUtf8(caso.linha)).size(), 1) << log.join('\n').toStdString();
    const QString servidor = site.Encerra().log;
    EXPECT_EQ(Pedidos(servidor, true), 1) << servidor.toStdString();
    EXPECT_EQ(Pedidos(servidor, false), 0) << servidor.toStdString();
}

void PrintTo(const CasoDeltaAssinado& Caso, std::ostream* Saida) {
    *Saida << Caso.nome;
}

INSTANTIATE_TEST_SUITE_P(Casos, DeltaAssinado, testing::ValuesIn(CasosAssinados),
                         [](const testing::TestParamInfo<CasoDeltaAssinado>& info) {
                             return info.param.nome;
                         });

} // namespace
