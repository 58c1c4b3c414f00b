#include "sistemas/ChaveEd25519.h"

#include "platform/OrvExcecoes.h"

#include <memory>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {

struct LiberaChave {
    void operator()(EVP_PKEY* Chave) const { EVP_PKEY_free(Chave); }
};
struct LiberaContextoChave {
    void operator()(EVP_PKEY_CTX* Contexto) const { EVP_PKEY_CTX_free(Contexto); }
};
struct LiberaContextoResumo {
    void operator()(EVP_MD_CTX* Contexto) const { EVP_MD_CTX_free(Contexto); }
};
struct LiberaBio {
    void operator()(BIO* Bio) const { BIO_free(Bio); }
};
using Chave = std::unique_ptr<EVP_PKEY, LiberaChave>;
using ContextoChave = std::unique_ptr<EVP_PKEY_CTX, LiberaContextoChave>;
using ContextoResumo = std::unique_ptr<EVP_MD_CTX, LiberaContextoResumo>;
using Bio = std::unique_ptr<BIO, LiberaBio>;

const unsigned char* Bytes(const QByteArray& Dados) {
    return reinterpret_cast<const unsigned char*>(Dados.constData());
}

// OpenSSL keeps its reasons on a per-thread queue: the first one says why,
// and the queue is left empty for the next call.
[[noreturn]] void Falha(const QString& Contexto) {
    const unsigned long erro = ERR_get_error();
    ERR_clear_error();
    char texto[256] = {};
    ERR_error_string_n(erro, texto, sizeof texto);
    throw EOrvErro(erro == 0 ? Contexto
                             : QStringLiteral("%1 (%2)").arg(Contexto, QString::fromLatin1(texto)));
}

Chave LePrivada(const QByteArray& PrivadaPem) {
    const Bio bio(BIO_new_mem_buf(PrivadaPem.constData(), static_cast<int>(PrivadaPem.size())));
    // No password callback: a key under a pass phrase is refused, never prompted for.
    Chave chave(bio ? PEM_read_bio_PrivateKey(
                          bio.get(), nullptr, [](char*, int, int, void*) { return 0; }, nullptr)
                    : nullptr);
    if (!chave || EVP_PKEY_get_id(chave.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();
        throw EOrvErro(QStringLiteral("A chave privada não é uma chave Ed25519 em PEM sem senha."));
    }
    return chave;
}

QByteArray PublicaBruta(EVP_PKEY* Par) {
    QByteArray publica(TamanhoChavePublica, Qt::Uninitialized);
    size_t tamanho = static_cast<size_t>(publica.size());
    if (EVP_PKEY_get_raw_public_key(Par, reinterpret_cast<unsigned char*>(publica.data()), &tamanho) != 1 ||
        tamanho != static_cast<size_t>(TamanhoChavePublica)) {
        Falha(QStringLiteral("Não foi possível obter a chave pública"));
    }
    return publica;
}

} // namespace

ParChavesEd25519 GeraParChaves() {
    EVP_PKEY* gerada = nullptr;
    const ContextoChave contexto(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    if (!contexto || EVP_PKEY_keygen_init(contexto.get()) != 1 ||
        EVP_PKEY_keygen(contexto.get(), &gerada) != 1) {
        Falha(QStringLiteral("Não foi possível gerar o par de chaves Ed25519"));
    }
    const Chave par(gerada);
    const Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), par.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        Falha(QStringLiteral("Não foi possível gravar a chave privada em PEM"));
    }
    char* dados = nullptr;
    const long tamanho = BIO_get_mem_data(bio.get(), &dados);
    return {QByteArray(dados, tamanho), PublicaBruta(par.get())};
}

QByteArray ChavePublicaDaPrivada(const QByteArray& PrivadaPem) {
    return PublicaBruta(LePrivada(PrivadaPem).get());
}

QByteArray AssinaEd25519(const QByteArray& PrivadaPem, const QByteArray& Mensagem) {
    const Chave chave = LePrivada(PrivadaPem);
    const ContextoResumo contexto(EVP_MD_CTX_new());
    QByteArray assinatura(TamanhoAssinatura, Qt::Uninitialized);
    size_t tamanho = static_cast<size_t>(assinatura.size());
    // Ed25519 signs the message in one pass: no digest is named.
    if (!contexto || EVP_DigestSignInit(contexto.get(), nullptr, nullptr, nullptr, chave.get()) != 1 ||
        EVP_DigestSign(contexto.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho,
                       Bytes(Mensagem), static_cast<size_t>(Mensagem.size())) != 1 ||
        tamanho != static_cast<size_t>(TamanhoAssinatura)) {
        Falha(QStringLiteral("Não foi possível assinar com a chave Ed25519"));
    }
    return assinatura;
}

bool VerificaEd25519(const QByteArray& Publica, const QByteArray& Mensagem, const QByteArray& Assinatura) {
    if (Publica.size() != TamanhoChavePublica || Assinatura.size() != TamanhoAssinatura) {
        return false;
    }
    const Chave chave(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(Publica),
                                                  static_cast<size_t>(Publica.size())));
    const ContextoResumo contexto(EVP_MD_CTX_new());
    const bool valida =
        chave && contexto &&
        EVP_DigestVerifyInit(contexto.get(), nullptr, nullptr, nullptr, chave.get()) == 1 &&
        EVP_DigestVerify(contexto.get(), Bytes(Assinatura), static_cast<size_t>(Assinatura.size()),
                         Bytes(Mensagem), static_cast<size_t>(Mensagem.size())) == 1;
    ERR_clear_error();
    return valida;
}
