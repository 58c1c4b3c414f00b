// The maker's side of deltas: renovex-pacote --anterior writes them and their
// entries, renovex-servidor publishes them in the tag and serves each by the
// digest of the program it applies to.
#include "platform/ArquivoIni.h"
#include "sistemas/DeclaracaoPacote.h"
#include "sistemas/DeltasPublicados.h"
#include "sistemas/TokenAcesso.h"
#include "sistemas/VerificacaoPacote.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/ZipTeste.h"
#include "zip/DeltaExecutavel.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using suporte::GravaArquivo;
using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

const QByteArray Chave = "chave-do-fabricante";

QString Sha256(const QByteArray& Bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(Bytes, QCryptographicHash::Sha256).toHex());
}

struct Execucao {
    int codigo = -1;
    QString erro;
};
Execucao Ferramenta(const QString& Nome, const QStringList& Argumentos) {
    QProcess processo;
    processo.start(Sandbox::PastaBinarios() + QLatin1Char('/') + Nome, Argumentos);
    EXPECT_TRUE(processo.waitForFinished(120000));
    return {processo.exitCode(), QString::fromUtf8(processo.readAllStandardError())};
}

// The next build of a program: a few bytes changed.
QByteArray Revisao(QByteArray Programa, int Numero) {
    for (qsizetype i = 4096 * Numero; i < Programa.size(); i += 150000) {
        Programa[i] = static_cast<char>(Programa[i] + Numero);
    }
    return Programa;
}

QStringList Arquivos(const QString& Pasta) {
    return QDir(Pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Three releases of KTR: the first two published earlier, each in a folder of
// its own, and the new one built with both as --anterior.
class DeltasTest : public testing::Test {
protected:
    const QString entrada = Sandbox::NovaPasta(QStringLiteral("entrada"));
    const QString saida = Sandbox::NovaPasta(QStringLiteral("saida"));
    const QString chaves = Sandbox::NovaPasta(QStringLiteral("chaves"));
    const QByteArray programa1 = suporte::ConteudoDePrograma(700000, 9);
    const QByteArray programa2 = Revisao(programa1, 1);
    const QByteArray programa3 = Revisao(programa2, 2);
    const QByteArray relatoriosA = "relatórios da primeira versão";
    const QByteArray relatoriosB = "relatórios novos";

    // Publishes a release in Pasta; answers its package.
    QString Publica(const QString& Pasta, const QByteArray& Programa, const QByteArray& Relatorios,
                    const QStringList& Extras = {}) {
        const QString nome = QFileInfo(Pasta).fileName();
        GravaArquivo(entrada + QLatin1Char('/') + nome + QStringLiteral(".bin"), Programa);
        GravaArquivo(entrada + QLatin1Char('/') + nome + QStringLiteral("/KTR.ZIP"), Relatorios);
        const Execucao execucao =
            Ferramenta(QStringLiteral("renovex-pacote"),
                       QStringList{"--sigla", "KTR", "--executavel", entrada + "/" + nome + ".bin",
                                   "--relatorios", entrada + "/" + nome + "/KTR.ZIP", "--versao", "5.3.0.1",
                                   "--db", "121", "--saida", Pasta} +
                           Extras);
        EXPECT_EQ(execucao.codigo, 0) << execucao.erro.toStdString();
        return Pasta + QStringLiteral("/AT-KTR.EXE");
    }
};

TEST_F(DeltasTest, OneDeltaPerEarlierProgramWithTheReportsWhenTheyChanged) {
    ASSERT_EQ(Ferramenta(QStringLiteral("renovex-pacote"), {"--gera-chave", chaves}).codigo, 0);
    const QString primeira = Publica(Sandbox::NovaPasta(QStringLiteral("r1")), programa1, relatoriosA);
    const QString segunda = Publica(Sandbox::NovaPasta(QStringLiteral("r2")), programa2, relatoriosB);
    const QString copiaSegunda = Sandbox::NovaPasta(QStringLiteral("r2b")) + QStringLiteral("/AT-KTR.EXE");
    QFile::copy(segunda, copiaSegunda);
    Publica(saida, programa3, relatoriosB,
            {"--anterior", primeira, "--anterior", segunda, "--anterior", copiaSegunda, "--chave-privada",
             chaves + "/chave-privada.pem"});

    const auto ini = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));
    const std::vector<DeltaPublicado> deltas = LeDeltasIni(ini, "KTR");
    ASSERT_EQ(deltas.size(), 2u) << "the same earlier program twice gives one delta";
    EXPECT_EQ(deltas[0].Base, Sha256(programa1));
    EXPECT_EQ(deltas[1].Base, Sha256(programa2));
    EXPECT_EQ(ini.LeTexto("KTR", "Sha256Executavel"), Sha256(programa3));
    EXPECT_EQ(ini.LeTexto("KTR", "Sha256Relatorios"), Sha256(relatoriosB));
    QStringList esperados{"AT-KTR.EXE", "versoes.ini"};
    for (const DeltaPublicado& delta : deltas) {
        esperados << delta.Arquivo;
        const QByteArray bytes = LeArquivo(saida + QLatin1Char('/') + delta.Arquivo);
        EXPECT_EQ(bytes.size(), delta.Tamanho);
        EXPECT_EQ(Sha256(bytes), delta.Sha256);
    }
    esperados.sort();
    EXPECT_EQ(Arquivos(saida), esperados) << "nothing left under a hidden name";

    // Each delta rebuilds the new program from its earlier one; only the
    // one from the first release carries the reports, which changed since.
    const struct {
        QByteArray base;
        bool relatorios;
    } aplicacoes[] = {{programa1, true}, {programa2, false}};
    for (std::size_t i = 0; i < 2; ++i) {
        const QString base = entrada + QStringLiteral("/instalado");
        GravaArquivo(base, aplicacoes[i].base);
        const QString novo = entrada + QStringLiteral("/refeito");
        const QString relatorios = entrada + QStringLiteral("/KTR-refeito.ZIP");
        EXPECT_EQ(compactacao::AplicaDelta(base, saida + QLatin1Char('/') + deltas[i].Arquivo, novo,
                                           relatorios,
                                           {deltas[i].Base, Sha256(programa3), Sha256(relatoriosB)}),
                  aplicacoes[i].relatorios);
        EXPECT_EQ(LeArquivo(novo), programa3);
        if (aplicacoes[i].relatorios) {
            EXPECT_EQ(LeArquivo(relatorios), relatoriosB);
        }
    }

    // The signature covers the rebuilt files' digests (statement version 2).
    const QByteArray pacote = LeArquivo(saida + QStringLiteral("/AT-KTR.EXE"));
    const DeclaracaoPacote declaracao{"KTR",
                                      "5.3.0.1",
                                      121,
                                      ini.LeTexto("KTR", "Data"),
                                      pacote.size(),
                                      Sha256(pacote),
                                      Sha256(programa3),
                                      Sha256(relatoriosB)};
    const ChavesPublicas fixadas = InterpretaChavesPublicas(
        {QString::fromLatin1(LeArquivo(chaves + QStringLiteral("/chave-publica.txt")))});
    EXPECT_EQ(VerificaAssinatura(declaracao, ini.LeTexto("KTR", "Assinatura"), fixadas), QString());

    // The next release replaces the section: deltas it no longer lists go.
    Publica(saida, Revisao(programa3, 3), relatoriosB, {"--anterior", saida + "/AT-KTR.EXE"});
    const std::vector<DeltaPublicado> proximos =
        LeDeltasIni(plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini")), "KTR");
    ASSERT_EQ(proximos.size(), 1u);
    EXPECT_EQ(proximos[0].Base, Sha256(programa3));
    EXPECT_EQ(Arquivos(saida), (QStringList{proximos[0].Arquivo, "AT-KTR.EXE", "versoes.ini"}));
}

TEST_F(DeltasTest, AnEarlierPackageThatIsNotOfTheSystemWritesNothing) {
    const QString pastaOutro = Sandbox::NovaPasta(QStringLiteral("bq"));
    GravaArquivo(entrada + QStringLiteral("/bq.bin"), programa1);
    ASSERT_EQ(Ferramenta(QStringLiteral("renovex-pacote"),
                         {"--sigla", "BQ", "--executavel", entrada + "/bq.bin", "--saida", pastaOutro})
                  .codigo,
              0);
    GravaArquivo(entrada + QStringLiteral("/texto.EXE"), "não é um pacote");
    for (const QString& anterior :
         {pastaOutro + QStringLiteral("/AT-BQ.EXE"), entrada + QStringLiteral("/texto.EXE"),
          entrada + QStringLiteral("/ausente.EXE")}) {
        GravaArquivo(entrada + QStringLiteral("/novo.bin"), programa2);
        const Execucao execucao = Ferramenta(QStringLiteral("renovex-pacote"),
                                             {"--sigla", "KTR", "--executavel", entrada + "/novo.bin",
                                              "--anterior", anterior, "--saida", saida});
        EXPECT_EQ(execucao.codigo, 1);
        EXPECT_TRUE(execucao.erro.contains(QStringLiteral("Pacote anterior ") + anterior))
            << execucao.erro.toStdString();
        EXPECT_TRUE(Arquivos(saida).isEmpty()) << Arquivos(saida).join(' ').toStdString();
    }
}

struct Resposta {
    int status = 0;
    QByteArray corpo;
};
Resposta Busca(const QString& Url, const QStringList& Opcoes = {}) {
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               QStringList{"-q", "-s", "--noproxy", "*", "-w", "%{stderr}%{http_code}"} + Opcoes +
                   QStringList{Url});
    EXPECT_TRUE(curl.waitForFinished(60000));
    return {QString::fromUtf8(curl.readAllStandardError()).toInt(), curl.readAllStandardOutput()};
}

TEST_F(DeltasTest, TheServerPublishesTheDeltasLastAndServesOneByItsBase) {
    const QString primeira = Publica(Sandbox::NovaPasta(QStringLiteral("r1")), programa1, relatoriosA);
    Publica(saida, programa2, relatoriosB, {"--anterior", primeira});
    const auto ini = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));
    const DeltaPublicado delta = LeDeltasIni(ini, "KTR").at(0);
    const QByteArray bytesDelta = LeArquivo(saida + QLatin1Char('/') + delta.Arquivo);
    // A delta whose file is not there as listed stays out of the tag.
    suporte::GravaArquivo(saida + QStringLiteral("/versoes.ini"),
                          LeArquivo(saida + QStringLiteral("/versoes.ini")) +
                              "Delta2=ausente.delta\r\n"
                              "Delta2Tamanho=10\r\nDelta2Sha256=" +
                              QByteArray(64, 'a') + "\r\nDelta2Base=" + QByteArray(64, 'b') + "\r\n");
    suporte::ServidorRenovex servidor({"--pasta", saida, "--chave-acesso", Chave});

    const QByteArray catalogo = Busca(servidor.Url() + QStringLiteral("/versoes.asp")).corpo;
    const QByteArray cauda = R"(" Sha256Executavel=")" + Sha256(programa2).toLatin1() +
                             R"(" Sha256Relatorios=")" + Sha256(relatoriosB).toLatin1() + R"(" Deltas=")" +
                             TextoDeltas({delta}).toLatin1() + "\">\n";
    EXPECT_TRUE(catalogo.contains(R"(Versao="5.3.0.1" Sha256=")")) << catalogo.toStdString();
    EXPECT_TRUE(catalogo.contains(cauda)) << catalogo.toStdString();
    EXPECT_EQ(LeTextoDeltas(TextoDeltas({delta})),
              (std::vector<DeltaPublicado>{{QString(), delta.Tamanho, delta.Sha256, delta.Base}}));

    const QString token = TokenAcesso(QDate::currentDate(), 1, Chave);
    const auto endereco = [&](const QString& Base, const QString& Token) {
        return servidor.Url() +
               QStringLiteral("/download.asp?tipo=windows&sistema=KTR&base=%1&app=%2").arg(Base, Token);
    };
    const struct {
        const char* caso;
        QString url;
        QStringList opcoes;
        int status;
        QByteArray corpo;
    } casos[] = {
        {"the delta", endereco(delta.Base, token), {}, 200, bytesDelta},
        {"upper-case base", endereco(delta.Base.toUpper(), token), {}, 200, bytesDelta},
        {"resumed", endereco(delta.Base, token), {"-H", "Range: bytes=10-"}, 206, bytesDelta.mid(10)},
        {"without the token", endereco(delta.Base, QStringLiteral("x")), {}, 403, {}},
        {"another base", endereco(Sha256(programa2), token), {}, 404, {}},
        {"listed but missing", endereco(QString(64, QLatin1Char('b')), token), {}, 404, {}},
        {"not a digest", endereco(QStringLiteral("../versoes.ini"), token), {}, 404, {}},
        {"empty base", endereco(QString(), token), {}, 404, {}},
    };
    for (const auto& c : casos) {
        const Resposta resposta = Busca(c.url, c.opcoes);
        EXPECT_EQ(resposta.status, c.status) << c.caso;
        EXPECT_EQ(resposta.corpo, c.corpo) << c.caso;
    }
    EXPECT_TRUE(
        servidor.Encerra().log.contains(QStringLiteral("delta ausente.delta de KTR fora do catálogo")));
}

} // namespace
