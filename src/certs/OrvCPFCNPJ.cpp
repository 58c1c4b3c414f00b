/*
 * Validates and formats CPF and CNPJ numbers, and reads one from an encoded subject alternative
 * name extension. CPFCNPJDosNomesAlternativos decodes the names with OpenSSL. TrechoDoOutroNome
 * then cuts the number out of the first other name with the wanted identifier, using the bytes
 * ValorCodificado gives. ValidaCPFCNPJ checks both check digits and rewrites the text with its
 * punctuation. A decoding failure raises EOrvErro with OpenSSL's reason; a missing or wrong number
 * gives an empty text.
 */
#include "certs/OrvCPFCNPJ.h"

#include "platform/OrvExcecoes.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <openssl/err.h>
#include <openssl/x509v3.h>
#include <span>
#include <utility>
#include <vector>

namespace {

// Check digit over `digitos` with `pesos`: 11 minus the weighted sum modulo
// 11, and 0 where that leaves two digits (CNPJ) or the remainder is below 2
// (CPF): both come to the same digit.
int DigitoVerificador(std::span<const int> digitos, std::span<const int> pesos) {
    int soma = 0;
    for (std::size_t i = 0; i < pesos.size(); ++i)
        soma += digitos[i] * pesos[i];
    // Example: a sum of 101 leaves 2, giving 9. A sum of 100 leaves 1 and a sum of 99 leaves 0,
    // giving 10 and 11, both of which become 0.
    const int digito = 11 - soma % 11;
    return digito > 9 ? 0 : digito;
}

// The first check digit sits right after the digits the first weights cover, and the second after
// it. The second weights are one longer, so they also cover the first check digit.
bool DigitosConferem(std::span<const int> digitos, std::span<const int> pesos1, std::span<const int> pesos2) {
    const std::size_t n = pesos1.size();
    return DigitoVerificador(digitos, pesos1) == digitos[n] &&
           DigitoVerificador(digitos, pesos2) == digitos[n + 1];
}

// Writes the digits in groups of the given sizes, each followed by its separator; a null QChar
// adds none. The sizes must add up to the number of digits, as 2+3+3+4+2 = 14 for a CNPJ.
QString Formata(const std::vector<int>& digitos, std::initializer_list<std::pair<int, QChar>> grupos) {
    QString texto;
    std::size_t i = 0;
    for (const auto& [tamanho, separador] : grupos) {
        for (int j = 0; j < tamanho; ++j)
            texto += QChar(u'0' + digitos[i++]);
        if (!separador.isNull())
            texto += separador;
    }
    return texto;
}

constexpr std::array PesosCNPJ1{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array PesosCNPJ2{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array PesosCPF1{10, 9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array PesosCPF2{11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

// ICP-Brasil other names: the company's CNPJ, and the natural person's data
// (birth date DDMMYYYY, then the CPF).
constexpr const char* OidCNPJ = "2.16.76.1.3.3";
constexpr const char* OidPessoaFisica = "2.16.76.1.3.1";

struct LiberaNomes {
    void operator()(GENERAL_NAMES* nomes) const { GENERAL_NAMES_free(nomes); }
};
struct LiberaObjeto {
    void operator()(ASN1_OBJECT* objeto) const { ASN1_OBJECT_free(objeto); }
};
struct LiberaBytes {
    void operator()(unsigned char* bytes) const { OPENSSL_free(bytes); }
};

// Takes the most recent queued error, then empties the queue so that a later failure does not
// report it. With no error or no reason text, the message is a generic one.
QString ErroOpenSsl() {
    const unsigned long codigo = ERR_peek_last_error();
    ERR_clear_error();
    const char* razao = codigo ? ERR_reason_error_string(codigo) : nullptr;
    return razao ? QString::fromUtf8(razao) : QStringLiteral("codificação inválida");
}

// The other name's value as the certificate encodes it (type byte, length
// byte, content) read as a byte text up to the first zero byte.
QString ValorCodificado(const OTHERNAME& outro) {
    unsigned char* bytes = nullptr;
    const int tamanho = i2d_ASN1_TYPE(outro.value, &bytes);
    // Taken into ownership before the error check, so the buffer is freed on every path.
    const std::unique_ptr<unsigned char, LiberaBytes> dono(bytes);
    if (tamanho < 0)
        throw EOrvErro(QStringLiteral("Erro ao obter buffer da extensão do certificado digital. Erro: %1")
                           .arg(ErroOpenSsl()));
    const QByteArray valor(reinterpret_cast<const char*>(bytes), tamanho);
    const qsizetype zero = valor.indexOf('\0');
    return QString::fromLatin1(zero < 0 ? valor : valor.first(zero));
}

// The `quantos` characters from `inicio` of the first other name with that
// identifier, when its text is longer than one character.
QString TrechoDoOutroNome(const GENERAL_NAMES& nomes, const char* oid, qsizetype inicio, qsizetype quantos) {
    const std::unique_ptr<ASN1_OBJECT, LiberaObjeto> procurado(OBJ_txt2obj(oid, 1));
    for (int i = 0; i < sk_GENERAL_NAME_num(&nomes); ++i) {
        const GENERAL_NAME* nome = sk_GENERAL_NAME_value(&nomes, i);
        if (nome->type != GEN_OTHERNAME || OBJ_cmp(nome->d.otherName->type_id, procurado.get()) != 0)
            continue;
        const QString texto = ValorCodificado(*nome->d.otherName);
        return texto.size() > 1 ? texto.mid(inicio, quantos) : QString();
    }
    return {};
}

} // namespace

bool ValidaCPFCNPJ(QString& Texto, bool CNPJ, bool CPF) {
    std::vector<int> digitos;
    for (const QChar c : Texto) {
        const char16_t u = c.unicode();
        // A letter anywhere rejects the text; any other non-digit, such as a dot or slash, is
        // skipped.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
            return false;
        if (u >= u'0' && u <= u'9')
            digitos.push_back(u - u'0');
    }
    // The digit count chooses the kind: 14 digits are tried only as a CNPJ and 11 only as a CPF. A
    // 14-digit text with CNPJ false is therefore rejected.
    if (digitos.size() == 14 && CNPJ) {
        if (!DigitosConferem(digitos, PesosCNPJ1, PesosCNPJ2))
            return false;
        Texto = Formata(digitos, {{2, u'.'}, {3, u'.'}, {3, u'/'}, {4, u'-'}, {2, QChar()}});
        return true;
    }
    if (digitos.size() == 11 && CPF) {
        if (!DigitosConferem(digitos, PesosCPF1, PesosCPF2))
            return false;
        Texto = Formata(digitos, {{3, u'.'}, {3, u'.'}, {3, u'-'}, {2, QChar()}});
        return true;
    }
    return false;
}

QString CPFCNPJDosNomesAlternativos(const QByteArray& Extensao) {
    // Cleared first so that ErroOpenSsl reports this decode's failure and not an older one.
    ERR_clear_error();
    const auto* inicio = reinterpret_cast<const unsigned char*>(Extensao.constData());
    const std::unique_ptr<GENERAL_NAMES, LiberaNomes> nomes(
        d2i_GENERAL_NAMES(nullptr, &inicio, Extensao.size()));
    if (!nomes)
        throw EOrvErro(
            QStringLiteral("Erro ao obter tamanho buffer da extensão do certificado digital. Erro: %1")
                .arg(ErroOpenSsl()));
    // The value starts with a type byte and a length byte, so the CNPJ is read from position 2 and
    // is 14 long. In the person's name the eight date characters follow those bytes, which puts
    // the CPF at 10, 11 long. The person's name is read only when the CNPJ name yields no text.
    QString numero = TrechoDoOutroNome(*nomes, OidCNPJ, 2, 14);
    if (numero.isEmpty())
        numero = TrechoDoOutroNome(*nomes, OidPessoaFisica, 10, 11);
    return ValidaCPFCNPJ(numero, true, true) ? numero : QString();
}
