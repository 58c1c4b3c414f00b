#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;
typedef struct evp_mac_ctx_st EVP_MAC_CTX;

namespace compactacao {

// WinZip AES encryption of ZIP entries (AE-1 and AE-2): keys from the
// password by PBKDF2-HMAC-SHA1, AES in counter mode with a little-endian
// counter, and an HMAC-SHA1 of the encrypted data whose first ten bytes
// follow them. The decryption and the authentication code are separate
// objects, so that they can run on two threads over the same bytes.

// The keys of one entry, wiped from memory when it goes.
class ChavesAes {
public:
    static constexpr size_t TamanhoVerificador = 2;
    // The salt before the data: 8, 12 or 16 bytes for strengths 1, 2, 3.
    static size_t TamanhoSal(uint8_t Forca) { return 4 + 4 * size_t(Forca); }

    // Derives the keys from the password and the entry's salt; nothing when
    // the two-byte verifier shows that the password is wrong. Forca is 1, 2
    // or 3 (128, 192 or 256 bits).
    static std::optional<ChavesAes> Deriva(const QByteArray& Senha, uint8_t Forca, const uint8_t* Sal,
                                           const uint8_t* Verificador);

    ChavesAes(const ChavesAes&) = default;
    ChavesAes& operator=(const ChavesAes&) = default;
    ~ChavesAes();

    uint8_t Forca() const { return FForca; }
    size_t Tamanho() const { return 8 + 8 * size_t(FForca); }
    const uint8_t* Cifra() const { return FChaves.data(); }
    const uint8_t* Autenticacao() const { return FChaves.data() + Tamanho(); }

private:
    ChavesAes() = default;
    uint8_t FForca = 3;
    std::array<uint8_t, 2 * 32 + TamanhoVerificador> FChaves{};
};

struct LiberaOpenSsl {
    void operator()(EVP_CIPHER_CTX* contexto) const noexcept;
    void operator()(EVP_MAC_CTX* contexto) const noexcept;
};

// AES in WinZip's counter mode. On a processor with VAES and AVX-512 the
// counter blocks are made, encrypted four to an instruction and XORed into
// the data in one pass of our own; elsewhere OpenSSL encrypts batches of
// counter blocks, which are then XORed in.
class CifraAes {
public:
    // Larga false keeps to OpenSSL's path even where the wide instructions
    // exist (the two are compared by the tests).
    explicit CifraAes(const ChavesAes& Chaves, bool Larga = true);
    ~CifraAes();
    CifraAes(const CifraAes&) = delete;
    CifraAes& operator=(const CifraAes&) = delete;

    // Decrypts the next bytes of the entry from Cifrados into Simples (which
    // may be the same place).
    void Decifra(const uint8_t* Cifrados, uint8_t* Simples, size_t Tamanho);

private:
    void GeraFluxo(size_t blocos);

    // The wide path's round keys (AES-256 has fifteen); no rounds: OpenSSL's path.
    std::array<uint8_t, 15 * 16> FRodadas{};
    size_t FNumeroRodadas = 0;
    std::unique_ptr<EVP_CIPHER_CTX, LiberaOpenSsl> FAes;
    uint64_t FContador = 0;
    // Key stream of the current batch of counter blocks, and how much of it is used.
    std::vector<uint8_t> FContadores;
    std::vector<uint8_t> FFluxo;
    size_t FUsadoFluxo = 0;
};

// The authentication code over the encrypted bytes.
class AutenticacaoAes {
public:
    static constexpr size_t TamanhoCodigo = 10;

    explicit AutenticacaoAes(const ChavesAes& Chaves);

    void Acrescenta(const uint8_t* Dados, size_t Tamanho);
    // True when the code stored after the data is the one of everything added.
    bool Confere(const uint8_t* Codigo);

private:
    std::unique_ptr<EVP_MAC_CTX, LiberaOpenSsl> FHmac;
};

} // namespace compactacao
