#include "zip/CifraAes.h"

#include <QtEndian>
#include <bit>
#include <cstring>
#include <immintrin.h>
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

// The wide path: sixteen counter blocks (four registers of four) per round
// of the loop, enough to keep the AES units busy while one result waits.
constexpr size_t BlocosLargos = 16;
constexpr size_t GrupoLargo = BlocosLargos * Bloco;

bool TemInstrucoesLargas() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("aes") && __builtin_cpu_supports("sse4.1") &&
           __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vaes");
}

// The S-box applied to each byte of a word, by the processor's key-expansion
// helper (which answers the substitution of its second word in its first).
__attribute__((target("aes,sse4.1"))) uint32_t SubstituiPalavra(uint32_t palavra) {
    const __m128i valor = _mm_set_epi32(0, 0, int(palavra), 0);
    return uint32_t(_mm_extract_epi32(_mm_aeskeygenassist_si128(valor, 0), 0));
}

// The key expansion of AES for keys of 4, 6 or 8 words; the words are little
// endian, so that they lie in memory as the key's bytes do. Answers the
// number of rounds.
size_t ExpandeChave(const uint8_t* chave, size_t tamanho, std::array<uint8_t, 15 * 16>& rodadas) {
    const size_t nk = tamanho / 4;
    const size_t numero = nk + 6;
    std::array<uint32_t, 15 * 4> palavras{};
    std::memcpy(palavras.data(), chave, tamanho);
    uint32_t rcon = 1;
    for (size_t i = nk; i < 4 * (numero + 1); ++i) {
        uint32_t temp = palavras[i - 1];
        if (i % nk == 0) {
            temp = std::rotr(SubstituiPalavra(temp), 8) ^ rcon;
            rcon = (rcon << 1) ^ ((rcon >> 7) * 0x11b);
        } else if (nk > 6 && i % nk == 4) {
            temp = SubstituiPalavra(temp);
        }
        palavras[i] = palavras[i - nk] ^ temp;
    }
    std::memcpy(rodadas.data(), palavras.data(), 16 * (numero + 1));
    OPENSSL_cleanse(palavras.data(), sizeof palavras);
    return numero;
}

// Decrypts `grupos` groups of sixteen blocks: counters, AES and XOR in one
// pass over the data. The counter of the first block is contador + 1.
__attribute__((target("avx512f,vaes"))) void DecifraLarga(const uint8_t* rodadas, size_t numero,
                                                          uint64_t& contador, const uint8_t* cifrados,
                                                          uint8_t* simples, size_t grupos) {
    __m512i chaves[15];
    for (size_t r = 0; r <= numero; ++r) {
        chaves[r] = _mm512_maskz_broadcast_i32x4(
            0xffff, _mm_loadu_si128(reinterpret_cast<const __m128i*>(rodadas + 16 * r)));
    }
    const uint64_t c = contador;
    __m512i contadores = _mm512_set_epi64(0, static_cast<long long>(c + 4), 0, static_cast<long long>(c + 3),
                                          0, static_cast<long long>(c + 2), 0, static_cast<long long>(c + 1));
    const __m512i quatro = _mm512_set_epi64(0, 4, 0, 4, 0, 4, 0, 4);
    // Four registers named one by one: kept in an array, the compiler
    // stores each state to memory between rounds.
    for (size_t g = 0; g < grupos; ++g) {
        __m512i e0 = _mm512_xor_si512(contadores, chaves[0]);
        contadores = _mm512_add_epi64(contadores, quatro);
        __m512i e1 = _mm512_xor_si512(contadores, chaves[0]);
        contadores = _mm512_add_epi64(contadores, quatro);
        __m512i e2 = _mm512_xor_si512(contadores, chaves[0]);
        contadores = _mm512_add_epi64(contadores, quatro);
        __m512i e3 = _mm512_xor_si512(contadores, chaves[0]);
        contadores = _mm512_add_epi64(contadores, quatro);
        for (size_t r = 1; r < numero; ++r) {
            e0 = _mm512_aesenc_epi128(e0, chaves[r]);
            e1 = _mm512_aesenc_epi128(e1, chaves[r]);
            e2 = _mm512_aesenc_epi128(e2, chaves[r]);
            e3 = _mm512_aesenc_epi128(e3, chaves[r]);
        }
        const uint8_t* de = cifrados + g * GrupoLargo;
        uint8_t* para = simples + g * GrupoLargo;
        _mm512_storeu_si512(
            para, _mm512_xor_si512(_mm512_loadu_si512(de), _mm512_aesenclast_epi128(e0, chaves[numero])));
        _mm512_storeu_si512(para + 64, _mm512_xor_si512(_mm512_loadu_si512(de + 64),
                                                        _mm512_aesenclast_epi128(e1, chaves[numero])));
        _mm512_storeu_si512(para + 128, _mm512_xor_si512(_mm512_loadu_si512(de + 128),
                                                         _mm512_aesenclast_epi128(e2, chaves[numero])));
        _mm512_storeu_si512(para + 192, _mm512_xor_si512(_mm512_loadu_si512(de + 192),
                                                         _mm512_aesenclast_epi128(e3, chaves[numero])));
    }
    contador += BlocosLargos * grupos;
    OPENSSL_cleanse(chaves, sizeof chaves);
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

CifraAes::CifraAes(const ChavesAes& Chaves, bool Larga) {
    static const bool instrucoesLargas = TemInstrucoesLargas();
    if (Larga && instrucoesLargas) {
        FNumeroRodadas = ExpandeChave(Chaves.Cifra(), Chaves.Tamanho(), FRodadas);
        FFluxo.resize(GrupoLargo);
    } else {
        FAes.reset(EVP_CIPHER_CTX_new());
        Exige(FAes &&
              EVP_EncryptInit_ex(FAes.get(), CifraDe(Chaves.Forca()), nullptr, Chaves.Cifra(), nullptr) == 1);
        EVP_CIPHER_CTX_set_padding(FAes.get(), 0);
        FContadores.resize(BlocosPorLote * Bloco);
        FFluxo.resize(BlocosPorLote * Bloco);
    }
    FUsadoFluxo = FFluxo.size();
}

CifraAes::~CifraAes() {
    OPENSSL_cleanse(FRodadas.data(), FRodadas.size());
    OPENSSL_cleanse(FFluxo.data(), FFluxo.size());
}

// The key stream of the next `blocos` counter blocks (on the wide path, one
// whole group): the counter, little endian in the block's first eight bytes
// (the other eight stay zero), starts at 1.
void CifraAes::GeraFluxo(size_t blocos) {
    if (FNumeroRodadas > 0) {
        std::memset(FFluxo.data(), 0, FFluxo.size());
        DecifraLarga(FRodadas.data(), FNumeroRodadas, FContador, FFluxo.data(), FFluxo.data(), 1);
        FUsadoFluxo = 0;
        return;
    }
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
        if (FUsadoFluxo == FFluxo.size() && FNumeroRodadas > 0 && Tamanho >= GrupoLargo) {
            const size_t grupos = Tamanho / GrupoLargo;
            DecifraLarga(FRodadas.data(), FNumeroRodadas, FContador, Cifrados, Simples, grupos);
            Cifrados += grupos * GrupoLargo;
            Simples += grupos * GrupoLargo;
            Tamanho -= grupos * GrupoLargo;
            continue;
        }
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
