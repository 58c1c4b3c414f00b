#pragma once

// A user's NSS database made for a test, holding certificates the test
// generates with OpenSSL and signs with a test certificate authority: with a
// software key (A1) imported by pk12util, or with the key on a SoftHSM2 token
// registered in the database (A3).
#include "certs/OrvCertConfig.h"
#include "certs/OrvCertificados.h"
#include "support/Sandbox.h"
#include "util/OrvRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>
#include <ostream>
#include <stdexcept>
#include <utility>
#include <vector>

// Texts in the failure messages as a person reads them.
inline void PrintTo(const QString& texto, std::ostream* saida) {
    *saida << '"' << texto.toStdString() << '"';
}

namespace certs_teste {

template <auto Libera> struct Liberador {
    template <typename T> void operator()(T* handle) const { Libera(handle); }
};
using Chave = std::unique_ptr<EVP_PKEY, Liberador<EVP_PKEY_free>>;
using Certificado = std::unique_ptr<X509, Liberador<X509_free>>;
using Nomes = std::unique_ptr<GENERAL_NAMES, Liberador<GENERAL_NAMES_free>>;
using Pacote = std::unique_ptr<PKCS12, Liberador<PKCS12_free>>;
using Texto = std::unique_ptr<ASN1_OCTET_STRING, Liberador<ASN1_OCTET_STRING_free>>;
using Extensao = std::unique_ptr<X509_EXTENSION, Liberador<X509_EXTENSION_free>>;

inline constexpr const char* OidCNPJ = "2.16.76.1.3.3";
inline constexpr const char* OidPessoa = "2.16.76.1.3.1";

// Natural-person data: birth date, CPF, then the rest of the ICP-Brasil fields.
inline QByteArray DadosPessoa(const QByteArray& cpf) {
    return "01021980" + cpf + QByteArray(30, '0');
}

struct Modelo {
    QByteArray nome{};   // subject common name, taken as the bytes of a UTF8String
    QByteArray serial{}; // hexadecimal, most significant first
    int inicioDias = -1; // start and end of validity in days from now
    int fimDias = 365;
    std::vector<std::pair<const char*, QByteArray>> outrosNomes{}; // other names, OCTET STRING values
    QByteArray extensaoBruta{}; // when set: the alternative-name extension's value, as is
    QByteArray emissor = "AC TESTE ICP";
    int tipoNome = V_ASN1_UTF8STRING; // string type of the common name
    int bitsRsa = 0;                  // an RSA key of that size; 0: an EC P-256 key
};

inline void Executa(const QString& programa, const QStringList& argumentos) {
    QProcess processo;
    processo.setStandardInputFile(QProcess::nullDevice());
    processo.start(programa, argumentos);
    processo.waitForFinished(-1);
    if (processo.exitStatus() != QProcess::NormalExit || processo.exitCode() != 0)
        throw std::runtime_error((programa + QLatin1Char(' ') + argumentos.join(QLatin1Char(' ')) +
                                  QStringLiteral(": ") +
                                  QString::fromLocal8Bit(processo.readAllStandardError()))
                                     .toStdString());
}

inline void AdicionaNome(X509_NAME* nome, const char* campo, const QByteArray& valor,
                         int tipo = V_ASN1_UTF8STRING) {
    // The bytes go in unchecked, so a test can give a name that is not UTF-8.
    X509_NAME_add_entry_by_txt(nome, campo, tipo, reinterpret_cast<const unsigned char*>(valor.data()),
                               static_cast<int>(valor.size()), -1, 0);
}

// An alternative-name list of ICP-Brasil other names, OCTET STRING values.
inline Nomes OutrosNomes(const std::vector<std::pair<const char*, QByteArray>>& outros) {
    Nomes nomes(GENERAL_NAMES_new());
    for (const auto& [oid, conteudo] : outros) {
        ASN1_OCTET_STRING* octetos = ASN1_OCTET_STRING_new();
        ASN1_OCTET_STRING_set(octetos, reinterpret_cast<const unsigned char*>(conteudo.data()),
                              static_cast<int>(conteudo.size()));
        ASN1_TYPE* valor = ASN1_TYPE_new();
        ASN1_TYPE_set(valor, V_ASN1_OCTET_STRING, octetos);
        GENERAL_NAME* nome = GENERAL_NAME_new();
        GENERAL_NAME_set0_othername(nome, OBJ_txt2obj(oid, 1), valor);
        sk_GENERAL_NAME_push(nomes.get(), nome);
    }
    return nomes;
}

// The encoded value of an alternative-name extension.
inline QByteArray Codifica(const GENERAL_NAMES* nomes) {
    unsigned char* bytes = nullptr;
    const int tamanho = i2d_GENERAL_NAMES(nomes, &bytes);
    QByteArray der(reinterpret_cast<const char*>(bytes), tamanho);
    OPENSSL_free(bytes);
    return der;
}

inline void AdicionaNomesAlternativos(X509* cert, const Modelo& modelo) {
    const QByteArray extensao = modelo.extensaoBruta.isEmpty() && !modelo.outrosNomes.empty()
                                    ? Codifica(OutrosNomes(modelo.outrosNomes).get())
                                    : modelo.extensaoBruta;
    if (extensao.isEmpty())
        return;
    Texto valor(ASN1_OCTET_STRING_new());
    ASN1_OCTET_STRING_set(valor.get(), reinterpret_cast<const unsigned char*>(extensao.data()),
                          static_cast<int>(extensao.size()));
    Extensao registro(X509_EXTENSION_create_by_NID(nullptr, NID_subject_alt_name, 0, valor.get()));
    X509_add_ext(cert, registro.get(), -1);
}

inline void AdicionaExtensao(X509* cert, int nid, const char* valor) {
    Extensao extensao(X509V3_EXT_conf_nid(nullptr, nullptr, nid, valor));
    X509_add_ext(cert, extensao.get(), -1);
}

// The certificate authority that signs every certificate of a database:
// "AC TESTE ICP" of "ICP-Brasil", the default issuer of the models.
struct Autoridade {
    Chave chave{EVP_EC_gen("P-256")};
    Certificado cert{X509_new()};

    Autoridade() {
        X509* x = cert.get();
        X509_set_version(x, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
        X509_gmtime_adj(X509_getm_notBefore(x), -86400);
        X509_gmtime_adj(X509_getm_notAfter(x), 3650L * 86400);
        AdicionaNome(X509_get_subject_name(x), "CN", "AC TESTE ICP");
        AdicionaNome(X509_get_subject_name(x), "O", "ICP-Brasil");
        X509_set_issuer_name(x, X509_get_subject_name(x));
        X509_set_pubkey(x, chave.get());
        AdicionaExtensao(x, NID_basic_constraints, "critical,CA:TRUE");
        AdicionaExtensao(x, NID_key_usage, "critical,keyCertSign,cRLSign");
        X509_sign(x, chave.get(), EVP_sha256());
    }
};

inline Certificado Gera(const Modelo& modelo, EVP_PKEY* chave, const Autoridade& ac) {
    Certificado cert(X509_new());
    X509_set_version(cert.get(), 2);
    BIGNUM* numero = nullptr;
    BN_hex2bn(&numero, modelo.serial.constData());
    BN_to_ASN1_INTEGER(numero, X509_get_serialNumber(cert.get()));
    BN_free(numero);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(modelo.inicioDias) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(modelo.fimDias) * 86400);
    AdicionaNome(X509_get_subject_name(cert.get()), "CN", modelo.nome, modelo.tipoNome);
    AdicionaNome(X509_get_issuer_name(cert.get()), "CN", modelo.emissor);
    AdicionaNome(X509_get_issuer_name(cert.get()), "O", "ICP-Brasil");
    X509_set_pubkey(cert.get(), chave);
    AdicionaNomesAlternativos(cert.get(), modelo);
    X509_sign(cert.get(), ac.chave.get(), EVP_sha256());
    return cert;
}

inline QByteArray Der(X509* cert) {
    unsigned char* bytes = nullptr;
    const int tamanho = i2d_X509(cert, &bytes);
    QByteArray der(reinterpret_cast<const char*>(bytes), tamanho);
    OPENSSL_free(bytes);
    return der;
}

class BancoCertificados {
public:
    // A new empty database, named by the certificate settings as the store.
    BancoCertificados() : FPasta(suporte::Sandbox::NovaPasta(QStringLiteral("nssdb"))) {
        Executa(QStringLiteral("certutil"),
                {QStringLiteral("-N"), QStringLiteral("-d"), Banco(), QStringLiteral("--empty-password")});
        TOrvRegistry registro;
        registro.OpenKey(QStringLiteral("\\Software\\Orvanta\\Certificados"), true);
        registro.WriteString(QStringLiteral("PastaNSS"), FPasta);
        CertConfig = std::make_unique<TCertConfig>();
    }

    const QString& Pasta() const { return FPasta; }

    // A PEM file of the certificate authority that signed the certificates.
    QString ArquivoAutoridade() const {
        const QString arquivo = FPasta + QStringLiteral("/ac.pem");
        const std::unique_ptr<BIO, Liberador<BIO_free>> saida(BIO_new_file(QFile::encodeName(arquivo), "w"));
        PEM_write_bio_X509(saida.get(), FAutoridade.cert.get());
        return arquivo;
    }

    // Adds a certificate with its key in the database's own token (A1);
    // answers its encoded form.
    QByteArray Adiciona(const Modelo& modelo) { return Importa(modelo, {}); }
    // The same with a key of the caller's (which keeps it), e.g. to sign with
    // it outside the store as well.
    QByteArray Adiciona(const Modelo& modelo, EVP_PKEY* chave) { return Importa(modelo, {}, chave); }

    // Adds a certificate with its key on the SoftHSM2 token (A3).
    QByteArray AdicionaNoToken(const Modelo& modelo) {
        PreparaToken();
        return Importa(modelo, {QStringLiteral("-h"), QStringLiteral("Token A3"), QStringLiteral("-K"),
                                QStringLiteral("1234")});
    }

private:
    QString Banco() const { return QStringLiteral("sql:") + FPasta; }

    QByteArray Importa(const Modelo& modelo, const QStringList& token, EVP_PKEY* chaveDada = nullptr) {
        const Chave gerada(chaveDada            ? nullptr
                           : modelo.bitsRsa > 0 ? EVP_RSA_gen(static_cast<unsigned>(modelo.bitsRsa))
                                                : EVP_EC_gen("P-256"));
        EVP_PKEY* chave = chaveDada ? chaveDada : gerada.get();
        const Certificado cert = Gera(modelo, chave, FAutoridade);
        const Pacote pacote(
            PKCS12_create("", modelo.serial.constData(), chave, cert.get(), nullptr, 0, 0, 0, 0, 0));
        const QString arquivo = FPasta + QStringLiteral("/") + QString::fromLatin1(modelo.serial) + ".p12";
        {
            unsigned char* bytes = nullptr;
            const int tamanho = i2d_PKCS12(pacote.get(), &bytes);
            QFile saida(arquivo);
            saida.open(QIODevice::WriteOnly);
            saida.write(reinterpret_cast<const char*>(bytes), tamanho);
            OPENSSL_free(bytes);
        }
        Executa(QStringLiteral("pk12util"), QStringList{QStringLiteral("-i"), arquivo, QStringLiteral("-d"),
                                                        Banco(), QStringLiteral("-W"), QString()} +
                                                token);
        return Der(cert.get());
    }

    // SoftHSM2 with its own configuration and token folder in the sandbox,
    // registered in the database as an external PKCS#11 module.
    void PreparaToken() {
        if (FToken)
            return;
        FToken = true;
        const QString pasta = suporte::Sandbox::NovaPasta(QStringLiteral("softhsm"));
        const QString tokens = pasta + QStringLiteral("/tokens");
        QDir().mkpath(tokens);
        const QString configuracao = pasta + QStringLiteral("/softhsm2.conf");
        QFile arquivo(configuracao);
        arquivo.open(QIODevice::WriteOnly);
        arquivo.write("directories.tokendir = " + QFile::encodeName(tokens) +
                      "\nobjectstore.backend = file\nlog.level = ERROR\n");
        arquivo.close();
        qputenv("SOFTHSM2_CONF", QFile::encodeName(configuracao));
        Executa(QStringLiteral("softhsm2-util"),
                {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"),
                 QStringLiteral("Token A3"), QStringLiteral("--pin"), QStringLiteral("1234"),
                 QStringLiteral("--so-pin"), QStringLiteral("5678")});
        Executa(QStringLiteral("modutil"),
                {QStringLiteral("-dbdir"), Banco(), QStringLiteral("-add"), QStringLiteral("SoftHSM"),
                 QStringLiteral("-libfile"), QStringLiteral("/usr/lib/softhsm/libsofthsm2.so"),
                 QStringLiteral("-force")});
    }

    QString FPasta;
    Autoridade FAutoridade;
    bool FToken = false;
};

} // namespace certs_teste
