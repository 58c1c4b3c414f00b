/*
 * Seals passwords with AES-256-GCM under a 32-byte key of the user's own, kept in a file beside
 * the current user's registry file. CifraSenha gets or creates the key, draws a fresh 12-byte
 * nonce for each value and returns the Base64 of nonce, ciphertext and tag. DecifraSenha only
 * reads an existing key, never creates one, and checks the tag. Failing to seal raises EOrvErro,
 * while failing to open returns an empty string.
 */
#include "net/SenhaCifrada.h"

#include "platform/OrvExcecoes.h"
#include "platform/Pastas.h"
#include "platform/RegistryStore.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <optional>

namespace {

// These sizes fix the sealed layout of nonce, then ciphertext, then tag. Both functions must agree
// on them.
constexpr int TamanhoChave = 32;
constexpr int TamanhoNonce = 12;
constexpr int TamanhoTag = 16;

struct LiberaCifra {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using TCifra = std::unique_ptr<EVP_CIPHER_CTX, LiberaCifra>;

const unsigned char* Bytes(const QByteArray& B) {
    return reinterpret_cast<const unsigned char*>(B.constData());
}
unsigned char* Bytes(QByteArray& B) {
    return reinterpret_cast<unsigned char*>(B.data());
}

QByteArray Aleatorios(int Tamanho) {
    // RAND_bytes fills every byte, so the array is left uninitialized. A failure of the generator
    // raises rather than sealing with weak bytes.
    QByteArray bytes(Tamanho, Qt::Uninitialized);
    if (RAND_bytes(Bytes(bytes), Tamanho) != 1)
        throw EOrvErro(QStringLiteral("Não foi possível gerar números aleatórios para cifrar a senha."));
    return bytes;
}

// The key when its file holds one; nothing when it is missing or damaged.
std::optional<QByteArray> ChaveExistente() {
    QFile arquivo(ArquivoChaveSenhas());
    if (!arquivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte more than a key is read, so a longer file counts as damaged. A 33-byte file gives
    // 33, not 32, and so nothing.
    const QByteArray chave = arquivo.read(TamanhoChave + 1);
    return chave.size() == TamanhoChave ? std::optional(chave) : std::nullopt;
}

QByteArray ChaveParaCifrar() {
    // A fresh random key is passed on every call. Whatever is returned must be exactly 32 bytes,
    // or sealing stops.
    const QByteArray chave = plataforma::ConteudoPrivado(ArquivoChaveSenhas(), Aleatorios(TamanhoChave));
    if (chave.size() != TamanhoChave)
        throw EOrvErro(QStringLiteral("A chave de senhas \"%1\" está danificada.").arg(ArquivoChaveSenhas()));
    return chave;
}

} // namespace

QString ArquivoChaveSenhas() {
    const QString registro = plataforma::RegistryStore::ArquivoDaRaiz(plataforma::RaizRegistro::CurrentUser);
    return QFileInfo(registro).absolutePath() + QStringLiteral("/HKCU.chave");
}

QString CifraSenha(const QString& Senha) {
    const QByteArray chave = ChaveParaCifrar();
    const QByteArray nonce = Aleatorios(TamanhoNonce);
    const QByteArray texto = Senha.toUtf8();
    // GCM adds no padding, so the ciphertext is as long as the UTF-8 text. An empty password seals
    // to 28 bytes.
    QByteArray cifrado(texto.size(), Qt::Uninitialized);
    QByteArray tag(TamanhoTag, Qt::Uninitialized);
    const TCifra cifra(EVP_CIPHER_CTX_new());
    int escritos = 0;
    int resto = 0;
    if (!cifra ||
        EVP_EncryptInit_ex2(cifra.get(), EVP_aes_256_gcm(), Bytes(chave), Bytes(nonce), nullptr) != 1 ||
        EVP_EncryptUpdate(cifra.get(), Bytes(cifrado), &escritos, Bytes(texto),
                          static_cast<int>(texto.size())) != 1 ||
        EVP_EncryptFinal_ex(cifra.get(), Bytes(cifrado) + escritos, &resto) != 1 ||
        EVP_CIPHER_CTX_ctrl(cifra.get(), EVP_CTRL_GCM_GET_TAG, TamanhoTag, tag.data()) != 1)
        throw EOrvErro(QStringLiteral("Não foi possível cifrar a senha."));
    // Base64 is plain ASCII, so Latin-1 carries it unchanged. A 5-byte password gives 12 + 5 + 16
    // = 33 bytes, which is 44 Base64 characters.
    return QString::fromLatin1((nonce + cifrado + tag).toBase64());
}

QString DecifraSenha(const QString& Valor) {
    const auto decodificado =
        QByteArray::fromBase64Encoding(Valor.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const std::optional<QByteArray> chave = ChaveExistente();
    const QByteArray& selado = decodificado.decoded;
    // Anything shorter than nonce plus tag (28 bytes), bad Base64 or a missing or damaged key
    // gives an empty result.
    if (!decodificado || selado.size() < TamanhoNonce + TamanhoTag || !chave)
        return {};
    const QByteArray nonce = selado.left(TamanhoNonce);
    // The ciphertext is what lies between nonce and tag. From 33 bytes that is mid(12, 5).
    const QByteArray cifrado = selado.mid(TamanhoNonce, selado.size() - TamanhoNonce - TamanhoTag);
    // The tag is not const because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
    QByteArray tag = selado.right(TamanhoTag);
    QByteArray texto(cifrado.size(), Qt::Uninitialized);
    const TCifra cifra(EVP_CIPHER_CTX_new());
    int escritos = 0;
    int resto = 0;
    // The tag is checked by the final step: an altered value, or one sealed
    // under another key, gives no password at all rather than garbage.
    if (!cifra ||
        EVP_DecryptInit_ex2(cifra.get(), EVP_aes_256_gcm(), Bytes(*chave), Bytes(nonce), nullptr) != 1 ||
        EVP_DecryptUpdate(cifra.get(), Bytes(texto), &escritos, Bytes(cifrado),
                          static_cast<int>(cifrado.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(cifra.get(), EVP_CTRL_GCM_SET_TAG, TamanhoTag, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(cifra.get(), Bytes(texto) + escritos, &resto) != 1)
        return {};
    // Only the bytes the cipher reported as written make up the password.
    return QString::fromUtf8(texto.left(escritos + resto));
}
