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
// follow them. OpenSSL does the work, with the processor's AES and SHA
// instructions where it has them.
class CifraAes {
public:
    static constexpr size_t TamanhoVerificador = 2;
    static constexpr size_t TamanhoAutenticacao = 10;
    // The salt before the data: 8, 12 or 16 bytes for strengths 1, 2, 3.
    static size_t TamanhoSal(uint8_t Forca) { return 4 + 4 * size_t(Forca); }

    // Derives the keys from the password and the entry's salt; nothing when
    // the two-byte verifier shows that the password is wrong. Forca is 1, 2
    // or 3 (128, 192 or 256 bits).
    static std::optional<CifraAes> Abre(const QByteArray& Senha, uint8_t Forca, const uint8_t* Sal,
                                        const uint8_t* Verificador);

    CifraAes(CifraAes&&) noexcept;
    CifraAes& operator=(CifraAes&&) noexcept;
    ~CifraAes();

    // Takes the next encrypted bytes into the authentication code and decrypts them in place.
    void Decifra(uint8_t* Dados, size_t Tamanho);
    // True when the code stored after the data is the one of everything decrypted.
    bool Autentica(const uint8_t* Codigo);

private:
    CifraAes();
    void GeraFluxo(size_t blocos);

    struct LiberaOpenSsl {
        void operator()(EVP_CIPHER_CTX* contexto) const noexcept;
        void operator()(EVP_MAC_CTX* contexto) const noexcept;
    };
    std::unique_ptr<EVP_CIPHER_CTX, LiberaOpenSsl> FAes;
    std::unique_ptr<EVP_MAC_CTX, LiberaOpenSsl> FHmac;
    uint64_t FContador = 0;
    // Key stream of the current batch of counter blocks, and how much of it is used.
    std::vector<uint8_t> FContadores;
    std::vector<uint8_t> FFluxo;
    size_t FUsadoFluxo = 0;
};

} // namespace compactacao
