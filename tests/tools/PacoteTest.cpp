#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "platform/PeImage.h"
#include "platform/RegistryStore.h"
#include "sistemas/VerificacaoPacote.h"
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
#include <sys/stat.h>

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

// The maker's key pair, made by the tool in a folder of its own.
struct ChavesDoFabricante {
    QString pasta = Sandbox::NovaPasta(QStringLiteral("chaves"));
    QString privada = pasta + QStringLiteral("/chave-privada.pem");
    QString publica = pasta + QStringLiteral("/chave-publica.txt");

    ChavesDoFabricante() {
        const Execucao gerada = Pacote({"--gera-chave", pasta});
        EXPECT_EQ(gerada.codigo, 0) << gerada.erro.toStdString();
        EXPECT_EQ(gerada.saida, privada + QLatin1Char('\n') + publica + QLatin1Char('\n'));
    }
    ChavesPublicas Fixadas() const {
        return InterpretaChavesPublicas({QString::fromLatin1(LeArquivo(publica))});
    }
};

unsigned ModoDe(const QString& Arquivo) {
    struct stat estado {};
    EXPECT_EQ(::stat(QFile::encodeName(Arquivo).constData(), &estado), 0);
    return estado.st_mode & 07777;
}

// The statement of a published package, as the updater builds it from the
// catalogue: the section's values and the file's own size and digest.
DeclaracaoPacote DeclaracaoPublicada(const QString& Pasta, const QString& Sigla, const QString& Pacote) {
    const auto ini = plataforma::ArquivoIni::Le(Pasta + QStringLiteral("/versoes.ini"));
    const QByteArray bytes = LeArquivo(Pasta + QLatin1Char('/') + Pacote);
    return {Sigla,
            ini.LeTexto(Sigla, "Versao"),
            ini.LeTexto(Sigla, "DB").toInt(),
            ini.LeTexto(Sigla, "Data"),
            bytes.size(),
            QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())};
}

QString AssinaturaPublicada(const QString& Pasta, const QString& Sigla) {
    return plataforma::ArquivoIni::Le(Pasta + QStringLiteral("/versoes.ini")).LeTexto(Sigla, "Assinatura");
}

TEST_F(PacoteTest, MakesAKeyPairOnceAndSignsThePackageItBuilds) {
    const ChavesDoFabricante chaves;
    EXPECT_EQ(ModoDe(chaves.privada), 0600u);
    EXPECT_TRUE(LeArquivo(chaves.privada).startsWith("-----BEGIN PRIVATE KEY-----"));
    const QByteArray publica = LeArquivo(chaves.publica);
    EXPECT_EQ(publica.size(), 45) << "one line of base64 of 32 bytes";
    ASSERT_EQ(chaves.Fixadas().Validas.size(), 1u);

    // A second pair never replaces the first.
    const QByteArray privada = LeArquivo(chaves.privada);
    const Execucao outra = Pacote({"--gera-chave", chaves.pasta});
    EXPECT_EQ(outra.codigo, 1);
    EXPECT_TRUE(outra.erro.contains(QStringLiteral("já existe"))) << outra.erro.toStdString();
    EXPECT_EQ(LeArquivo(chaves.privada), privada);
    EXPECT_EQ(LeArquivo(chaves.publica), publica);

    const Execucao execucao = Pacote({"--sigla", "KTR", "--executavel", executavel, "--versao", "5.3.0.1",
                                      "--db", "121", "--chave-privada", chaves.privada, "--saida", saida});
    ASSERT_EQ(execucao.codigo, 0) << execucao.erro.toStdString();
    const QString assinatura = AssinaturaPublicada(saida, "KTR");
    EXPECT_EQ(assinatura.size(), 128);
    EXPECT_EQ(assinatura, assinatura.toLower());
    const DeclaracaoPacote declaracao = DeclaracaoPublicada(saida, "KTR", "AT-KTR.EXE");
    EXPECT_EQ(declaracao.Versao, QStringLiteral("5.3.0.1"));
    EXPECT_EQ(VerificaAssinatura(declaracao, assinatura, chaves.Fixadas()), QString());

    // An independent verifier, given only the public line the maker pins
    // (made a key file with the fixed DER prefix of an Ed25519 public key).
    suporte::GravaArquivo(saida + QStringLiteral("/declaracao.txt"), TextoDeclaracao(declaracao));
    suporte::GravaArquivo(saida + QStringLiteral("/assinatura.bin"),
                          QByteArray::fromHex(assinatura.toLatin1()));
    suporte::GravaArquivo(saida + QStringLiteral("/publica.der"),
                          QByteArray::fromHex("302a300506032b6570032100") + QByteArray::fromBase64(publica));
    QProcess openssl;
    openssl.setWorkingDirectory(saida);
    openssl.start(QStringLiteral("openssl"),
                  {"pkeyutl", "-verify", "-pubin", "-inkey", "publica.der", "-keyform", "DER", "-rawin",
                   "-in", "declaracao.txt", "-sigfile", "assinatura.bin"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    EXPECT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
}

TEST_F(PacoteTest, SignsAPackageAlreadyPublishedKeepingTheRestOfTheFile) {
    const ChavesDoFabricante chaves;
    ASSERT_EQ(Pacote({"--sigla", "BQ", "--executavel", executavel, "--saida", saida}).codigo, 0);
    ASSERT_EQ(Pacote({"--sigla", "KTR", "--executavel", executavel, "--db", "7", "--saida", saida}).codigo,
              0);
    EXPECT_EQ(AssinaturaPublicada(saida, "KTR"), QString()) << "built without a key";
    const auto antes = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));

    const Execucao execucao =
        Pacote({"--assina", saida + QStringLiteral("/AT-KTR.EXE"), "--chave-privada", chaves.privada});
    ASSERT_EQ(execucao.codigo, 0) << execucao.erro.toStdString();
    EXPECT_EQ(execucao.saida.trimmed(), saida + QStringLiteral("/AT-KTR.EXE"));
    const auto depois = plataforma::ArquivoIni::Le(saida + QStringLiteral("/versoes.ini"));
    EXPECT_EQ(depois.Chaves("KTR"), (QStringList{"Versao", "DB", "Data", "Sha256", "Assinatura"}));
    for (const char* chave : {"Versao", "DB", "Data", "Sha256"}) {
        EXPECT_EQ(depois.LeTexto("KTR", chave), antes.LeTexto("KTR", chave)) << chave;
    }
    EXPECT_EQ(depois.Chaves("BQ"), antes.Chaves("BQ"));
    EXPECT_EQ(VerificaAssinatura(DeclaracaoPublicada(saida, "KTR", "AT-KTR.EXE"),
                                 AssinaturaPublicada(saida, "KTR"), chaves.Fixadas()),
              QString());
}

TEST_F(PacoteTest, KeysAndSignaturesClearErrorsAndNothingWritten) {
    const ChavesDoFabricante chaves;
    ASSERT_EQ(Pacote({"--sigla", "KTR", "--executavel", executavel, "--saida", saida}).codigo, 0);
    const QByteArray iniAntes = LeArquivo(saida + QStringLiteral("/versoes.ini"));
    const QByteArray pacoteAntes = LeArquivo(saida + QStringLiteral("/AT-KTR.EXE"));
    const QString legivel = entrada + QStringLiteral("/legivel.pem");
    ASSERT_TRUE(QFile::copy(chaves.privada, legivel));
    ASSERT_TRUE(QFile::setPermissions(legivel, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                   QFile::ReadOther));
    const QString naoChave = entrada + QStringLiteral("/nao-chave.pem");
    suporte::GravaArquivo(naoChave, "-----BEGIN PRIVATE KEY-----\nnada\n-----END PRIVATE KEY-----\n");
    ASSERT_TRUE(QFile::setPermissions(naoChave, QFile::ReadOwner | QFile::WriteOwner));
    const QString pacote = saida + QStringLiteral("/AT-KTR.EXE");
    const QString semSecao = saida + QStringLiteral("/AT-BQ.EXE");
    suporte::GravaArquivo(semSecao, "pacote sem seção");
    const QString outroNome = saida + QStringLiteral("/KTR.EXE");
    suporte::GravaArquivo(outroNome, "nome de programa, não de pacote");
    struct Caso {
        QStringList argumentos;
        QString erro;
    };
    const Caso casos[] = {
        {{"--sigla", "KTR", "--executavel", executavel, "--chave-privada", legivel, "--saida", saida},
         "pode ser lida por outros usuários"},
        {{"--sigla", "KTR", "--executavel", executavel, "--chave-privada", naoChave, "--saida", saida},
         "não é uma chave Ed25519"},
        {{"--sigla", "KTR", "--executavel", executavel, "--chave-privada", entrada + "/falta.pem", "--saida",
          saida},
         "Não foi possível ler a chave privada"},
        {{"--assina", pacote, "--chave-privada", legivel}, "pode ser lida por outros usuários"},
        {{"--assina", pacote}, "--assina precisa de --chave-privada"},
        {{"--assina", pacote, "--chave-privada", chaves.privada, "--saida", saida}, "--assina só se combina"},
        {{"--assina", semSecao, "--chave-privada", chaves.privada},
         "A seção [BQ] de versoes.ini não tem Versao"},
        {{"--assina", outroNome, "--chave-privada", chaves.privada}, "KTR.EXE não é o nome do pacote"},
        {{"--gera-chave", saida, "--chave-privada", chaves.privada}, "--gera-chave não se combina"},
        {{"--gera-chave", entrada + "/falta"}, "Pasta não encontrada"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.argumentos.join(' ').toStdString());
        const Execucao execucao = Pacote(caso.argumentos);
        EXPECT_EQ(execucao.codigo, 1);
        EXPECT_TRUE(execucao.erro.contains(caso.erro)) << execucao.erro.toStdString();
        EXPECT_EQ(Arquivos(saida), (QStringList{"AT-BQ.EXE", "AT-KTR.EXE", "KTR.EXE", "versoes.ini"}));
        EXPECT_EQ(LeArquivo(saida + QStringLiteral("/versoes.ini")), iniAntes);
        EXPECT_EQ(LeArquivo(pacote), pacoteAntes);
    }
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
