#include "zip/DiretorioZip.h"

#include "platform/FonteBinaria.h"
#include "platform/OrvExcecoes.h"

#include <QString>

using plataforma::FonteBinaria;
using plataforma::NumeroLE;

namespace compactacao {

namespace {

constexpr quint32 AssinaturaFim = 0x06054b50;
constexpr quint32 AssinaturaLocalizador64 = 0x07064b50;
constexpr quint32 AssinaturaFim64 = 0x06064b50;
constexpr quint32 AssinaturaCentral = 0x02014b50;
constexpr quint32 AssinaturaLocal = 0x04034b50;
constexpr qint64 TamanhoFim = 22;
constexpr qint64 TamanhoLocalizador64 = 20;
constexpr qint64 TamanhoFim64 = 56;
constexpr qint64 TamanhoCentral = 46;
constexpr qint64 TamanhoLocal = 30;
constexpr quint32 Marca32 = 0xFFFFFFFFu;
constexpr quint16 ExtraZip64 = 0x0001;

[[noreturn]] void Invalido(const QString& oque) {
    throw EFormatoInvalido(QStringLiteral("Arquivo ZIP inválido: %1").arg(oque));
}

struct Diretorio {
    quint64 inicio = 0;
    quint64 tamanho = 0;
    quint64 entradas = 0;
};

// The end record is the last "PK\5\6" whose comment reaches the end of the file.
qint64 ProcuraFim(const QByteArray& cauda) {
    for (qint64 pos = cauda.size() - TamanhoFim; pos >= 0; --pos) {
        if (NumeroLE<quint32>(cauda, pos) == AssinaturaFim &&
            pos + TamanhoFim + NumeroLE<quint16>(cauda, pos + 20) <= cauda.size()) {
            return pos;
        }
    }
    Invalido(QStringLiteral("fim do diretório não encontrado"));
}

Diretorio LeFim64(const FonteBinaria& arquivo, const QByteArray& localizador) {
    const auto pos = NumeroLE<quint64>(localizador, 8);
    if (pos > quint64(arquivo.Tamanho())) {
        Invalido(QStringLiteral("fim do diretório ZIP64 fora do arquivo"));
    }
    const QByteArray fim = arquivo.Le(qint64(pos), TamanhoFim64, QStringLiteral("fim do diretório ZIP64"));
    if (NumeroLE<quint32>(fim, 0) != AssinaturaFim64) {
        Invalido(QStringLiteral("fim do diretório ZIP64"));
    }
    return {NumeroLE<quint64>(fim, 48), NumeroLE<quint64>(fim, 40), NumeroLE<quint64>(fim, 32)};
}

Diretorio LeDiretorio(const FonteBinaria& arquivo) {
    const qint64 tamanhoCauda =
        std::min<qint64>(arquivo.Tamanho(), TamanhoFim + 0xFFFF + TamanhoLocalizador64);
    const qint64 inicioCauda = arquivo.Tamanho() - tamanhoCauda;
    const QByteArray cauda = arquivo.Le(inicioCauda, tamanhoCauda, QStringLiteral("fim do diretório"));
    const qint64 fim = ProcuraFim(cauda);
    if (fim >= TamanhoLocalizador64 &&
        NumeroLE<quint32>(cauda, fim - TamanhoLocalizador64) == AssinaturaLocalizador64) {
        return LeFim64(arquivo, cauda.mid(fim - TamanhoLocalizador64, TamanhoLocalizador64));
    }
    return {NumeroLE<quint32>(cauda, fim + 16), NumeroLE<quint32>(cauda, fim + 12),
            NumeroLE<quint16>(cauda, fim + 10)};
}

// The local header offset of a central entry, from the ZIP64 extra field when
// the 32-bit field is saturated. The extra field lists the saturated sizes
// first, in the order uncompressed, compressed, offset.
quint64 DeslocamentoDaEntrada(const QByteArray& diretorio, qint64 pos) {
    const quint64 deslocamento = NumeroLE<quint32>(diretorio, pos + 42);
    if (deslocamento != Marca32) {
        return deslocamento;
    }
    const qint64 tamanhoNome = NumeroLE<quint16>(diretorio, pos + 28);
    const qint64 tamanhoExtra = NumeroLE<quint16>(diretorio, pos + 30);
    qint64 campo = pos + TamanhoCentral + tamanhoNome;
    const qint64 fimExtra = campo + tamanhoExtra;
    while (campo + 4 <= fimExtra) {
        const quint16 id = NumeroLE<quint16>(diretorio, campo);
        const quint16 tamanho = NumeroLE<quint16>(diretorio, campo + 2);
        if (id == ExtraZip64) {
            qint64 valor = campo + 4;
            for (const qint64 saturado : {pos + 24, pos + 20}) {
                valor += NumeroLE<quint32>(diretorio, saturado) == Marca32 ? 8 : 0;
            }
            if (valor + 8 > campo + 4 + tamanho) {
                break;
            }
            return NumeroLE<quint64>(diretorio, valor);
        }
        campo += 4 + tamanho;
    }
    Invalido(QStringLiteral("entrada ZIP64 sem deslocamento"));
}

} // namespace

std::vector<quint64> DeslocamentosLocais(const FonteBinaria& Arquivo) {
    const Diretorio diretorio = LeDiretorio(Arquivo);
    if (diretorio.inicio > quint64(Arquivo.Tamanho()) ||
        diretorio.tamanho > quint64(Arquivo.Tamanho()) - diretorio.inicio ||
        diretorio.entradas > diretorio.tamanho / TamanhoCentral) {
        Invalido(QStringLiteral("diretório central fora do arquivo"));
    }
    const QByteArray bytes =
        Arquivo.Le(qint64(diretorio.inicio), qint64(diretorio.tamanho), QStringLiteral("diretório central"));
    std::vector<quint64> deslocamentos;
    deslocamentos.reserve(diretorio.entradas);
    qint64 pos = 0;
    for (quint64 i = 0; i < diretorio.entradas; ++i) {
        if (NumeroLE<quint32>(bytes, pos) != AssinaturaCentral) {
            Invalido(QStringLiteral("entrada do diretório central"));
        }
        deslocamentos.push_back(DeslocamentoDaEntrada(bytes, pos));
        pos += TamanhoCentral + NumeroLE<quint16>(bytes, pos + 28) + NumeroLE<quint16>(bytes, pos + 30) +
               NumeroLE<quint16>(bytes, pos + 32);
    }
    return deslocamentos;
}

CabecalhoLocal LeCabecalhoLocal(const FonteBinaria& Arquivo, quint64 Deslocamento,
                                quint64 TamanhoCompactado) {
    if (Deslocamento > quint64(Arquivo.Tamanho())) {
        Invalido(QStringLiteral("cabeçalho local fora do arquivo"));
    }
    const QByteArray cabecalho =
        Arquivo.Le(qint64(Deslocamento), TamanhoLocal, QStringLiteral("cabeçalho local"));
    if (NumeroLE<quint32>(cabecalho, 0) != AssinaturaLocal) {
        Invalido(QStringLiteral("cabeçalho local"));
    }
    CabecalhoLocal local;
    local.opcoes = NumeroLE<quint16>(cabecalho, 6);
    local.horaDos = NumeroLE<quint16>(cabecalho, 10);
    local.inicioDados =
        Deslocamento + TamanhoLocal + NumeroLE<quint16>(cabecalho, 26) + NumeroLE<quint16>(cabecalho, 28);
    if (local.inicioDados > quint64(Arquivo.Tamanho()) ||
        TamanhoCompactado > quint64(Arquivo.Tamanho()) - local.inicioDados) {
        Invalido(QStringLiteral("dados da entrada fora do arquivo"));
    }
    return local;
}

} // namespace compactacao
