/*
 * Checks the tax-number functions against case tables. ValidaCPFCNPJ must leave an invalid text as
 * it was and rewrite a valid one in its masked form. CPFCNPJDosNomesAlternativos is given
 * alternative-name extensions built by OutrosNomes and Codifica, and must answer the masked CNPJ
 * or CPF, or an empty text. On bytes that do not decode it must raise the size error. Each table
 * runs in a loop that names its case in any failure.
 */
#include "certs/OrvCPFCNPJ.h"

#include "certs/BancoCertificados.h"
#include "platform/OrvExcecoes.h"

#include <gtest/gtest.h>

using certs_teste::Codifica;
using certs_teste::DadosPessoa;
using certs_teste::OidCNPJ;
using certs_teste::OidPessoa;
using certs_teste::OutrosNomes;

TEST(ValidaCPFCNPJ, CheckDigitsAndMasks) {
    // cnpj and cpf say which kinds the call may accept, so right digits still fail when their kind
    // is not allowed.
    struct Caso {
        const char* texto;
        bool cnpj;
        bool cpf;
        bool valido;
        const char* resultado; // the text afterwards
    };
    // Worked case 98765432100: weights 10 down to 2 on 987654321 sum to 330, and 330 mod 11 is 0,
    // so the first digit is 0. Weights 11 down to 2 on 9876543210 sum to 375, and 375 mod 11 is 1,
    // which is below 2, so the second digit is 0.
    const Caso casos[] = {
        {"11222333000181", true, true, true, "11.222.333/0001-81"},
        {"11.444.777/0001-61", true, true, true, "11.444.777/0001-61"},
        {"12345678000195", true, false, true, "12.345.678/0001-95"},
        {"11222333000182", true, true, false, "11222333000182"},  // second check digit wrong
        {"11222333000191", true, true, false, "11222333000191"},  // first check digit wrong
        {"11222333000181", false, true, false, "11222333000181"}, // CNPJ not allowed, never tried as a CPF
        {"11144477735", true, true, true, "111.444.777-35"},
        {"529.982.247-25", false, true, true, "529.982.247-25"},
        {"98765432100", true, true, true, "987.654.321-00"}, // remainders below 2 give 0
        {"12345678909", true, true, true, "123.456.789-09"},
        {"11144477736", true, true, false, "11144477736"},
        {"11144477735", true, false, false, "11144477735"}, // CPF not allowed
        {"111 444 777 35", true, true, true, "111.444.777-35"},
        {"111444777x35", true, true, false, "111444777x35"}, // a letter spoils it at once
        {"CPF 11144477735", true, true, false, "CPF 11144477735"},
        {"1114447773", true, true, false, "1114447773"},           // 10 digits
        {"111222333000181", true, true, false, "111222333000181"}, // 15 digits
        {"", true, true, false, ""},
    };
    // texto is a local copy because the call may rewrite it, and both the answer and the text
    // afterwards are compared.
    for (const Caso& caso : casos) {
        QString texto = QString::fromUtf8(caso.texto);
        EXPECT_EQ(ValidaCPFCNPJ(texto, caso.cnpj, caso.cpf), caso.valido) << caso.texto;
        EXPECT_EQ(texto, QString::fromUtf8(caso.resultado)) << caso.texto;
    }
}

// Whether these two characters are skipped or refused, the text cannot reach eleven ASCII digits,
// so it must fail.
TEST(ValidaCPFCNPJ, DigitsOutsideAsciiAreSkipped) {
    // Arabic-Indic digits are not digits of a tax number.
    QString texto = QStringLiteral("111444777\u0663\u0665");
    EXPECT_FALSE(ValidaCPFCNPJ(texto, true, true));
}

TEST(CPFCNPJDosNomesAlternativos, ReadsTheIcpBrasilOtherNames) {
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, QByteArray>> outros;
        const char* esperado;
    };
    // A CNPJ entry wins even when listed second. An empty CNPJ value lets the person entry answer,
    // but a CNPJ with wrong digits gives an empty result.
    const Caso casos[] = {
        {"company", {{OidCNPJ, "11222333000181"}}, "11.222.333/0001-81"},
        {"person", {{OidPessoa, DadosPessoa("11144477735")}}, "111.444.777-35"},
        {"both, person first",
         {{OidPessoa, DadosPessoa("11144477735")}, {OidCNPJ, "11222333000181"}},
         "11.222.333/0001-81"},
        {"other oid", {{"2.16.76.1.3.4", "11222333000181"}}, ""},
        {"wrong CPF digits", {{OidPessoa, DadosPessoa("11144477799")}}, ""},
        // A CNPJ entry with wrong digits is not passed over for the person's.
        {"wrong CNPJ, right CPF", {{OidCNPJ, "11222333000199"}, {OidPessoa, DadosPessoa("11144477735")}}, ""},
        {"CPF cut short", {{OidPessoa, "0102198011144"}}, ""},
        {"empty value", {{OidCNPJ, ""}, {OidPessoa, DadosPessoa("11144477735")}}, "111.444.777-35"},
        {"zero byte inside", {{OidCNPJ, QByteArray("112223", 6) + '\0' + "33000181"}}, ""},
        // A value over 127 bytes has a longer length field: the digits then
        // start one byte later than read.
        {"oversized", {{OidCNPJ, "11222333000181" + QByteArray(4000, '9')}}, ""},
        {"no entries", {}, ""},
    };
    for (const Caso& caso : casos) {
        // The Nomes temporary lives to the end of the full expression, so the pointer given to
        // Codifica stays valid while it encodes.
        EXPECT_EQ(CPFCNPJDosNomesAlternativos(Codifica(OutrosNomes(caso.outros).get())),
                  QString::fromUtf8(caso.esperado))
            << caso.nome;
    }
}

TEST(CPFCNPJDosNomesAlternativos, UndecodableExtensionRaisesTheSizeMessage) {
    const QByteArray valido = Codifica(OutrosNomes({{OidCNPJ, "11222333000181"}}).get());
    // 0x84 announces four length bytes, all 0xff, far more than the six bytes present. The empty
    // array also counts as undecodable.
    const QByteArray casos[] = {
        QByteArray("\x30\x05\x01\x02", 4),         // truncated
        valido.left(valido.size() - 3),            // cut inside the value
        QByteArray("\x04\x03\x41\x42\x43", 5),     // not a sequence
        QByteArray("\x30\x84\xff\xff\xff\xff", 6), // length beyond the data
        QByteArray(),
    };
    for (const QByteArray& extensao : casos) {
        // ADD_FAILURE records the miss without leaving the loop, so the later cases still run.
        try {
            CPFCNPJDosNomesAlternativos(extensao);
            ADD_FAILURE() << "no error for " << extensao.toHex().toStdString();
        } catch (const EOrvErro& erro) {
            EXPECT_TRUE(erro.Mensagem().startsWith(
                QStringLiteral("Erro ao obter tamanho buffer da extensão do certificado digital. Erro: ")))
                << erro.Mensagem().toStdString();
            // The message must be longer than the prefix alone, so a reason follows it.
            EXPECT_GT(
                erro.Mensagem().size(),
                QStringLiteral("Erro ao obter tamanho buffer da extensão do certificado digital. Erro: ")
                    .size());
        }
    }
}
