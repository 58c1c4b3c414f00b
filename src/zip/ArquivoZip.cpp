#include "zip/ArquivoZip.h"

#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"
#include "zip/DiretorioZip.h"
#include "zip/ZipRaii.h"

#include <QFile>
#include <cerrno>
#include <numeric>

namespace compactacao {

namespace {

constexpr unsigned MascaraTipo = 0170000;
constexpr unsigned TipoLink = 0120000;
constexpr unsigned ModoPadrao = 0644;

ZipPtr AbreLibzip(const QString& arquivo) {
    int codigo = 0;
    ZipPtr zip(zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &codigo));
    if (!zip) {
        ErroZip erro;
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
    const unsigned modo = atributos >> 16;
    entrada.link = (modo & MascaraTipo) == TipoLink;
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
    entrada.metodo = estado.comp_method;
    entrada.cifra = estado.encryption_method;
    entrada.pasta = entrada.nome.endsWith(QLatin1Char('/'));
    LeAtributos(zip, entrada);
    return entrada;
}

bool LidaPeloCaminhoRapido(const EntradaZip& entrada) {
    return (entrada.cifra == ZIP_EM_NONE || entrada.cifra == ZIP_EM_TRAD_PKWARE) &&
           (entrada.metodo == ZIP_CM_STORE || entrada.metodo == ZIP_CM_DEFLATE) && !entrada.pasta;
}

// Where the data of the entries the fast path reads start. libzip has read
// the same directory, so any disagreement leaves those entries to libzip.
void LocalizaDados(const QString& arquivo, std::vector<EntradaZip>& entradas) {
    try {
        const auto fonte = plataforma::FonteBinaria::DeArquivo(arquivo);
        const std::vector<quint64> locais = DeslocamentosLocais(fonte);
        if (locais.size() != entradas.size()) {
            return;
        }
        for (EntradaZip& entrada : entradas) {
            if (LidaPeloCaminhoRapido(entrada)) {
                const CabecalhoLocal local =
                    LeCabecalhoLocal(fonte, locais[entrada.indice], entrada.tamanhoCompactado);
                entrada.inicioDados = local.inicioDados;
                entrada.opcoes = local.opcoes;
                entrada.horaDos = local.horaDos;
            }
        }
    } catch (const EOrvErro&) {
        for (EntradaZip& entrada : entradas) {
            entrada.inicioDados = 0;
        }
    }
}

} // namespace

ArquivoZip ArquivoZip::Abre(const QString& Arquivo) {
    const ZipPtr zip = AbreLibzip(Arquivo);
    ArquivoZip arquivo;
    arquivo.FArquivo = Arquivo;
    const zip_int64_t quantidade = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < quantidade; ++i) {
        arquivo.FEntradas.push_back(LeEntrada(zip.get(), quint64(i)));
    }
    LocalizaDados(Arquivo, arquivo.FEntradas);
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
    return std::accumulate(FEntradas.begin(), FEntradas.end(), quint64(0),
                           [](quint64 soma, const EntradaZip& entrada) { return soma + entrada.tamanho; });
}

} // namespace compactacao
