// WinZip AES's counter mode, on both of our paths, against a reference built
// here from OpenSSL's AES of each counter block.
#include "zip/CifraAes.h"

#include <QtEndian>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <random>
#include <vector>

using compactacao::ChavesAes;
using compactacao::CifraAes;

namespace {

const QByteArray Senha = "lakrun";

// The key material of WinZip AES: the cipher key, the authentication key and
// the two-byte verifier, by PBKDF2-HMAC-SHA1 with a thousand rounds.
std::vector<uint8_t> Material(uint8_t forca, const std::vector<uint8_t>& sal) {
    std::vector<uint8_t> material(2 * (8 + 8 * size_t(forca)) + ChavesAes::TamanhoVerificador);
    EXPECT_EQ(PKCS5_PBKDF2_HMAC_SHA1(Senha.constData(), int(Senha.size()), sal.data(), int(sal.size()), 1000,
                                     int(material.size()), material.data()),
              1);
    return material;
}

// The data XORed with AES-ECB of the blocks 1, 2, 3... (little endian in the
// first eight bytes of each block).
std::vector<uint8_t> Referencia(const std::vector<uint8_t>& dados, const uint8_t* chave, uint8_t forca) {
    const EVP_CIPHER* cifras[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
    std::vector<uint8_t> contadores((dados.size() + 15) / 16 * 16, 0);
    for (size_t b = 0; b < contadores.size() / 16; ++b) {
        qToLittleEndian(quint64(b + 1), contadores.data() + 16 * b);
    }
    std::vector<uint8_t> fluxo(contadores.size());
    EVP_CIPHER_CTX* contexto = EVP_CIPHER_CTX_new();
    int gerados = 0;
    EXPECT_EQ(EVP_EncryptInit_ex(contexto, cifras[forca - 1], nullptr, chave, nullptr), 1);
    EVP_CIPHER_CTX_set_padding(contexto, 0);
    EXPECT_EQ(EVP_EncryptUpdate(contexto, fluxo.data(), &gerados, contadores.data(), int(contadores.size())),
              1);
    EVP_CIPHER_CTX_free(contexto);
    std::vector<uint8_t> resultado(dados.size());
    for (size_t i = 0; i < dados.size(); ++i) {
        resultado[i] = dados[i] ^ fluxo[i];
    }
    return resultado;
}

} // namespace

// The data are handed over in pieces that end anywhere in a block and in a
// group of the wide path, then in one piece; some in place, some not.
TEST(CifraAes, BothPathsDecryptAsWinZipsCounterMode) {
    std::mt19937 gerador(25);
    std::vector<uint8_t> dados(300007);
    for (uint8_t& byte : dados) {
        byte = uint8_t(gerador());
    }
    const std::vector<std::vector<size_t>> divisoes = {
        {dados.size()},
        {1, 15, 16, 17, 255, 256, 257, 4095, 70000},
        {250, 6, 262144, 3},
        {16, 16, 240, 256 * 3},
    };
    for (uint8_t forca = 1; forca <= 3; ++forca) {
        std::vector<uint8_t> sal(ChavesAes::TamanhoSal(forca));
        for (uint8_t& byte : sal) {
            byte = uint8_t(gerador());
        }
        const std::vector<uint8_t> material = Material(forca, sal);
        const uint8_t* verificador = material.data() + material.size() - ChavesAes::TamanhoVerificador;
        const std::optional<ChavesAes> chaves = ChavesAes::Deriva(Senha, forca, sal.data(), verificador);
        ASSERT_TRUE(chaves) << int(forca);
        const uint8_t errado[] = {uint8_t(verificador[0] ^ 1), verificador[1]};
        EXPECT_FALSE(ChavesAes::Deriva(Senha, forca, sal.data(), errado)) << "a wrong verifier";
        const std::vector<uint8_t> esperado = Referencia(dados, material.data(), forca);
        for (const bool larga : {true, false}) {
            for (size_t d = 0; d < divisoes.size(); ++d) {
                SCOPED_TRACE(testing::Message() << "strength " << int(forca)
                                                << (larga ? ", wide" : ", OpenSSL") << ", division " << d);
                CifraAes cifra(*chaves, larga);
                std::vector<uint8_t> saida = dados;
                size_t feito = 0;
                for (size_t i = 0; feito < dados.size(); ++i) {
                    const size_t parte = std::min(dados.size() - feito, divisoes[d][i % divisoes[d].size()]);
                    if (i % 2 == 0) {
                        cifra.Decifra(saida.data() + feito, saida.data() + feito, parte);
                    } else {
                        cifra.Decifra(dados.data() + feito, saida.data() + feito, parte);
                    }
                    feito += parte;
                }
                EXPECT_TRUE(saida == esperado);
            }
        }
    }
}
