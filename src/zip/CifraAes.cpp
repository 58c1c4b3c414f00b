#include "zip/CifraAes.h"

#include <QtEndian>
#include <cstring>
#include <nettle/pbkdf2.h>
#include <new>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace compactacao {

namespace {

constexpr unsigned Iteracoes = 1000;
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

// Thirty-two bytes at a time: the compiler turns this into vector XORs.
void AplicaFluxo(const uint8_t* cifrados, uint8_t* simples, const uint8_t* fluxo, size_t tamanho) {
    using Vetor = uint64_t __attribute__((vector_size(32)));
    size_t i = 0;
    for (; i + sizeof(Vetor) <= tamanho; i += sizeof(Vetor)) {
        Vetor dado;
        Vetor chave;
        std::memcpy(&dado, cifrados + i, sizeof dado);
        std::memcpy(&chave, fluxo + i, sizeof chave);
        dado ^= chave;
        std::memcpy(simples + i, &dado, sizeof dado);
    }
    for (; i < tamanho; ++i) {
        simples[i] = cifrados[i] ^ fluxo[i];
    }
}

} // namespace

void LiberaOpenSsl::operator()(EVP_CIPHER_CTX* contexto) const noexcept {
    EVP_CIPHER_CTX_free(contexto);
}

void LiberaOpenSsl::operator()(EVP_MAC_CTX* contexto) const noexcept {
    EVP_MAC_CTX_free(contexto);
}

ChavesAes::~ChavesAes() {
    OPENSSL_cleanse(FChaves.data(), FChaves.size());
}

// Nettle's PBKDF2 keeps the HMAC's inner and outer states between its
// thousand rounds; OpenSSL's set them up anew each round, which cost more
// than twice as much for an archive of many small entries.
std::optional<ChavesAes> ChavesAes::Deriva(const QByteArray& Senha, uint8_t Forca, const uint8_t* Sal,
                                           const uint8_t* Verificador) {
    ChavesAes chaves;
    chaves.FForca = Forca;
    const size_t tamanhoChaves = 2 * chaves.Tamanho() + TamanhoVerificador;
    pbkdf2_hmac_sha1(size_t(Senha.size()), reinterpret_cast<const uint8_t*>(Senha.constData()), Iteracoes,
                     TamanhoSal(Forca), Sal, tamanhoChaves, chaves.FChaves.data());
    if (std::memcmp(chaves.FChaves.data() + 2 * chaves.Tamanho(), Verificador, TamanhoVerificador) != 0) {
        return std::nullopt;
    }
    return chaves;
}

CifraAes::CifraAes(const ChavesAes& Chaves)
    : FAes(EVP_CIPHER_CTX_new()), FContadores(BlocosPorLote * Bloco), FFluxo(BlocosPorLote * Bloco) {
    FUsadoFluxo = FFluxo.size();
    Exige(FAes &&
          EVP_EncryptInit_ex(FAes.get(), CifraDe(Chaves.Forca()), nullptr, Chaves.Cifra(), nullptr) == 1);
    EVP_CIPHER_CTX_set_padding(FAes.get(), 0);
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

void CifraAes::Decifra(const uint8_t* Cifrados, uint8_t* Simples, size_t Tamanho) {
    while (Tamanho > 0) {
        if (FUsadoFluxo == FFluxo.size()) {
            GeraFluxo(std::min(BlocosPorLote, (Tamanho + Bloco - 1) / Bloco));
        }
        const size_t parte = std::min(Tamanho, FFluxo.size() - FUsadoFluxo);
        AplicaFluxo(Cifrados, Simples, FFluxo.data() + FUsadoFluxo, parte);
        Cifrados += parte;
        Simples += parte;
        Tamanho -= parte;
        FUsadoFluxo += parte;
    }
}

AutenticacaoAes::AutenticacaoAes(const ChavesAes& Chaves) {
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    Exige(hmac != nullptr);
    FHmac.reset(EVP_MAC_CTX_new(hmac));
    EVP_MAC_free(hmac);
    char sha1[] = "SHA1";
    const OSSL_PARAM parametros[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, sha1, 0),
                                     OSSL_PARAM_construct_end()};
    Exige(FHmac && EVP_MAC_init(FHmac.get(), Chaves.Autenticacao(), Chaves.Tamanho(), parametros) == 1);
}

void AutenticacaoAes::Acrescenta(const uint8_t* Dados, size_t Tamanho) {
    Exige(EVP_MAC_update(FHmac.get(), Dados, Tamanho) == 1);
}

bool AutenticacaoAes::Confere(const uint8_t* Codigo) {
    std::array<uint8_t, EVP_MAX_MD_SIZE> resumo{};
    size_t tamanho = 0;
    Exige(EVP_MAC_final(FHmac.get(), resumo.data(), &tamanho, resumo.size()) == 1);
    return tamanho >= TamanhoCodigo && CRYPTO_memcmp(resumo.data(), Codigo, TamanhoCodigo) == 0;
}

} // namespace compactacao
