#include "zip/CifraAes.h"

#include <QtEndian>
#include <cstring>
#include <new>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace compactacao {

namespace {

constexpr int Iteracoes = 1000;
constexpr size_t Bloco = 16;
// Counter blocks encrypted per OpenSSL call: enough to keep the AES
// instructions' pipeline full, small enough to stay in the first-level cache.
constexpr size_t BlocosPorLote = 1024;

const EVP_CIPHER* CifraDe(uint8_t forca) {
    switch (forca) {
    case 1:
        return EVP_aes_128_ecb();
    case 2:
        return EVP_aes_192_ecb();
    default:
        return EVP_aes_256_ecb();
    }
}

void Exige(bool certo) {
    if (!certo) {
        throw std::bad_alloc();
    }
}

} // namespace

void CifraAes::LiberaOpenSsl::operator()(EVP_CIPHER_CTX* contexto) const noexcept {
    EVP_CIPHER_CTX_free(contexto);
}

void CifraAes::LiberaOpenSsl::operator()(EVP_MAC_CTX* contexto) const noexcept {
    EVP_MAC_CTX_free(contexto);
}

CifraAes::CifraAes() : FContadores(BlocosPorLote * Bloco), FFluxo(BlocosPorLote * Bloco) {
    FUsadoFluxo = FFluxo.size();
}
CifraAes::CifraAes(CifraAes&&) noexcept = default;
CifraAes& CifraAes::operator=(CifraAes&&) noexcept = default;
CifraAes::~CifraAes() = default;

std::optional<CifraAes> CifraAes::Abre(const QByteArray& Senha, uint8_t Forca, const uint8_t* Sal,
                                       const uint8_t* Verificador) {
    const size_t tamanhoChave = 8 + 8 * size_t(Forca);
    std::array<uint8_t, 2 * 32 + TamanhoVerificador> chaves{};
    const size_t tamanhoChaves = 2 * tamanhoChave + TamanhoVerificador;
    Exige(PKCS5_PBKDF2_HMAC(Senha.constData(), int(Senha.size()), Sal, int(TamanhoSal(Forca)), Iteracoes,
                            EVP_sha1(), int(tamanhoChaves), chaves.data()) == 1);
    if (std::memcmp(chaves.data() + 2 * tamanhoChave, Verificador, TamanhoVerificador) != 0) {
        OPENSSL_cleanse(chaves.data(), chaves.size());
        return std::nullopt;
    }
    CifraAes cifra;
    cifra.FAes.reset(EVP_CIPHER_CTX_new());
    Exige(cifra.FAes &&
          EVP_EncryptInit_ex(cifra.FAes.get(), CifraDe(Forca), nullptr, chaves.data(), nullptr) == 1);
    EVP_CIPHER_CTX_set_padding(cifra.FAes.get(), 0);
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    Exige(hmac != nullptr);
    cifra.FHmac.reset(EVP_MAC_CTX_new(hmac));
    EVP_MAC_free(hmac);
    char sha1[] = "SHA1";
    const OSSL_PARAM parametros[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0),
                                     OSSL_PARAM_construct_end()};
    Exige(cifra.FHmac &&
          EVP_MAC_init(cifra.FHmac.get(), chaves.data() + tamanhoChave, tamanhoChave, parametros) == 1);
    OPENSSL_cleanse(chaves.data(), chaves.size());
    return cifra;
}

// The key stream of the next `blocos` counter blocks: the counter, little
// endian in the block's first eight bytes (the other eight stay zero), starts at 1.
void CifraAes::GeraFluxo(size_t blocos) {
    for (size_t b = 0; b < blocos; ++b) {
        qToLittleEndian(++FContador, FContadores.data() + b * Bloco);
    }
    int gerados = 0;
    FUsadoFluxo = FFluxo.size() - blocos * Bloco;
    Exige(EVP_EncryptUpdate(FAes.get(), FFluxo.data() + FUsadoFluxo, &gerados, FContadores.data(),
                            int(blocos * Bloco)) == 1);
}

void CifraAes::Decifra(uint8_t* Dados, size_t Tamanho) {
    Exige(EVP_MAC_update(FHmac.get(), Dados, Tamanho) == 1);
    while (Tamanho > 0) {
        if (FUsadoFluxo == FFluxo.size()) {
            GeraFluxo(std::min(BlocosPorLote, (Tamanho + Bloco - 1) / Bloco));
        }
        const size_t parte = std::min(Tamanho, FFluxo.size() - FUsadoFluxo);
        const uint8_t* fluxo = FFluxo.data() + FUsadoFluxo;
        // Eight bytes at a time: the compiler turns this into vector XORs.
        size_t i = 0;
        for (; i + 8 <= parte; i += 8) {
            uint64_t dado = 0;
            uint64_t chave = 0;
            std::memcpy(&dado, Dados + i, 8);
            std::memcpy(&chave, fluxo + i, 8);
            dado ^= chave;
            std::memcpy(Dados + i, &dado, 8);
        }
        for (; i < parte; ++i) {
            Dados[i] ^= fluxo[i];
        }
        Dados += parte;
        Tamanho -= parte;
        FUsadoFluxo += parte;
    }
}

bool CifraAes::Autentica(const uint8_t* Codigo) {
    std::array<uint8_t, EVP_MAX_MD_SIZE> resumo{};
    size_t tamanho = 0;
    Exige(EVP_MAC_final(FHmac.get(), resumo.data(), &tamanho, resumo.size()) == 1);
    return tamanho >= TamanhoAutenticacao && CRYPTO_memcmp(resumo.data(), Codigo, TamanhoAutenticacao) == 0;
}

} // namespace compactacao
