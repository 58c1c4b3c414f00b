// Nettle is loaded when the first WinZip AES entry is opened, not at every
// start of the wizard: the packages use the traditional cipher.
#include "platform/BibliotecaDinamica.h"

#include <nettle/pbkdf2.h>

namespace {

constexpr const char* Biblioteca = "libnettle.so.8";

#define FUNCOES_NETTLE(X) X(nettle_pbkdf2_hmac_sha1)

PLATAFORMA_TABELA_FUNCOES(FuncoesNettle, Nettle, Biblioteca, FUNCOES_NETTLE)

} // namespace

extern "C" void nettle_pbkdf2_hmac_sha1(size_t key_length, const uint8_t* key, unsigned iterations,
                                        size_t salt_length, const uint8_t* salt, size_t length,
                                        uint8_t* dst) {
    if (!Nettle().carregadas)
        plataforma::FaltaBiblioteca(Biblioteca);
    Nettle().nettle_pbkdf2_hmac_sha1(key_length, key, iterations, salt_length, salt, length, dst);
}
