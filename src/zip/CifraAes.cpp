#include "zip/CifraAes.h"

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
// endian in the block's first eight bytes, starts at 1.
void CifraAes::GeraFluxo(size_t blocos) {
    std::memset(FContadores.data(), 0, blocos * Bloco);
    for (size_t b = 0; b < blocos; ++b) {
        uint64_t contador = ++FContador;
        for (size_t i = 0; i < 8; ++i, contador >>= 8) {
            FContadores[b * Bloco + i] = uint8_t(contador);
        }
    }
    int gerados = 0;
    Exige(EVP_EncryptUpdate(FAes.get(), FFluxo.data(), &gerados, FContadores.data(), int(blocos * Bloco)) ==
          1);
    FUsadoFluxo = FFluxo.size() - blocos * Bloco;
    if (FUsadoFluxo != 0) {
        std::memmove(FFluxo.data() + FUsadoFluxo, FFluxo.data(), blocos * Bloco);
    }
}

void CifraAes::Decifra(uint8_t* Dados, size_t Tamanho) {
    Exige(EVP_MAC_update(FHmac.get(), Dados, Tamanho) == 1);
    while (Tamanho > 0) {
        if (FUsadoFluxo == FFluxo.size()) {
            GeraFluxo(std::min(BlocosPorLote, (Tamanho + Bloco - 1) / Bloco));
        }
        const size_t parte = std::min(Tamanho, FFluxo.size() - FUsadoFluxo);
        const uint8_t* fluxo = FFluxo.data() + FUsadoFluxo;
        for (size_t i = 0; i < parte; ++i) {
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
