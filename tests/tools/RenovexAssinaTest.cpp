/*
 * Runs the renovex-assina program as a child process and checks, through its exit code, its output
 * streams and the files it leaves behind, how it lists and picks certificates, signs XML documents
 * in batches and reports failures. Each test gets a fresh certificate bank from SetUp, with two
 * file certificates for one CNPJ and one token certificate, plus empty input and output folders.
 * Grava writes the inputs, Executa runs the program, and Le, the file listing and EsperaVerificado
 * judge what was written. Signatures are checked by an independent xmlsec run against the bank's
 * authority file.
 */
#include "certs/BancoCertificados.h"
#include "certs/Xmlsec.h"
#include "support/Sandbox.h"
#include "tools/ExecutaFerramenta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

using certs_teste::BancoCertificados;
using certs_teste::Modelo;
using certs_teste::OidCNPJ;

namespace {

// Builds the program path from the sandbox binaries folder and passes the optional bytes as its
// standard input, which is how a token PIN reaches it. A fresh QProcess is used for each call, so
// runs share no state.
Resultado Executa(const QStringList& argumentos, const QByteArray& entrada = {}) {
    QProcess processo;
    return ExecutaFerramenta(processo, suporte::Sandbox::PastaBinarios() + QStringLiteral("/renovex-assina"),
                             argumentos, entrada);
}

// The Id becomes "NFe" plus the number, so Nota(3) has Id NFe3 and matches --uri #NFe3. The holder
// name has a bare "& ", which is replaced with "&amp; " so the XML stays well formed. The
// non-ASCII text is encoded as UTF-8, and the empty Signature element is the slot the signer
// fills.
QByteArray Nota(int Numero) {
    return QStringLiteral(
               "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe%1\" versao=\"4.00\">"
               "<emit><xNome>Açougue Boi & Cia</xNome></emit><det nItem=\"1\"><prod><xProd>Picanha"
               "</xProd></prod></det></infNFe><Signature/></NFe>")
        .arg(Numero)
        .replace(QLatin1String("& "), QLatin1String("&amp; "))
        .toUtf8();
}

// The open result is not checked, and the full path is returned so it can go straight into an
// argument list.
QString Grava(const QString& Pasta, const QString& Nome, const QByteArray& Conteudo) {
    const QString arquivo = Pasta + QLatin1Char('/') + Nome;
    QFile saida(arquivo);
    saida.open(QIODevice::WriteOnly);
    saida.write(Conteudo);
    return arquivo;
}

// Returns an empty string when the file cannot be opened, so comparing a missing output with a
// real one fails instead of throwing.
QString Le(const QString& Arquivo) {
    QFile entrada(Arquivo);
    return entrada.open(QIODevice::ReadOnly) ? QString::fromUtf8(entrada.readAll()) : QString();
}

class RenovexAssina : public testing::Test {
protected:
    // Both A1 certificates carry CNPJ 11222333000181. The second one has inicioDias -400 and
    // fimDias -10, so choosing by CNPJ must skip it. The token certificate has its own CNPJ, so it
    // is reached only by its own number or its serial.
    void SetUp() override {
        banco.Adiciona(Modelo{.nome = "PADARIA ATUAL",
                              .serial = "0C01",
                              .outrosNomes = {{OidCNPJ, "11222333000181"}},
                              .bitsRsa = 2048});
        banco.Adiciona(Modelo{.nome = "PADARIA VENCIDA",
                              .serial = "0C03",
                              .inicioDias = -400,
                              .fimDias = -10,
                              .outrosNomes = {{OidCNPJ, "11222333000181"}},
                              .bitsRsa = 2048});
        banco.AdicionaNoToken(Modelo{.nome = "MERCADO TOKEN",
                                     .serial = "0C02",
                                     .outrosNomes = {{OidCNPJ, "11444777000161"}},
                                     .bitsRsa = 2048});
        entradas = suporte::Sandbox::NovaPasta(QStringLiteral("entradas"));
        saida = suporte::Sandbox::NovaPasta(QStringLiteral("saida"));
    }

    // Verifies the file as read back from disk, so a half-written output fails here. The failure
    // message carries the path and xmlsec's own report.
    void EsperaVerificado(const QString& Arquivo) const {
        const auto resultado =
            certs_teste::VerificaComXmlsec(Le(Arquivo), banco.ArquivoAutoridade(), "infNFe");
        EXPECT_TRUE(resultado.Ok) << Arquivo.toStdString() << '\n' << resultado.Saida.toStdString();
    }

    BancoCertificados banco;
    QString entradas;
    QString saida;
};

} // namespace

// The listing has one header and one row per certificate, so three certificates give four
// non-empty lines. The validity dates depend on when the bank was made, so only the start of each
// row up to the titular and the serial at its end are compared.
TEST_F(RenovexAssina, ListsTheCertificatesWithAKey) {
    const Resultado resultado = Executa({QStringLiteral("--lista")});
    ASSERT_EQ(resultado.codigo, 0) << resultado.erros.toStdString();
    QStringList linhas = resultado.saida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 4) << resultado.saida.toStdString();
    EXPECT_EQ(linhas.takeFirst(), QStringLiteral("Tipo\tCPF/CNPJ\tTitular\tValido de\tValido ate\tSerial"));
    // Once the header is taken off, sorting puts ATUAL before VENCIDA, and both A1 rows before A3.
    // That is why the serials below are in the order 0C01, 0C03, 0C02.
    linhas.sort();
    const QStringList esperadas = {"A1\t11.222.333/0001-81\tPADARIA ATUAL\t",
                                   "A1\t11.222.333/0001-81\tPADARIA VENCIDA\t",
                                   "A3\t11.444.777/0001-61\tMERCADO TOKEN\t"};
    const QStringList seriais = {"0C01", "0C03", "0C02"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(linhas[i].startsWith(esperadas[i])) << linhas[i].toStdString();
        EXPECT_TRUE(linhas[i].endsWith(QLatin1Char('\t') + seriais[i])) << linhas[i].toStdString();
    }
}

// One run signs many documents; the ones that fail leave nothing behind and
// do not stop the others.
TEST_F(RenovexAssina, SignsManyAndSkipsTheFailuresWithoutOutput) {
    // The CNPJ is given with punctuation and names two certificates, so this also checks that a
    // holder with an expired certificate still signs.
    QStringList argumentos = {
        "--certificado", "11.222.333/0001-81", "--elemento", "infNFe", "--uri", "#NFe1", "--hash", "sha1"};
    argumentos << Grava(entradas, QStringLiteral("nota1.xml"), Nota(1));
    // Well-formed but with no Signature element, so it must be refused.
    argumentos << Grava(entradas, QStringLiteral("sem-marca.xml"), "<NFe><infNFe Id=\"NFe1\"/></NFe>");
    argumentos << entradas + QStringLiteral("/nao-existe.xml");
    // The three prefixed bytes make this input differ from nota1 while its content, and so its Id,
    // stays the same.
    argumentos << Grava(entradas, QStringLiteral("nota2.xml"), "\xEF\xBB\xBF" + Nota(1));
    argumentos << QStringLiteral("--saida") << saida;

    const Resultado resultado = Executa(argumentos);
    // Exit code 1 means at least one document failed. The count line says 2 of 4, one for the
    // missing marker and one for the unreadable path.
    EXPECT_EQ(resultado.codigo, 1);
    EXPECT_TRUE(
        resultado.erros.contains(QStringLiteral("sem-marca.xml: Tag de assinatura Signature não encontrada")))
        << resultado.erros.toStdString();
    EXPECT_TRUE(resultado.erros.contains(QStringLiteral("nao-existe.xml: Erro ao ler")));
    EXPECT_TRUE(resultado.erros.contains(QStringLiteral("2 de 4 documento(s) não assinado(s)")));
    // Signed on every core, reported in the order given.
    EXPECT_LT(resultado.erros.indexOf(QStringLiteral("sem-marca.xml")),
              resultado.erros.indexOf(QStringLiteral("nao-existe.xml")));
    // Outputs keep their input names, and the two failures leave no file at all, not even an empty
    // one.
    EXPECT_EQ(QDir(saida).entryList(QDir::Files), (QStringList{"nota1.xml", "nota2.xml"}));
    EsperaVerificado(saida + QStringLiteral("/nota1.xml"));
    EsperaVerificado(saida + QStringLiteral("/nota2.xml"));
    // The valid certificate of that holder signed, not the expired one.
    const QString assinado = Le(saida + QStringLiteral("/nota1.xml"));
    // Follows from --hash sha1.
    EXPECT_TRUE(assinado.contains(QStringLiteral("xmldsig#rsa-sha1")));
    EXPECT_FALSE(resultado.erros.contains(QStringLiteral("expirar")));
}

// A document the signer refuses leaves no file; a signed one holds the
// person's text in its own encoding and gets the permissions of its input,
// within the umask, never wider.
TEST_F(RenovexAssina, OutputKeepsEncodingAndModeAndRefusalsLeaveNothing) {
    // With 20000 nested elements the depth is far past the 256-level limit the message names.
    const QByteArray profundo = "<NFe><infNFe Id=\"NFe3\">" + QByteArray("<e>").repeated(20000) +
                                QByteArray("</e>").repeated(20000) + "</infNFe><Signature/></NFe>";
    // The internal entities expand inside infNFe, so a refusal here must come from the DTD itself,
    // before any expansion.
    const QByteArray dtd = "<!DOCTYPE NFe [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><NFe>"
                           "<infNFe Id=\"NFe3\">&b;</infNFe><Signature/></NFe>";
    // The declared encoding is ISO-8859-1, and the text holds single high bytes that are not valid
    // UTF-8. The output must keep these exact bytes.
    const QByteArray latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><NFe "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe3\"><xNome>P\xE3o de "
        "a\xE7\xFA"
        "car</xNome></infNFe><Signature/></NFe>";
    const QString privada = Grava(entradas, QStringLiteral("privada.xml"), Nota(3));
    // 0600 on input, and the output must not be wider.
    ASSERT_TRUE(QFile::setPermissions(privada, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString aberta = Grava(entradas, QStringLiteral("aberta.xml"), latin1);
    const auto todas = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                       QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // 0666 on input, so the output mode is limited only by the umask.
    ASSERT_TRUE(QFile::setPermissions(aberta, todas));
    const Resultado resultado =
        Executa({"--certificado", "0C01", "--elemento", "infNFe", "--uri", "#NFe3",
                 Grava(entradas, QStringLiteral("profundo.xml"), profundo),
                 Grava(entradas, QStringLiteral("dtd.xml"), dtd), privada, aberta, "--saida", saida});

    EXPECT_EQ(resultado.codigo, 1);
    EXPECT_TRUE(resultado.erros.contains(QStringLiteral("profundo.xml: O XML passa de 256 níveis")))
        << resultado.erros.toStdString();
    EXPECT_TRUE(resultado.erros.contains(QStringLiteral("dtd.xml: O XML traz uma DTD interna")));
    EXPECT_EQ(QDir(saida).entryList(QDir::Files), (QStringList{"aberta.xml", "privada.xml"}));
    // The test user owns the file, so Qt reports the User bits together with the Owner bits for
    // the same 0600 mode.
    EXPECT_EQ(QFile::permissions(saida + QStringLiteral("/privada.xml")),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser);
    // umask can only be read by setting it, so it is set to 0 and then restored at once to the
    // value returned.
    const mode_t mascara = ::umask(0);
    ::umask(mascara);
    struct stat estado {};
    ASSERT_EQ(::stat(QFile::encodeName(saida + QStringLiteral("/aberta.xml")).constData(), &estado), 0);
    // For example, with umask 022 the expected mode is 0666 & ~022 = 0644. The 07777 mask drops
    // the file-type bits from st_mode.
    EXPECT_EQ(estado.st_mode & 07777, 0666 & ~mascara);

    QFile assinada(saida + QStringLiteral("/aberta.xml"));
    ASSERT_TRUE(assinada.open(QIODevice::ReadOnly));
    const QByteArray bytes = assinada.readAll();
    // The declaration and the raw bytes are checked before verification, so a re-encoding to UTF-8
    // would fail even if the signature held.
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    EXPECT_TRUE(bytes.contains("<xNome>P\xE3o de a\xE7\xFA"
                               "car</xNome>"));
    const auto verificado = certs_teste::VerificaComXmlsec(bytes, banco.ArquivoAutoridade(), "infNFe");
    EXPECT_TRUE(verificado.Ok) << verificado.Saida.toStdString();
}

// A second run into the same folder replaces each output whole: more
// outputs than the replaced files are freed in batches of, a document that
// fails now keeps the one signed before, and no temporary file stays.
TEST_F(RenovexAssina, ASecondRunReplacesEachOutputWholeOrLeavesItAsItWas) {
    // With 70 documents the run goes past any small batch, so replacing outputs has to work across
    // several groups.
    constexpr int Documentos = 70;
    QStringList argumentos = {"--certificado", "0C01", "--elemento", "infNFe", "--uri", "#NFe1"};
    for (int i = 0; i < Documentos; ++i)
        argumentos << Grava(entradas, QStringLiteral("nota%1.xml").arg(i), Nota(1));
    argumentos << QStringLiteral("--saida") << saida;
    // The first run must sign all 70 so there is an output for each name to replace.
    ASSERT_EQ(Executa(argumentos).codigo, 0);
    const QString antiga = Le(saida + QStringLiteral("/nota7.xml"));

    // nota7 loses its Signature element, so the second run refuses it and the old nota7 output
    // must survive byte for byte.
    Grava(entradas, QStringLiteral("nota7.xml"), "<NFe><infNFe Id=\"NFe1\"/></NFe>");
    QByteArray outra = Nota(1);
    // Changing only nota8's text shows that its output really was replaced, not just kept.
    outra.replace("Picanha", "Maminha");
    Grava(entradas, QStringLiteral("nota8.xml"), outra);
    const Resultado resultado = Executa(argumentos);

    EXPECT_EQ(resultado.codigo, 1);
    EXPECT_TRUE(resultado.erros.contains(QStringLiteral("1 de %1 documento(s)").arg(Documentos)))
        << resultado.erros.toStdString();
    EXPECT_EQ(Le(saida + QStringLiteral("/nota7.xml")), antiga);
    EXPECT_TRUE(Le(saida + QStringLiteral("/nota8.xml")).contains(QStringLiteral("Maminha")));
    EsperaVerificado(saida + QStringLiteral("/nota8.xml"));
    EsperaVerificado(saida + QStringLiteral("/nota69.xml"));
    // Counting hidden entries as well catches leftover temporary files. Exactly 70 entries means
    // one per input and nothing more.
    EXPECT_EQ(QDir(saida).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
              Documentos);
}

// Megabytes of documents go out to the disk while the run goes on: each
// output is still whole and signed when the run ends.
TEST_F(RenovexAssina, ARunOfSeveralMegabytesWritesEveryOutputWhole) {
    QByteArray itens;
    // Items are added until the body reaches 1200 << 10 = 1,228,800 bytes, so each input, and each
    // signed output, is larger than that.
    for (int i = 1; itens.size() < (1200 << 10); ++i)
        itens += QStringLiteral("<det nItem=\"%1\"><prod><xProd>Linguiça nº %1</xProd></prod></det>")
                     .arg(i)
                     .toUtf8();
    QStringList argumentos = {"--certificado", "0C01", "--elemento", "infNFe", "--uri", "#NFe1"};
    for (int i = 0; i < 4; ++i)
        argumentos << Grava(entradas, QStringLiteral("grande%1.xml").arg(i),
                            Nota(1).replace("<det nItem=\"1\">", itens + "<det nItem=\"0\">"));
    const Resultado resultado = Executa(argumentos << QStringLiteral("--saida") << saida);

    ASSERT_EQ(resultado.codigo, 0) << resultado.erros.toStdString();
    for (int i = 0; i < 4; ++i) {
        const QString assinado = saida + QStringLiteral("/grande%1.xml").arg(i);
        EXPECT_GT(QFileInfo(assinado).size(), 1200 << 10);
        EsperaVerificado(assinado);
    }
}

// The documents are read while the certificate opens; when it cannot be
// opened, the run ends with that error alone and writes nothing, not even its
// output folder.
TEST_F(RenovexAssina, NothingIsWrittenWhenTheCertificateCannotBeOpened) {
    const QString pasta = saida + QStringLiteral("/nova");
    // No --uri is given, and this CNPJ matches no certificate in the bank.
    QStringList argumentos = {"--certificado", "99.999.999/0001-99", "--elemento", "infNFe"};
    for (int i = 0; i < 50; ++i)
        argumentos << Grava(entradas, QStringLiteral("nota%1.xml").arg(i), Nota(1));
    argumentos << Grava(entradas, QStringLiteral("sem-marca.xml"), "<NFe><infNFe Id=\"NFe1\"/></NFe>");

    const Resultado resultado = Executa(argumentos << QStringLiteral("--saida") << pasta);

    EXPECT_EQ(resultado.codigo, 1);
    // The trimmed error output must equal this single message. So the sem-marca input, which would
    // fail on its own, is not reported, and no document was signed first.
    EXPECT_EQ(resultado.erros.trimmed(),
              QStringLiteral("ERRO: Nenhum certificado com chave privada para 99.999.999/0001-99 "
                             "(renovex-assina --lista)."));
    // The output folder is created only after the certificate opens.
    EXPECT_FALSE(QFileInfo::exists(pasta));
}

TEST_F(RenovexAssina, TokenPinComesFromStandardInputAndIsTriedOnce) {
    const QString entrada = Grava(entradas, QStringLiteral("nota.xml"), Nota(7));
    const QString destino = saida + QStringLiteral("/assinada.xml");
    // The serial is lowercase and still selects 0C02. --saida names a file here, because there is
    // a single input.
    const QStringList argumentos = {"--certificado", "0c02",    "--elemento", "NFe",
                                    entrada,         "--saida", destino};

    const Resultado errado = Executa(argumentos, "9999\n");
    EXPECT_EQ(errado.codigo, 1);
    EXPECT_TRUE(
        errado.erros.contains(QStringLiteral("O cartão/token do certificado digital aparenta não estar")))
        << errado.erros.toStdString();
    // The PIN sent on standard input must not be echoed back in any error.
    EXPECT_FALSE(errado.erros.contains(QStringLiteral("9999")));
    // A failed PIN leaves no output file.
    EXPECT_FALSE(QFile::exists(destino));

    const Resultado certo = Executa(argumentos, "1234\n");
    ASSERT_EQ(certo.codigo, 0) << certo.erros.toStdString();
    // A successful run writes nothing to standard output.
    EXPECT_TRUE(certo.saida.isEmpty());
    EsperaVerificado(destino);

    // Many documents at once, on every core, all signed on the token.
    QStringList varias = {"--certificado", "0c02", "--elemento", "NFe"};
    for (int i = 0; i < 6; ++i)
        varias << Grava(entradas, QStringLiteral("varias%1.xml").arg(i), Nota(i));
    const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("varias"));
    // A single PIN on standard input serves all six documents.
    ASSERT_EQ(Executa(varias << "--saida" << pasta, "1234\n").codigo, 0);
    for (int i = 0; i < 6; ++i)
        EsperaVerificado(pasta + QStringLiteral("/varias%1.xml").arg(i));
}

TEST_F(RenovexAssina, CommandLineErrors) {
    const QString entrada = Grava(entradas, QStringLiteral("nota.xml"), Nota(1));
    // Each case pairs an argument list with a fragment that must appear in the errors. Every case
    // still gives the input and, except the first, an output folder, so any write would show up
    // below.
    const struct {
        QStringList argumentos;
        QString mensagem;
    } casos[] = {
        {{"--certificado", "0C01", "--elemento", "NFe", entrada}, "Falta --saida"},
        {{"--certificado", "0C01", entrada, "--saida", saida}, "Falta --elemento"},
        {{"--certificado", "0C01", "--elemento", "NFe", "--hash", "md5", entrada, "--saida", saida},
         "Hash desconhecido: md5"},
        // A PIN on the command line would show in the process list.
        {{"--certificado", "0C02", "--pin", "1234", "--elemento", "NFe", entrada, "--saida", saida},
         "Opção desconhecida: --pin. (renovex-assina --help)"},
        {{"--certificado", "0C01", entrada, "--saida", saida, "--elemento"},
         "Falta o valor de --elemento. (renovex-assina --help)"},
        {{"--certificado", "99.999.999/0001-99", "--elemento", "NFe", entrada, "--saida", saida},
         "Nenhum certificado com chave privada para 99.999.999/0001-99"},
    };
    // Every case must fail with exit code 1 and its own message.
    for (const auto& caso : casos) {
        const Resultado resultado = Executa(caso.argumentos);
        EXPECT_EQ(resultado.codigo, 1) << caso.argumentos.join(' ').toStdString();
        EXPECT_TRUE(resultado.erros.contains(caso.mensagem)) << resultado.erros.toStdString();
    }
    // None of the rejected command lines wrote into the output folder.
    EXPECT_TRUE(QDir(saida).isEmpty());
    // --help is the only run here that is expected to succeed.
    EXPECT_EQ(Executa({QStringLiteral("--help")}).codigo, 0);
}
