/*
 * Tests TCertificados, the list read from the user's certificate store, and its TCertificado
 * entries, against certificates that BancoCertificados places in a test store. The Repositorio
 * fixture adds seven certificates that differ in validity and in the CPF or CNPJ carried as other
 * names, and keeps each one's DER bytes by serial. A list is filled by its constructor, either
 * with the validity, CNPJ and CPF filters or with one serial, and is refilled by Localiza. Entries
 * are found by Encontra and can be taken out with Extrai. Failures reach the caller as EOrvErro,
 * whose message EsperaMensagem checks.
 */
#include "certs/OrvCertificados.h"

#include "certs/BancoCertificados.h"
#include "certs/OrvCertConfig.h"
#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

using certs_teste::BancoCertificados;
using certs_teste::DadosPessoa;
using certs_teste::Modelo;
using certs_teste::OidCNPJ;
using certs_teste::OidPessoa;

namespace {

// Sorted so the comparison does not depend on the order in which the store enumerates
// certificates.
QStringList Descricoes(const TCertificados& lista) {
    QStringList nomes;
    for (int i = 0; i < lista.Count(); ++i)
        nomes << lista.Items(i)->Descricao();
    nomes.sort();
    return nomes;
}

// A message that starts with the text and goes on with the reason.
void EsperaMensagem(const std::function<void()>& acao, const QString& inicio) {
    try {
        acao();
        // Reached only if acao returned; an exception other than EOrvErro propagates and fails the
        // test.
        ADD_FAILURE() << "no error, expected " << inicio.toStdString();
    } catch (const EOrvErro& erro) {
        EXPECT_TRUE(erro.Mensagem().startsWith(inicio)) << erro.Mensagem().toStdString();
        // A message no longer than its fixed start means the reason after it is missing.
        EXPECT_GT(erro.Mensagem().size(), inicio.size()) << "no reason given";
    }
}

TDateTime DaquiA(int dias) {
    return ParaTDateTime(QDateTime::currentDateTime().addDays(dias));
}

// The user's certificates, one of each case the filters tell apart.
class Repositorio : public testing::Test {
protected:
    // Models without inicioDias and fimDias run from a day ago to a year ahead, as
    // EntryCarriesTheCertificatesValues checks. PESSOA VENCIDA ended 40 days ago and EMPRESA
    // FUTURA starts in 10. DIGITO ERRADO's CPF fails its check digits, and SEM DOCUMENTO has no
    // other name.
    void SetUp() override {
        for (const Modelo& modelo : {
                 Modelo{.nome = "EMPRESA VALIDA",
                .serial = "0A01",
                .outrosNomes = {{OidCNPJ, "11222333000181"}}},
                 Modelo{.nome = "PESSOA VALIDA",
                 .serial = "0A02",
                 .outrosNomes = {{OidPessoa, DadosPessoa("11144477735")}}},
                 Modelo{.nome = "AMBOS",
                 .serial = "0A03",
                 .outrosNomes = {{OidPessoa, DadosPessoa("52998224725")}, {OidCNPJ, "11444777000161"}}},
                 Modelo{.nome = "SEM DOCUMENTO", .serial = "0A04"},
                 Modelo{.nome = "PESSOA VENCIDA",
                 .serial = "0A05",
                 .inicioDias = -400,
                 .fimDias = -40,
                 .outrosNomes = {{OidPessoa, DadosPessoa("11144477735")}}},
                 Modelo{.nome = "EMPRESA FUTURA",
                 .serial = "0A06",
                 .inicioDias = 10,
                 .fimDias = 400,
                 .outrosNomes = {{OidCNPJ, "12345678000195"}}},
                 Modelo{.nome = "DIGITO ERRADO",
                 .serial = "0A07",
                 .outrosNomes = {{OidPessoa, DadosPessoa("11144477799")}}},
             })
            ders[modelo.serial] = banco.Adiciona(modelo);
    }

    BancoCertificados banco;
    // DER bytes returned by Adiciona, by serial, for comparison with CertToDERBase64.
    std::map<QByteArray, QByteArray> ders;
};

} // namespace

// With every flag false the constructor leaves the store unread and the list empty. The default
// constructor opens the store and throws with the Windows store message.
TEST(TCertificados, CreateWithEveryFlagFalseLeavesTheStoreAlone) {
    // A store that cannot be opened: only a list that reads it notices.
    TOrvRegistry registro;
    // Points the NSS folder setting at a path that does not exist, then rebuilds CertConfig after
    // writing it.
    registro.OpenKey(QStringLiteral("\\Software\\Orvanta\\Certificados"), true);
    registro.WriteString(QStringLiteral("PastaNSS"), QStringLiteral("/nao/existe/nssdb"));
    CertConfig = std::make_unique<TCertConfig>();

    const TCertificados vazia(false, false, false, QString());
    EXPECT_EQ(vazia.Count(), 0);
    EsperaMensagem(
        [] { TCertificados lista; },
        QStringLiteral("Erro ao abrir repositório de certificados digitais do Windows.\r\n\r\nErro: "));
}

// validos drops PESSOA VENCIDA and EMPRESA FUTURA. With cnpjs and cpfs both on, an entry with
// either number stays; with one on, only entries with that number stay; with neither, every entry
// stays, SEM DOCUMENTO included. AMBOS counts as a CNPJ, so cpfs alone drops it. DIGITO ERRADO has
// no CPF, so any document filter drops it.
TEST_F(Repositorio, FiltersCombine) {
    struct Caso {
        bool validos, cnpjs, cpfs;
        QStringList nomes;
    };
    const Caso casos[] = {
        {true, true, true, {"AMBOS", "EMPRESA VALIDA", "PESSOA VALIDA"}},
        {true, true, false, {"AMBOS", "EMPRESA VALIDA"}},
        {true, false, true, {"PESSOA VALIDA"}},
        {true, false, false, {"AMBOS", "DIGITO ERRADO", "EMPRESA VALIDA", "PESSOA VALIDA", "SEM DOCUMENTO"}},
        {false, true, true, {"AMBOS", "EMPRESA FUTURA", "EMPRESA VALIDA", "PESSOA VALIDA", "PESSOA VENCIDA"}},
        {false, true, false, {"AMBOS", "EMPRESA FUTURA", "EMPRESA VALIDA"}},
        {false, false, true, {"PESSOA VALIDA", "PESSOA VENCIDA"}},
        {false,
         false,
         false,
         {"AMBOS", "DIGITO ERRADO", "EMPRESA FUTURA", "EMPRESA VALIDA", "PESSOA VALIDA", "PESSOA VENCIDA",
          "SEM DOCUMENTO"}},
    };
    // One list refilled by each search: nothing of the previous one stays.
    TCertificados lista(false, false, false, QString());
    for (const Caso& caso : casos) {
        // The same object is refilled for each case; the expected names are the whole content, not
        // additions to the last search.
        lista.Localiza(caso.validos, caso.cnpjs, caso.cpfs, QString());
        EXPECT_EQ(Descricoes(lista), caso.nomes) << caso.validos << caso.cnpjs << caso.cpfs;
    }
    // The default list is the valid certificates with a CPF or CNPJ.
    EXPECT_EQ(Descricoes(TCertificados()), casos[0].nomes);
}

// Dates are compared within one minute, 1/1440 of a day, of now plus the model's offsets.
TEST_F(Repositorio, EntryCarriesTheCertificatesValues) {
    const TCertificados lista;
    const TCertificado* ambos = lista.Encontra(QStringLiteral("0A03"));
    ASSERT_NE(ambos, nullptr);
    EXPECT_EQ(ambos->Descricao(), QStringLiteral("AMBOS"));
    EXPECT_EQ(ambos->Emissor(), QStringLiteral("AC TESTE ICP"));
    EXPECT_EQ(ambos->CPFCNPJ(), QStringLiteral("11.444.777/0001-61")); // the CNPJ before the person's CPF
    EXPECT_NEAR(ambos->ValidoIni(), DaquiA(-1), 1.0 / 1440);
    EXPECT_NEAR(ambos->ValidoFim(), DaquiA(365), 1.0 / 1440);
    EXPECT_EQ(ambos->Tipo(), ctA1);
    // The base64 of the entry's DER is one line with no breaks and matches the bytes the store
    // received; a serial not in the list gives null.
    const QString base64 = TCertificados::CertToDERBase64(ambos->CertCtx());
    EXPECT_EQ(base64, QString::fromLatin1(ders["0A03"].toBase64()));
    EXPECT_FALSE(base64.contains(QLatin1Char('\n')));
    EXPECT_EQ(lista.Encontra(QStringLiteral("0A09")), nullptr);
}

// The serial constructor matches the upper-case hex text exactly, so lower case, colons, missing
// or extra leading digits and a leading space all find nothing. It keeps expired entries too.
TEST_F(Repositorio, SerialFilterMatchesExactlyAndIgnoresValidity) {
    const TCertificados vencido(QStringLiteral("0A05"));
    ASSERT_EQ(vencido.Count(), 1);
    EXPECT_EQ(vencido.Items(0)->Descricao(), QStringLiteral("PESSOA VENCIDA"));
    EXPECT_EQ(vencido.Items(0)->CPFCNPJ(), QStringLiteral("111.444.777-35"));
    EXPECT_EQ(TCertificados(QStringLiteral("0A04")).Count(), 1); // no CPF or CNPJ needed either
    for (const char* outro : {"0a05", "0A:05", "A05", "00A05", " 0A05"})
        EXPECT_EQ(TCertificados(QString::fromLatin1(outro)).Count(), 0) << outro;
}

// The high bit of 0x80 makes the serial's encoding carry a leading zero byte, so the search text
// is 0080AB and the bare 80AB finds nothing.
TEST_F(Repositorio, SerialKeepsTheLeadingZeroOfAHighByte) {
    banco.Adiciona(Modelo{.nome = "SERIAL ALTO", .serial = "80AB"});
    EXPECT_EQ(TCertificados(QStringLiteral("0080AB")).Count(), 1);
    EXPECT_EQ(TCertificados(QStringLiteral("80AB")).Count(), 0);
}

// Extrai returns the very object and removes it from the list, leaving 2 of the 3 default entries.
// The extracted entry and its certificate context stay usable after the list is destroyed.
TEST_F(Repositorio, ExtractedEntryOutlivesItsList) {
    std::unique_ptr<TCertificado> extraido;
    {
        TCertificados lista;
        TCertificado* pessoa = lista.Encontra(QStringLiteral("0A02"));
        ASSERT_NE(pessoa, nullptr);
        extraido = lista.Extrai(pessoa);
        EXPECT_EQ(extraido.get(), pessoa);
        EXPECT_EQ(lista.Count(), 2);
        EXPECT_EQ(lista.Encontra(QStringLiteral("0A02")), nullptr);
    }
    EXPECT_EQ(TCertificados::GetSerialNumber(extraido->CertCtx()), QStringLiteral("0A02"));
    EXPECT_EQ(TCertificados::GetSubjectName(extraido->CertCtx()), QStringLiteral("PESSOA VALIDA"));
    EXPECT_EQ(extraido->Tipo(), ctA1);
}

// ProcuraNovo returns the serial of a currently valid certificate with the same CPF or CNPJ, or an
// empty string. 0A05 and 0A02 share CPF 111.444.777-35, so the expired one leads to 0A02 and the
// valid one leads to itself.
TEST_F(Repositorio, ProcuraNovoFindsTheValidCertificateOfTheSameHolder) {
    const std::pair<const char*, const char*> casos[] = {
        {"0A05", "0A02"}, // expired: its holder's valid one
        {"0A02", "0A02"}, // still valid: itself
        {"0A06", ""},     // not yet valid and no other of that company
        {"0A04", ""},     // no CPF or CNPJ
        {"0A07", ""},     // wrong check digits: no CPF
        {"FFFF", ""},
    };
    for (const auto& [serial, novo] : casos)
        EXPECT_EQ(TCertificados::ProcuraNovo(QString::fromLatin1(serial)), QString::fromLatin1(novo))
            << serial;
}

// The kind is A1 when the key is in the store and A3 when it is on the token; a token entry still
// gets its CPF, formatted.
TEST(TCertificados, KindFollowsTheTokenThatKeepsTheKey) {
    BancoCertificados banco;
    banco.Adiciona(
        Modelo{.nome = "CHAVE NO BANCO", .serial = "0C01", .outrosNomes = {{OidCNPJ, "11222333000181"}}});
    banco.AdicionaNoToken(Modelo{.nome = "CHAVE NO TOKEN",
                                 .serial = "0C02",
                                 .outrosNomes = {{OidPessoa, DadosPessoa("11144477735")}}});

    const TCertificados lista;
    ASSERT_EQ(Descricoes(lista), QStringList({"CHAVE NO BANCO", "CHAVE NO TOKEN"}));
    EXPECT_EQ(lista.Encontra(QStringLiteral("0C01"))->Tipo(), ctA1);
    const TCertificado* token = lista.Encontra(QStringLiteral("0C02"));
    EXPECT_EQ(token->Tipo(), ctA3);
    EXPECT_EQ(token->CPFCNPJ(), QStringLiteral("111.444.777-35"));
    EXPECT_EQ(TCertificados::GetCertType(nullptr), ctDesconhecido);
}

// Each static getter takes null and gives an empty string or zero; a default-built entry has
// unknown kind, zero end and an empty serial.
TEST(TCertificados, NoCertificateGivesEmptyValues) {
    EXPECT_EQ(TCertificados::GetSerialNumber(nullptr), QString());
    EXPECT_EQ(TCertificados::GetSubjectName(nullptr), QString());
    EXPECT_EQ(TCertificados::GetIssuerName(nullptr), QString());
    EXPECT_EQ(TCertificados::GetCPFCNPJ(nullptr), QString());
    EXPECT_EQ(TCertificados::GetNotBefore(nullptr), 0);
    EXPECT_EQ(TCertificados::GetNotAfter(nullptr), 0);
    EXPECT_EQ(TCertificados::CertToDERBase64(nullptr), QString());
    const TCertificado vazio;
    EXPECT_EQ(vazio.Tipo(), ctDesconhecido);
    EXPECT_EQ(vazio.ValidoFim(), 0);
    EXPECT_TRUE(vazio.Serial().isEmpty());
}

// An alternative-name extension that cannot be parsed makes reading the whole default list throw.
// The serial search drops every other serial before reading names, so 0A01 is still found.
TEST_F(Repositorio, BrokenAlternativeNameStopsTheSearchWithItsMessage) {
    banco.Adiciona(Modelo{.nome = "SAN QUEBRADO",
                          .serial = "0B01",
                          .extensaoBruta = QByteArray("\x30\x10\xa0\x0e\x06\x05\x60", 7)});
    EsperaMensagem([] { TCertificados lista; },
                   QStringLiteral("Erro ao obter tamanho buffer da extensão do certificado digital. Erro: "));
    // A search by serial refuses it before reading its names.
    EXPECT_EQ(TCertificados(QStringLiteral("0A01")).Count(), 1);
}

// An other name of 60014 bytes yields no number, but the certificate still loads, with an empty
// CPFCNPJ.
TEST_F(Repositorio, OversizedOtherNameGivesNoNumber) {
    banco.Adiciona(Modelo{.nome = "SAN GRANDE",
                          .serial = "0B02",
                          .outrosNomes = {{OidCNPJ, "11222333000181" + QByteArray(60000, '7')}}});
    const TCertificados lista(QStringLiteral("0B02"));
    ASSERT_EQ(lista.Count(), 1);
    EXPECT_EQ(lista.Items(0)->CPFCNPJ(), QString());
}

// Each of the two bytes that are not UTF-8 becomes one U+FFFD, and the CNPJ is still read.
TEST(TCertificados, NamesThatAreNotUtf8) {
    BancoCertificados banco;
    banco.Adiciona(Modelo{.nome = QByteArray("EMPRESA \xff\xfe", 10),
                          .serial = "0D01",
                          .outrosNomes = {{OidCNPJ, "11222333000181"}}});
    const TCertificados lista;
    ASSERT_EQ(lista.Count(), 1);
    // What cannot be read as UTF-8 shows as the replacement character.
    EXPECT_EQ(lista.Items(0)->Descricao(), QStringLiteral("EMPRESA \uFFFD\uFFFD"));
    EXPECT_EQ(lista.Items(0)->CPFCNPJ(), QStringLiteral("11.222.333/0001-81"));
}

// Five bytes are a whole number neither of two-byte BMP units nor of four-byte universal units.
// Each name reads as empty without failing the list, and the issuer is still read.
TEST(TCertificados, NameWithBrokenWideCharactersShowsNothing) {
    BancoCertificados banco;
    // Two- and four-byte characters with bytes missing.
    banco.Adiciona(Modelo{.nome = QByteArray("\0E\0M\0", 5), .serial = "0D02", .tipoNome = V_ASN1_BMPSTRING});
    banco.Adiciona(
        Modelo{.nome = QByteArray("\0\0\0E\0", 5), .serial = "0D03", .tipoNome = V_ASN1_UNIVERSALSTRING});
    // Only the validity filter is on, since these models carry no number.
    const TCertificados lista(true, false, false, QString());
    ASSERT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.Items(0)->Descricao(), QString());
    EXPECT_EQ(lista.Items(1)->Descricao(), QString());
    EXPECT_EQ(lista.Items(0)->Emissor(), QStringLiteral("AC TESTE ICP"));
}
