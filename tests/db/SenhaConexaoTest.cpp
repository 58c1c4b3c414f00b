#include "db/SenhaConexao.h"

#include <gtest/gtest.h>

namespace {

struct CasoSenha {
    const char* nome;
    QString senha;
    QString codificada;
};

class SenhaConexaoTest : public testing::TestWithParam<CasoSenha> {};

// The encoded texts the maker's other systems write and read.
INSTANTIATE_TEST_SUITE_P(
    FormaXPassword, SenhaConexaoTest,
    testing::Values(
        CasoSenha{"abc", QStringLiteral("abc"), QStringLiteral("NjE2MjYz")},
        CasoSenha{"vazia", QString(), QString()},
        CasoSenha{"acentos_e_simbolos", QStringLiteral("Sênha#1"), QStringLiteral("NTNFQTZFNjg2MTIzMzE=")},
        // 28 characters give 56 hexadecimal digits and 76 Base64 characters: one line.
        CasoSenha{
            "vinte_e_oito", QString(28, u'x'),
            QStringLiteral("Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg=")},
        // One more and the encoder breaks the line.
        CasoSenha{
            "vinte_e_nove", QString(29, u'x'),
            QStringLiteral(
                "Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3ODc4Nzg3\r\nOA==")}),
    [](const testing::TestParamInfo<CasoSenha>& caso) { return std::string(caso.param.nome); });

TEST_P(SenhaConexaoTest, CodificaEDecodifica) {
    const CasoSenha& caso = GetParam();
    EXPECT_EQ(CodificaSenha(caso.senha), caso.codificada);
    EXPECT_EQ(DecodificaSenha(caso.codificada), caso.senha);
}

TEST(SenhaConexao, TodoCodigoDe1a255VoltaIgual) {
    QString senha;
    for (char16_t codigo = 1; codigo <= 255; ++codigo) {
        senha += QChar(codigo);
    }
    EXPECT_EQ(DecodificaSenha(CodificaSenha(senha)), senha);
}

TEST(SenhaConexao, TextoQueNaoEhBase64DeParesHexadecimaisParaNoPrimeiroParRuim) {
    struct Caso {
        QString texto;
        QString esperado;
    };
    const Caso casos[] = {
        {QStringLiteral("senha"), QString()},                    // the password itself, not encoded
        {QStringLiteral("@@@@"), QString()},                     // nothing of the alphabet
        {QStringLiteral("NjE2MjYzZ3o="), QStringLiteral("abc")}, // "616263gz": cut at "gz"
        {QStringLiteral("NjE2MjY="), QStringLiteral("ab")},      // "61626": the odd digit is dropped
        {QStringLiteral("IDYx"), QString()},                     // " 61": a blank is no digit
    };
    for (const Caso& caso : casos) {
        EXPECT_EQ(DecodificaSenha(caso.texto), caso.esperado) << caso.texto.toStdString();
    }
}

} // namespace
