#include "sistemas/DeclaracaoPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/ChaveEd25519.h"
#include "sistemas/VerificacaoPacote.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QCryptographicHash>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

const QString Digesto = QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

DeclaracaoPacote Exemplo() {
    return {QStringLiteral("KTR"),
            QStringLiteral("5.3.0.1"),
            121,
            QStringLiteral("2024-05-17 10:30:05"),
            20971520,
            Digesto};
}

struct Saida {
    int codigo = -1;
    QByteArray saida;
    QByteArray erros;
};

// A shell line of the maker's own tools, in a folder of its own.
Saida Shell(const QString& Pasta, const QString& Linha) {
    QProcess processo;
    processo.setWorkingDirectory(Pasta);
    processo.start(QStringLiteral("sh"), {QStringLiteral("-c"), Linha});
    EXPECT_TRUE(processo.waitForFinished(60000));
    return {processo.exitCode(), processo.readAllStandardOutput(), processo.readAllStandardError()};
}

} // namespace

TEST(DeclaracaoPacote, TextIsFixedLinesInAFixedOrder) {
    EXPECT_EQ(TextoDeclaracao(Exemplo()), QByteArray("renovex-declaracao-pacote 1\n"
                                                     "Sigla=KTR\n"
                                                     "Versao=5.3.0.1\n"
                                                     "DB=121\n"
                                                     "Data=2024-05-17 10:30:05\n"
                                                     "Tamanho=20971520\n"
                                                     "Sha256=" +
                                                     Digesto.toLatin1() + "\n"));
    DeclaracaoPacote maiuscula = Exemplo();
    maiuscula.Sha256 = Digesto.toUpper();
    EXPECT_EQ(TextoDeclaracao(maiuscula), TextoDeclaracao(Exemplo()))
        << "the digest is written in lower case";
}

// With deltas the statement also binds the files the workstation rebuilds;
// its first line says so, and without them the text is version 1 exactly.
TEST(DeclaracaoPacote, DeltasMakeVersionTwoWithTheRebuiltFilesDigests) {
    const QString executavel(64, QLatin1Char('e'));
    const QString relatorios(64, QLatin1Char('a'));
    DeclaracaoPacote comRelatorios = Exemplo();
    comRelatorios.Sha256Executavel = executavel.toUpper();
    comRelatorios.Sha256Relatorios = relatorios;
    DeclaracaoPacote semRelatorios = Exemplo();
    semRelatorios.Sha256Executavel = executavel;
    const QByteArray meio = "Sigla=KTR\nVersao=5.3.0.1\nDB=121\nData=2024-05-17 10:30:05\nTamanho=20971520\n"
                            "Sha256=" +
                            Digesto.toLatin1() + "\nSha256Executavel=" + executavel.toLatin1() + "\n";
    EXPECT_EQ(TextoDeclaracao(comRelatorios),
              "renovex-declaracao-pacote 2\n" + meio + "Sha256Relatorios=" + relatorios.toLatin1() + "\n");
    EXPECT_EQ(TextoDeclaracao(semRelatorios), "renovex-declaracao-pacote 2\n" + meio + "Sha256Relatorios=\n");

    // A signature of one version never passes for the other.
    const ParChavesEd25519 par = GeraParChaves();
    const QString assinatura =
        QString::fromLatin1(AssinaEd25519(par.privadaPem, TextoDeclaracao(semRelatorios)).toHex());
    const ChavesPublicas chaves{{par.publica}, {}};
    EXPECT_EQ(VerificaAssinatura(semRelatorios, assinatura, chaves), QString());
    EXPECT_NE(VerificaAssinatura(Exemplo(), assinatura, chaves), QString())
        << "digest of the program dropped";
    EXPECT_NE(VerificaAssinatura(comRelatorios, assinatura, chaves), QString()) << "reports added";
}

TEST(DeclaracaoPacote, WhatCannotBeWrittenUnambiguouslyIsRefused) {
    struct Caso {
        const char* nome;
        void (*altera)(DeclaracaoPacote&);
        const char* problema;
    };
    const Caso casos[] = {
        {"unknown acronym", [](DeclaracaoPacote& d) { d.Sigla = "XYZ"; }, "Sigla desconhecida"},
        {"acronym in other case", [](DeclaracaoPacote& d) { d.Sigla = "ktr"; }, "Sigla desconhecida"},
        {"empty version", [](DeclaracaoPacote& d) { d.Versao.clear(); }, "Versao inválida"},
        {"line feed in version", [](DeclaracaoPacote& d) { d.Versao = "1.0\nDB=999"; }, "Versao inválida"},
        {"quote in version", [](DeclaracaoPacote& d) { d.Versao = "1.0\" Sigla=\"BQ"; }, "Versao inválida"},
        {"tag end in version", [](DeclaracaoPacote& d) { d.Versao = "1.0>"; }, "Versao inválida"},
        {"unicode line separator", [](DeclaracaoPacote& d) { d.Versao = QString(QChar::LineSeparator); },
         "Versao inválida"},
        {"date without leading zeros", [](DeclaracaoPacote& d) { d.Data = "2024-5-17 10:30:05"; },
         "Data inválida"},
        {"date with other separators", [](DeclaracaoPacote& d) { d.Data = "2024/05/17 10:30:05"; },
         "Data inválida"},
        {"impossible date", [](DeclaracaoPacote& d) { d.Data = "2024-02-30 10:30:05"; }, "Data inválida"},
        {"impossible time", [](DeclaracaoPacote& d) { d.Data = "2024-05-17 24:00:00"; }, "Data inválida"},
        {"date with a tail", [](DeclaracaoPacote& d) { d.Data = "2024-05-17 10:30:05x"; }, "Data inválida"},
        {"negative size", [](DeclaracaoPacote& d) { d.Tamanho = -1; }, "Tamanho inválido"},
        {"short digest", [](DeclaracaoPacote& d) { d.Sha256.chop(1); }, "Sha256 inválido"},
        {"program digest not hex", [](DeclaracaoPacote& d) { d.Sha256Executavel = QString(64, 'g'); },
         "Sha256Executavel inválido"},
        {"reports without the program", [](DeclaracaoPacote& d) { d.Sha256Relatorios = Digesto; },
         "Sha256Relatorios inválido"},
        {"reports digest short",
         [](DeclaracaoPacote& d) {
             d.Sha256Executavel = Digesto;
             d.Sha256Relatorios = Digesto.left(63);
         },
         "Sha256Relatorios inválido"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        DeclaracaoPacote declaracao = Exemplo();
        caso.altera(declaracao);
        EXPECT_TRUE(ProblemaDeclaracao(declaracao).startsWith(QString::fromUtf8(caso.problema)))
            << ProblemaDeclaracao(declaracao).toStdString();
        EXPECT_THROW(TextoDeclaracao(declaracao), EFormatoInvalido);
    }
    EXPECT_EQ(ProblemaDeclaracao(Exemplo()), QString());
    DeclaracaoPacote limites = Exemplo();
    limites.Versao = QStringLiteral("2024.1 beta ção");
    limites.DB = -3;
    limites.Tamanho = 0;
    limites.Data = QStringLiteral("2024-02-29 23:59:59");
    EXPECT_EQ(ProblemaDeclaracao(limites), QString());
}

// The maker may sign with plain openssl, as the README says, and any
// Ed25519 verifier accepts what our tool signs: the two are the same message
// and the same signature scheme.
TEST(DeclaracaoPacote, OpensslSignsAndVerifiesTheSameStatements) {
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("openssl"));
    ASSERT_EQ(Shell(pasta, "openssl genpkey -algorithm ed25519 -out chave-privada.pem").codigo, 0);
    const QByteArray privada = suporte::LeArquivo(pasta + QStringLiteral("/chave-privada.pem"));
    // The public line exactly as the README makes it.
    const Saida linha =
        Shell(pasta, "openssl pkey -in chave-privada.pem -pubout -outform DER | tail -c 32 | base64");
    ASSERT_EQ(linha.codigo, 0) << linha.erros.toStdString();
    const std::optional<QByteArray> publica = ChavePublicaDoTexto(QString::fromLatin1(linha.saida));
    ASSERT_TRUE(publica);
    EXPECT_EQ(*publica, ChavePublicaDaPrivada(privada));

    // openssl signs the statement the README's printf writes; we accept it.
    suporte::GravaArquivo(pasta + QStringLiteral("/AT-KTR.EXE"), "o pacote");
    const Saida assinada = Shell(
        pasta,
        "printf 'renovex-declaracao-pacote 1\\nSigla=%s\\nVersao=%s\\nDB=%s\\nData=%s\\nTamanho=%s\\n"
        "Sha256=%s\\n' KTR 5.3.0.1 121 '2024-05-17 10:30:05' $(stat -c %s AT-KTR.EXE) "
        "$(sha256sum AT-KTR.EXE | cut -d' ' -f1) > declaracao.txt && "
        "openssl pkeyutl -sign -rawin -inkey chave-privada.pem -in declaracao.txt -out assinatura.bin && "
        "od -An -v -tx1 assinatura.bin | tr -d ' \\n'");
    ASSERT_EQ(assinada.codigo, 0) << assinada.erros.toStdString();
    DeclaracaoPacote declaracao = Exemplo();
    declaracao.Tamanho = 8;
    declaracao.Sha256 =
        QString::fromLatin1(QCryptographicHash::hash("o pacote", QCryptographicHash::Sha256).toHex());
    EXPECT_EQ(TextoDeclaracao(declaracao), suporte::LeArquivo(pasta + QStringLiteral("/declaracao.txt")));
    EXPECT_EQ(VerificaAssinatura(declaracao, QString::fromLatin1(assinada.saida), {{*publica}, {}}),
              QString());

    // We sign; openssl pkeyutl -verify -rawin accepts, and refuses a changed statement.
    suporte::GravaArquivo(pasta + QStringLiteral("/nossa.bin"),
                          AssinaEd25519(privada, TextoDeclaracao(Exemplo())));
    suporte::GravaArquivo(pasta + QStringLiteral("/nossa.txt"), TextoDeclaracao(Exemplo()));
    DeclaracaoPacote outra = Exemplo();
    outra.DB = 122;
    suporte::GravaArquivo(pasta + QStringLiteral("/outra.txt"), TextoDeclaracao(outra));
    const QString verifica = QStringLiteral("openssl pkey -in chave-privada.pem -pubout -out publica.pem && "
                                            "openssl pkeyutl -verify -pubin -inkey publica.pem -rawin -in %1 "
                                            "-sigfile nossa.bin");
    const Saida aceita = Shell(pasta, verifica.arg("nossa.txt"));
    EXPECT_EQ(aceita.codigo, 0) << aceita.saida.toStdString() << aceita.erros.toStdString();
    EXPECT_NE(Shell(pasta, verifica.arg("outra.txt")).codigo, 0);
}

TEST(ChaveEd25519, KeysSignaturesAndWhatIsNoKey) {
    const ParChavesEd25519 par = GeraParChaves();
    EXPECT_TRUE(par.privadaPem.startsWith("-----BEGIN PRIVATE KEY-----"));
    EXPECT_EQ(par.publica.size(), TamanhoChavePublica);
    EXPECT_EQ(ChavePublicaDaPrivada(par.privadaPem), par.publica);
    EXPECT_NE(GeraParChaves().publica, par.publica);

    const QByteArray assinatura = AssinaEd25519(par.privadaPem, "mensagem");
    EXPECT_EQ(assinatura.size(), TamanhoAssinatura);
    EXPECT_TRUE(VerificaEd25519(par.publica, "mensagem", assinatura));
    EXPECT_FALSE(VerificaEd25519(par.publica, "mensagen", assinatura));
    QByteArray trocada = assinatura;
    trocada[10] = static_cast<char>(trocada[10] ^ 1);
    EXPECT_FALSE(VerificaEd25519(par.publica, "mensagem", trocada));
    EXPECT_FALSE(VerificaEd25519(par.publica.left(31), "mensagem", assinatura));
    EXPECT_FALSE(VerificaEd25519(par.publica, "mensagem", assinatura + '\0'));

    // An RSA key, a key under a pass phrase and plain text are no Ed25519 key.
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("chaves"));
    ASSERT_EQ(Shell(pasta, "openssl genpkey -algorithm rsa -pkeyopt rsa_keygen_bits:1024 -out rsa.pem && "
                           "openssl genpkey -algorithm ed25519 -aes256 -pass pass:segredo -out senha.pem")
                  .codigo,
              0);
    for (const QByteArray& chave :
         {suporte::LeArquivo(pasta + QStringLiteral("/rsa.pem")),
          suporte::LeArquivo(pasta + QStringLiteral("/senha.pem")), QByteArray("texto")}) {
        EXPECT_THROW(AssinaEd25519(chave, "mensagem"), EOrvErro);
        EXPECT_THROW(ChavePublicaDaPrivada(chave), EOrvErro);
    }
}
