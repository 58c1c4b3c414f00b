#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "platform/RegistryStore.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"
#include "support/ServidorRenovex.h"
#include "support/ZipTeste.h"
#include "zip/ArquivoZip.h"
#include "zip/PacoteAtualizacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using suporte::LeArquivo;
using suporte::Sandbox;

namespace {

struct Execucao {
    int codigo = -1;
    QString saida;
    QString erro;
};

Execucao Pacote(const QStringList& argumentos) {
    QProcess processo;
    processo.start(Sandbox::PastaBinarios() + QStringLiteral("/renovex-pacote"), argumentos);
    EXPECT_TRUE(processo.waitForFinished(120000));
    return {processo.exitCode(), QString::fromUtf8(processo.readAllStandardOutput()),
            QString::fromUtf8(processo.readAllStandardError())};
}

QStringList Arquivos(const QString& pasta) {
    return QDir(pasta).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

class PacoteTest : public testing::Test {
protected:
    QString entrada = Sandbox::NovaPasta(QStringLiteral("entrada"));
    QString saida = Sandbox::NovaPasta(QStringLiteral("saida"));
    QString executavel = entrada + QStringLiteral("/novo.bin");
    QByteArray programa = suporte::ConteudoDePrograma(600000, 7);

    void SetUp() override {
        suporte::GravaArquivo(executavel, programa);
        suporte::GravaArquivo(entrada + QStringLiteral("/rel/vendas.rpt"), "vendas");
        suporte::GravaArquivo(entrada + QStringLiteral("/rel/sub/caixa.rpt"), "caixa");
    }

    // The archive inside the package, extracted with the package password.
    QString ExtraiDados(const QString& pacote, const QString& senha) {
        const QString dados = Sandbox::NovaPasta(QStringLiteral("dados")) + QStringLiteral("/DADOS.ZIP");
        compactacao::ExtraiZipData(pacote, dados);
        const QString destino = Sandbox::NovaPasta(QStringLiteral("extraido"));
        compactacao::ArquivoZip zip = compactacao::ArquivoZip::Abre(dados);
        zip.DefineSenha(senha);
        const std::atomic<bool> parar{false};
        zip.ExtraiTudo(destino, true, {}, parar);
        return destino;
    }
};

TEST_F(PacoteTest, BuildsAPackageWhoseZipdataHoldsTheProgramAndTheReports) {
    const Execucao execucao =
        Pacote({"--sigla", "KTR", "--executavel", executavel, "--relatorios", entrada + "/rel", "--versao",
                "5.3.0.1", "--db", "121", "--saida", saida});
    ASSERT_EQ(execucao.codigo, 0) << execucao.erro.toStdString();
    const QString pacote = saida + QStringLiteral("/AT-KTR.EXE");
    EXPECT_EQ(execucao.saida.trimmed(), pacote);
    EXPECT_EQ(Arquivos(saida), (QStringList{"AT-KTR.EXE", "versoes.ini"}));

    // The platform's reader finds the same bytes the copy takes out.
    const auto modulo = plataforma::PeImage::Abre(pacote);
    EXPECT_EQ(modulo.VersaoArquivo()->Texto(), QStringLiteral("5.3.0.1"));
    const std::optional<QByteArray> recurso =
        modulo.Recurso(plataforma::RT_RCDATA, QStringLiteral("ZIPDATA"));
    ASSERT_TRUE(recurso);
    const QString copia = Sandbox::NovaPasta(QStringLiteral("copia")) + QStringLiteral("/KTR-DADOS.ZIP");
    compactacao::ExtraiZipData(pacote, copia);
    EXPECT_EQ(LeArquivo(copia), *recurso);

    const QString extraido = ExtraiDados(pacote, QStringLiteral("lakrun"));
    EXPECT_EQ(Arquivos(extraido), (QStringList{"KTR.EXE", "KTR.ZIP"}));
    EXPECT_EQ(LeArquivo(extraido + QStringLiteral("/KTR.EXE")), programa);
    const compactacao::ArquivoZip relatorios =
        compactacao::ArquivoZip::Abre(extraido + QStringLiteral("/KTR.ZIP"));
    EXPECT_EQ(relatorios.Nomes(), (QStringList{"sub/caixa.rpt", "vendas.rpt"}));
    EXPECT_EQ(relatorios.Entradas()[0].cifra, 0) << "the reports archive has no password";

    const auto ini = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));
    EXPECT_EQ(ini.LeTexto("KTR", "Versao"), QStringLiteral("5.3.0.1"));
    EXPECT_EQ(ini.LeTexto("KTR", "DB"), QStringLiteral("121"));
    EXPECT_EQ(
        ini.LeTexto("KTR", "Sha256"),
        QString::fromLatin1(QCryptographicHash::hash(LeArquivo(pacote), QCryptographicHash::Sha256).toHex()));
}

TEST_F(PacoteTest, TheServerPublishesThePackageAtOnceAndASecondBuildReplacesItsSection) {
    suporte::GravaArquivo(
        saida + QStringLiteral("/versoes.ini"),
        "; do fabricante\r\n[BQ]\r\nVersao=1.0.0.0\r\nDB=3\r\nData=2024-01-02 03:04:05\r\n");
    ASSERT_EQ(Pacote({"--sigla", "KTR", "--executavel", executavel, "--versao", "1.0.0.1", "--db", "5",
                      "--saida", saida})
                  .codigo,
              0);
    ASSERT_EQ(Pacote({"--sigla", "KTR", "--executavel", executavel, "--versao", "1.0.0.2", "--db", "6",
                      "--saida", saida})
                  .codigo,
              0);
    const auto ini = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));
    EXPECT_EQ(ini.Secoes(), (QStringList{"BQ", "KTR"}));
    EXPECT_EQ(ini.LeTexto("KTR", "Versao"), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(ini.LeTexto("BQ", "Versao"), QStringLiteral("1.0.0.0"));

    suporte::ServidorRenovex servidor({"--pasta", saida});
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "--noproxy", "*", servidor.Url() + "/versoes.asp"});
    ASSERT_TRUE(curl.waitForFinished(60000));
    const QString catalogo = QString::fromUtf8(curl.readAllStandardOutput());
    EXPECT_TRUE(catalogo.contains(QStringLiteral("Sigla=\"KTR\" DB=\"6\""))) << catalogo.toStdString();
    EXPECT_TRUE(catalogo.contains(QStringLiteral("Versao=\"1.0.0.2\""))) << catalogo.toStdString();
}

TEST_F(PacoteTest, ThePasswordComesFromTheSetting) {
    plataforma::RegistryStore(plataforma::RaizRegistro::CurrentUser)
        .GravaValor("Software\\Orvanta\\Renovex", "SenhaPacote",
                    plataforma::ValorRegistro::Texto("outra-senha"));
    ASSERT_EQ(Pacote({"--sigla", "KTR", "--executavel", executavel, "--saida", saida}).codigo, 0);
    const QString pacote = saida + QStringLiteral("/AT-KTR.EXE");
    EXPECT_THROW(ExtraiDados(pacote, QStringLiteral("lakrun")), EOrvErro);
    EXPECT_EQ(LeArquivo(ExtraiDados(pacote, QStringLiteral("outra-senha")) + QStringLiteral("/KTR.EXE")),
              programa);
}

TEST_F(PacoteTest, ClearErrorsAndNothingHalfWritten) {
    suporte::GravaArquivo(saida + QStringLiteral("/versoes.ini"), "[BQ]\r\nVersao=1.0.0.0\r\n");
    const QByteArray iniAntes = LeArquivo(saida + QStringLiteral("/versoes.ini"));
    const QString arquivoComum = entrada + QStringLiteral("/rel/vendas.rpt");
    struct Caso {
        QStringList argumentos;
        QString erro;
    };
    const Caso casos[] = {
        {{"--sigla", "XYZ", "--executavel", executavel, "--saida", saida}, "Sigla desconhecida: XYZ"},
        {{"--sigla", "KTR", "--executavel", entrada + "/falta.exe", "--saida", saida},
         "Arquivo não encontrado"},
        {{"--sigla", "KTR", "--executavel", executavel, "--relatorios", entrada + "/falta.zip", "--saida",
          saida},
         "Arquivo não encontrado"},
        {{"--sigla", "KTR", "--executavel", executavel, "--saida", arquivoComum + "/sub"}, "Pasta de saída"},
        {{"--sigla", "KTR", "--executavel", executavel, "--saida", "/proc"}, "/proc"},
        {{"--sigla", "KTR", "--executavel", executavel, "--versao", "1.2.3", "--saida", saida},
         "Versão inválida"},
        {{"--sigla", "KTR", "--saida", saida}, "obrigatórios"},
        {{"--sigla", "KTR", "--executavel", executavel, "--senha", "x", "--saida", saida},
         "Opção desconhecida: --senha (--help)"},
        {{"--sigla", "KTR", "--executavel", executavel, "--saida"}, "Falta o valor de --saida"},
        {{"--sigla", "KTR", "--executavel", executavel, "--db", "6x", "--saida", saida},
         "--db espera um número: 6x"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(' ').toStdString());
        const Execucao execucao = Pacote(caso.argumentos);
        EXPECT_EQ(execucao.codigo, 1);
        EXPECT_TRUE(execucao.erro.contains(caso.erro)) << execucao.erro.toStdString();
        EXPECT_EQ(Arquivos(saida), QStringList{"versoes.ini"});
        EXPECT_EQ(LeArquivo(saida + QStringLiteral("/versoes.ini")), iniAntes);
    }
    EXPECT_EQ(Pacote({"--help"}).codigo, 0);
}

TEST(ExtraiZipData, APackageWithoutZipdataIsNamedInTheError) {
    const QString pasta = Sandbox::NovaPasta(QStringLiteral("pacotes"));
    plataforma::PeWriter sem;
    sem.AdicionaRcData(QStringLiteral("OUTRO"), "x");
    sem.Grava(pasta + QStringLiteral("/AT-BQ.EXE"));
    suporte::GravaArquivo(pasta + QStringLiteral("/AT-DW.EXE"), "MZ nada mais");
    for (const QString& nome : {QStringLiteral("AT-BQ.EXE"), QStringLiteral("AT-DW.EXE")}) {
        try {
            compactacao::ExtraiZipData(pasta + QLatin1Char('/') + nome, pasta + QStringLiteral("/dados.zip"));
            ADD_FAILURE() << "no error";
        } catch (const EFormatoInvalido& erro) {
            EXPECT_TRUE(erro.Mensagem().contains(pasta + QLatin1Char('/') + nome))
                << erro.Mensagem().toStdString();
        }
    }
}

} // namespace
