// Nettle is loaded when the first WinZip AES entry is opened, not at every
// start of the wizard: the packages use the traditional cipher.
#include "platform/BibliotecaDinamica.h"

#include <nettle/pbkdf2.h>

namespace {

constexpr const char* Biblioteca = "libnettle.so.8";

decltype(&::nettle_pbkdf2_hmac_sha1) Carrega() {
    decltype(&::nettle_pbkdf2_hmac_sha1) funcao = nullptr;
    plataforma::Resolve(plataforma::AbreBiblioteca(Biblioteca), "nettle_pbkdf2_hmac_sha1", funcao);
    return funcao;
}

} // namespace

extern "C" void nettle_pbkdf2_hmac_sha1(size_t key_length, const uint8_t* key, unsigned iterations,
                                        size_t salt_length, const uint8_t* salt, size_t length,
                                        uint8_t* dst) {
    static const auto funcao = Carrega();
    if (!funcao)
        plataforma::FaltaBiblioteca(Biblioteca);
    funcao(key_length, key, iterations, salt_length, salt, length, dst);
}
