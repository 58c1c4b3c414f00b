/*
 * Opens a ZIP archive and lists its entries through two readers that must agree. The
 * central-directory reader runs first with the entry bound, then libzip opens the file, and each
 * libzip entry is completed with the method, cipher, compressed size, data offset and local-header
 * fields from the first reader. The entries' byte ranges then go to RecusaSobreposicao, and the
 * declared sizes are checked against the limits. Abre wraps Lista and turns read and format errors
 * into EFalhaExtracao reasons.
 */
#include "zip/ArquivoZip.h"

#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"
#include "zip/DiretorioZip.h"
#include "zip/FalhaExtracao.h"
#include "zip/ZipRaii.h"

#include <QFile>
#include <cerrno>
#include <numeric>

namespace compactacao {

namespace {

constexpr unsigned MascaraTipo = 0170000;
constexpr unsigned TipoLink = 0120000;
constexpr unsigned ModoPadrao = 0644;
constexpr quint16 OpcaoCifrada = 0x0001;
constexpr quint16 OpcaoCifraForte = 0x0040;
constexpr quint16 MetodoAes = 99;

using plataforma::FonteBinaria;

ZipPtr AbreLibzip(const QString& arquivo) {
    int codigo = 0;
    ZipPtr zip(zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &codigo));
    if (!zip) {
        ErroZip erro;
        // zip_open reports only a code; it is combined with errno to get libzip's text for the
        // message.
        zip_error_set(erro.Ptr(), codigo, errno);
        throw EFormatoInvalido(QStringLiteral("Não foi possível abrir o arquivo compactado \"%1\": %2")
                                   .arg(arquivo, QString::fromUtf8(erro.Texto())));
    }
    return zip;
}

// Unix permission bits and the kind of file, when the archive was made on a
// system that stores them.
void LeAtributos(zip_t* zip, EntradaZip& entrada) {
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(zip, entrada.indice, 0, &sistema, &atributos) != 0 ||
        sistema != ZIP_OPSYS_UNIX) {
        return;
    }
    // The upper 16 bits of the external attributes hold the Unix mode; entries from other systems
    // keep the defaults (0644, not a link).
    const unsigned modo = atributos >> 16;
    entrada.link = (modo & MascaraTipo) == TipoLink;
    // Permissions are capped at 0755 and the owner always gets read and write: 0444 gives 0644,
    // 04777 gives 0755, and no permission bits at all give 0644.
    entrada.modo = (modo & 0777) != 0 ? (modo & 0755) | 0600 : ModoPadrao;
}

EntradaZip LeEntrada(zip_t* zip, quint64 indice) {
    zip_stat_t estado;
    if (zip_stat_index(zip, indice, ZIP_FL_ENC_GUESS, &estado) != 0) {
        throw EFormatoInvalido(QString::fromUtf8(zip_strerror(zip)));
    }
    EntradaZip entrada;
    entrada.indice = indice;
    entrada.nome = QString::fromUtf8(estado.name);
    entrada.tamanho = estado.size;
    entrada.tamanhoCompactado = estado.comp_size;
    entrada.crc = estado.crc;
    // A folder is known only by the trailing "/" of its stored name.
    entrada.pasta = entrada.nome.endsWith(QLatin1Char('/'));
    LeAtributos(zip, entrada);
    return entrada;
}

// The encryption as ZIP_EM_*, from the entry's flags and AES field.
quint16 CifraDe(const EntradaCentral& central) {
    // Flag bit 0 marks an encrypted entry; the strong-encryption flag is reported as unknown.
    if (!(central.opcoes & OpcaoCifrada)) {
        return ZIP_EM_NONE;
    }
    if (central.opcoes & OpcaoCifraForte) {
        return ZIP_EM_UNKNOWN;
    }
    switch (central.aes.forca) {
    case 0:
        // Strength 0 with method 99 is an AES entry without a usable strength, so unknown;
        // otherwise the traditional PKWARE cipher.
        return central.metodo == MetodoAes ? ZIP_EM_UNKNOWN : ZIP_EM_TRAD_PKWARE;
    case 1:
        return ZIP_EM_AES_128;
    case 2:
        return ZIP_EM_AES_192;
    case 3:
        return ZIP_EM_AES_256;
    default:
        return ZIP_EM_UNKNOWN;
    }
}

// What our reader of the directory adds to libzip's listing of an entry,
// and the bytes the entry takes.
TrechoEntrada Completa(const FonteBinaria& fonte, const EntradaCentral& central, EntradaZip& entrada) {
    const CabecalhoLocal local = LeCabecalhoLocal(fonte, central);
    entrada.metodo = central.metodo;
    entrada.cifra = CifraDe(central);
    entrada.versaoAes = central.aes.versao;
    // The central reader's compressed size replaces libzip's.
    entrada.tamanhoCompactado = central.tamanhoCompactado;
    entrada.inicioDados = local.inicioDados;
    entrada.opcoes = local.opcoes;
    entrada.horaDos = local.horaDos;
    // The entry's range runs from its local header to the end of its compressed data.
    return {central.deslocamentoLocal, local.inicioDados + central.tamanhoCompactado};
}

[[noreturn]] void Excede(const QString& oque) {
    throw EFalhaExtracao(MotivoFalha::LimiteExcedido,
                         QStringLiteral("O arquivo compactado passa do limite de %1").arg(oque));
}

void VerificaLimites(const std::vector<EntradaZip>& entradas, quint64 tamanhoArquivo,
                     const LimitesExtracao& limites) {
    quint64 total = 0;
    for (const EntradaZip& entrada : entradas) {
        // Compared by subtraction so that the running sum never overflows; total never passes
        // tamanhoTotal.
        if (entrada.tamanho > limites.tamanhoTotal - total) {
            Excede(QStringLiteral("%1 bytes descompactados").arg(limites.tamanhoTotal));
        }
        total += entrada.tamanho;
    }
    // With the defaults, a 10240-byte file declaring 20 MiB passes 16 MiB, and 20971520 / 1100 =
    // 19065 exceeds 10240, so it is refused.
    if (total > limites.tamanhoSemRazao && total / limites.razao > tamanhoArquivo) {
        Excede(QStringLiteral("%1 vezes o seu tamanho").arg(limites.razao));
    }
}

} // namespace

ArquivoZip ArquivoZip::Abre(const QString& Arquivo, const LimitesExtracao& Limites) {
    try {
        return Lista(Arquivo, Limites);
    } catch (const EInOutError& erro) {
        throw EFalhaExtracao(MotivoFalha::Leitura, erro.Mensagem());
    } catch (const EFormatoInvalido& erro) {
        // The texts of the layout's checks say what is wrong, not where.
        const QString texto = erro.Mensagem().contains(Arquivo)
                                  ? erro.Mensagem()
                                  : QStringLiteral("%1: \"%2\"").arg(erro.Mensagem(), Arquivo);
        throw EFalhaExtracao(MotivoFalha::ArquivoDanificado, texto);
    }
}

ArquivoZip ArquivoZip::Lista(const QString& Arquivo, const LimitesExtracao& Limites) {
    // Our own reading of the directory goes first: it bounds the number of
    // entries before libzip allocates anything for them.
    const auto fonte = plataforma::FonteBinaria::DeArquivo(Arquivo);
    const DiretorioCentral central = LeDiretorioCentral(fonte, Limites.entradas);
    const ZipPtr zip = AbreLibzip(Arquivo);
    ArquivoZip arquivo;
    arquivo.FArquivo = Arquivo;
    // Entries are paired by index below, so both readers must list the same count.
    if (zip_get_num_entries(zip.get(), 0) != zip_int64_t(central.entradas.size())) {
        throw EFormatoInvalido(QStringLiteral("Arquivo ZIP inválido: diretório central incoerente"));
    }
    std::vector<TrechoEntrada> trechos;
    for (quint64 i = 0; i < central.entradas.size(); ++i) {
        arquivo.FEntradas.push_back(LeEntrada(zip.get(), i));
        trechos.push_back(Completa(fonte, central.entradas[i], arquivo.FEntradas.back()));
    }
    RecusaSobreposicao(std::move(trechos), central.inicio);
    VerificaLimites(arquivo.FEntradas, quint64(fonte.Tamanho()), Limites);
    return arquivo;
}

QStringList ArquivoZip::Nomes() const {
    QStringList nomes;
    for (const EntradaZip& entrada : FEntradas) {
        nomes.append(entrada.nome);
    }
    return nomes;
}

quint64 ArquivoZip::TamanhoTotal() const {
    // The sum cannot overflow for a listing built by Lista, since VerificaLimites has bounded it
    // by tamanhoTotal.
    return std::accumulate(FEntradas.begin(), FEntradas.end(), quint64(0),
                           [](quint64 soma, const EntradaZip& entrada) { return soma + entrada.tamanho; });
}

} // namespace compactacao
